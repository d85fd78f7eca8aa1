#pragma once

#include <QGuiApplication>

#include <memory>

// The application object of a program without windows that still paints
// reports (PDF files): a QGuiApplication on the offscreen platform, so no
// display is needed. Create it in place of the QCoreApplication.
std::unique_ptr<QGuiApplication> makeOffscreenApplication(int &argc, char **argv);
