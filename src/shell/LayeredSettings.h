#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QSettings;

// One INI settings file seen through several: the user's taliron.ini over
// the one for every user of the computer (/etc/taliron/taliron.ini). For
// each key the first file that gives it a value that is not blank wins.
class TLayeredSettings {
public:
    // files: in the order they win; a missing file gives nothing.
    explicit TLayeredSettings(const QStringList &files);
    ~TLayeredSettings();
    TLayeredSettings(const TLayeredSettings &) = delete;
    TLayeredSettings &operator=(const TLayeredSettings &) = delete;

    // The value of key ("Grupa/Klucz") as written, or empty. An unquoted
    // value with commas comes back whole, not as the list QSettings makes of
    // it (a path or a password may hold commas).
    QString value(const QString &key) const;

private:
    std::vector<std::unique_ptr<QSettings>> files_;
};
