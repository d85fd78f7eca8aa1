#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Where the program's files lie, for the program and for the signing
// library it loads (so both read the same settings).
//
// A program folder (the build, dist/, a copied folder; or the folder that
// --home / TALIRON_HOME names) holds everything: executables, sql/, xsd/,
// help/, the Ministry's certificates, ini/, fb/ and the database.
//
// An installed package keeps the executables in PREFIX/lib/taliron/ and what
// ships with them in PREFIX/share/taliron/; it is recognised by exactly that
// pair of folders. Its user's settings go to $XDG_CONFIG_HOME/Taliron/
// (~/.config/Taliron/), the database and everything else the user makes to
// $XDG_DATA_HOME/Taliron/ (~/.local/share/Taliron/); settings for every user
// of the computer may sit in /etc/taliron/. With --home the installed
// program keeps its user's files in that folder, laid out as a program
// folder (ini/, fb/, the database), and still reads the shipped ones from
// PREFIX/share/taliron/.
class TFolderLayout {
public:
    // exeFolder: the absolute folder of the running executable (or of the
    // library asking); home: the absolute folder --home or TALIRON_HOME
    // names, empty when none.
    static TFolderLayout detect(std::string exeFolder, std::string home) {
        TFolderLayout l;
        l.exe_ = withSlash(exeFolder);
        const std::string prefix = installedPrefix(exeFolder);
        if (prefix.empty()) {
            const std::string base = withSlash(home.empty() ? exeFolder : home);
            l.share_ = l.data_ = base;
            l.config_ = base + "ini/";
            return l;
        }
        l.installed_ = true;
        l.share_ = prefix + "/share/taliron/";
        l.system_ = systemConfigFolder(prefix);
        if (!home.empty()) {
            l.data_ = withSlash(home);
            l.config_ = l.data_ + "ini/";
        } else {
            l.data_ = xdgFolder("XDG_DATA_HOME", ".local/share") + "Taliron/";
            l.config_ = xdgFolder("XDG_CONFIG_HOME", ".config") + "Taliron/";
        }
        return l;
    }

    // Whether an executable in exeFolder belongs to an installed package.
    static bool isInstalled(const std::string &exeFolder) { return !installedPrefix(exeFolder).empty(); }

    bool installed() const { return installed_; }
    // Every folder ends with "/".
    const std::string &exeFolder() const { return exe_; }       // executables and libraries
    const std::string &shareFolder() const { return share_; }   // sql/, xsd/, help/, shipped certificates
    const std::string &configFolder() const { return config_; } // taliron.ini and the views' settings
    const std::string &dataFolder() const { return data_; }     // database, fb/, PDF/, the user's files
    const std::string &systemFolder() const { return system_; } // every user's settings; empty: none

private:
    static std::string withSlash(std::string dir) {
        if (dir.empty() || dir.back() != '/')
            dir += '/';
        return dir;
    }

    static std::string withoutSlash(std::string dir) {
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        return dir;
    }

    static bool isDirectory(const std::string &path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    // PREFIX of PREFIX/lib/taliron when PREFIX/share/taliron is there too;
    // empty otherwise.
    static std::string installedPrefix(const std::string &exeFolder) {
        const std::string dir = withoutSlash(exeFolder);
        constexpr std::string_view tail = "/lib/taliron";
        if (dir.size() <= tail.size() || dir.compare(dir.size() - tail.size(), tail.size(), tail) != 0)
            return {};
        const std::string prefix = dir.substr(0, dir.size() - tail.size());
        return isDirectory(prefix + "/share/taliron") ? prefix : std::string();
    }

    // /etc/taliron/ for /usr; ROOT/etc/taliron/ for a tree unpacked under
    // ROOT/usr; PREFIX/etc/taliron/ for any other prefix (/usr/local).
    static std::string systemConfigFolder(const std::string &prefix) {
        constexpr std::string_view usr = "/usr";
        if (prefix.size() >= usr.size() && prefix.compare(prefix.size() - usr.size(), usr.size(), usr) == 0)
            return prefix.substr(0, prefix.size() - usr.size()) + "/etc/taliron/";
        return prefix + "/etc/taliron/";
    }

    static std::string userHome() {
        if (const char *h = std::getenv("HOME"); h && *h)
            return h;
        if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            return pw->pw_dir;
        return "/tmp";
    }

    // The XDG base directory rule: the variable when it holds an absolute
    // path, else the default under the home folder.
    static std::string xdgFolder(const char *variable, const char *fallback) {
        if (const char *v = std::getenv(variable); v && *v == '/')
            return withSlash(v);
        return withSlash(userHome()) + fallback + "/";
    }

    bool installed_ = false;
    std::string exe_, share_, config_, data_, system_;
};
