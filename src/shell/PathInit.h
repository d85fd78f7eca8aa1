#pragma once

#include <QString>

// The program's folders, fixed once at start-up. Every folder text ends
// with "/". TALIRON_HOME or --home DIR stands in for the executable's folder.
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

    // The program-wide instance (the one created last), or null.
    static TPathInit *instance();

    // Reads "--home DIR" / "--home=DIR" from argv; empty when absent.
    static QString homeFromArgs(int argc, char **argv);

private:
    TPathInit *previous_ = nullptr;
};

// Program-wide accessor, as the rest of the program names it.
inline TPathInit *PathInit() {
    return TPathInit::instance();
}
