/*
 * Asks the INI files in their given order and returns the first text that is not blank.
 */
#include "shell/LayeredSettings.h"

#include <QSettings>

TLayeredSettings::TLayeredSettings(const QStringList &files) {
    for (const QString &f : files)
        if (!f.isEmpty())
            files_.push_back(std::make_unique<QSettings>(f, QSettings::IniFormat));
}

TLayeredSettings::~TLayeredSettings() = default;

QString TLayeredSettings::value(const QString &key) const {
    for (const auto &ini : files_) {
        const QVariant v = ini->value(key);
        // QSettings reads an unquoted a,b as a list of two, which toString() would turn into an
        // empty text; joining restores the comma.
        const QString text = v.metaType().id() == QMetaType::QStringList
                                 ? v.toStringList().join(QLatin1Char(','))
                                 : v.toString();
        if (!text.trimmed().isEmpty())
            return text;
    }
    return QString();
}
