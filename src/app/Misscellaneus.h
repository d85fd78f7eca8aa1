#pragma once

#include <QString>

// Texts of the status bar.
class TMisscellaneus {
public:
    // The operating-system platform the program runs on.
    static QString GetPlatform();
    // The width of a pointer in bits.
    static int PlatformFromPointer();
};

// The four parts of a program file's version put into format (four %d).
// The version comes from the build, so only the running program has one;
// an empty file name means the running program. Other files give "".
QString BuildVersionText(const QString &fileName, const QString &format);
