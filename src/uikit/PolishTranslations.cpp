/*
 * Makes Polish the default locale, then installs the first Qt translation found. It needs the
 * application object to exist, as that owns the translator.
 */
#include "uikit/PolishTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

QTranslator *InstallPolishTranslations() {
    QLocale polish(QLocale::Polish, QLocale::Poland);
    // Numbers are written without group separators, so 1234567 stays unbroken.
    polish.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(polish);
    auto *qt = new QTranslator(QCoreApplication::instance());
    // The folder beside the program is tried before Qt's own.
    for (const QString &dir :
         QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (qt->load(polish, QStringLiteral("qt"), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(qt);
            return qt;
        }
    }
    delete qt;
    qWarning("Taliron: Qt's Polish translations not found; Qt's own texts stay in English");
    return nullptr;
}
