#pragma once

#include "app/ViewModule.h"

#include <QString>

#include <memory>

// Loads the view module from the file (all its libraries bound at once, so
// that the cost falls on the calling thread) and makes its module object.
// The file stays loaded until the program ends. Throws TError with the
// reason when the file cannot be loaded.
std::unique_ptr<TViewModule> LoadViewModule(const QString &file);
