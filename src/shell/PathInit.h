#pragma once

#include <QString>

// The program's folders, fixed once at start-up. Every folder text ends
// with "/". TALIRON_HOME or --home DIR stands in for the executable's folder.
// An installed package (common/FolderLayout.h) reads what ships with it from
// its share folder and keeps the user's settings and data in the user's XDG
// folders; a program folder holds everything, as before.
class TPathInit {
public:
    // home: folder that replaces the executable's folder; empty means
    // TALIRON_HOME when set, else the executable's folder.
    explicit TPathInit(const QString &home = QString());
    ~TPathInit();
    TPathInit(const TPathInit &) = delete;
    TPathInit &operator=(const TPathInit &) = delete;

    QString sPathEXE;
    QString sPathSQL;
    QString sPathINI;
    QString sPathFB;
    QString sPathXSD;
    QString sPathXSL;
    QString sPathTMP;
    QString sPathJPK;

    // Started from an installed package.
    bool installed() const { return installed_; }
    // The folder that --home or TALIRON_HOME named (absolute), else empty.
    QString home() const { return home_; }
    // The user's data: the database (TALIRON.GDB), PDF/, the certificates
    // the user put in. The program folder, or ~/.local/share/Taliron/.
    QString dataFolder() const { return dataFolder_; }
    // What ships with the program: help/, the Ministry's certificates. The
    // program folder, or PREFIX/share/taliron/.
    QString shareFolder() const { return shareFolder_; }
    // Settings for every user of the computer (/etc/taliron/); empty for a
    // program folder.
    QString systemFolder() const { return systemFolder_; }

    // The program-wide instance (the one created last), or null.
    static TPathInit *instance();

    // Reads "--home DIR" / "--home=DIR" from argv; empty when absent.
    static QString homeFromArgs(int argc, char **argv);

private:
    TPathInit *previous_ = nullptr;
    bool installed_ = false;
    QString home_;
    QString dataFolder_;
    QString shareFolder_;
    QString systemFolder_;
};

// Program-wide accessor, as the rest of the program names it.
inline TPathInit *PathInit() {
    return TPathInit::instance();
}
