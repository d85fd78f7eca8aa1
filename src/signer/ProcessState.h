#pragma once

#include <QByteArray>

// What must outlive one load of the library within a run of the program:
// the certificate chosen last, the upload headers of the last InitUpload
// answer, the warnings already given. The library is unloaded after every
// call, so these live in the application object's dynamic properties (heap
// data of Qt, never this library's). Without an application object only
// values marked shareable are kept, in the process environment.
namespace ProcessState {

enum class Keep { InProcess, Shareable };

QByteArray value(const char *name);
void setValue(const char *name, const QByteArray &value, Keep keep = Keep::InProcess);
// Reads and forgets a value, overwriting the kept copy.
QByteArray take(const char *name);

} // namespace ProcessState
