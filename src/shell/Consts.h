#pragma once

#include <QString>

// The program-wide text constants.
namespace Consts {
inline const QString JPK = QStringLiteral("JPK");
inline const QString XmlnsEtd = QStringLiteral("xmlns:etd");
inline const QString SprzedazWiersz = QStringLiteral("SprzedazWiersz");
inline const QString ZakupWiersz = QStringLiteral("ZakupWiersz");
inline const QString FiltryXml = QStringLiteral("Filtry.xml");
inline const QString FiltryFXml = QStringLiteral("FiltryF.xml");
inline const QString LastPathXml = QStringLiteral("LastPath.xml");
inline const QString GrupyXml = QStringLiteral("grupy.xml");
inline const QString GrupaJPK = QStringLiteral("Grupa JPK");
inline const QString MarkOK = QStringLiteral("√");
inline const QString MarkErr = QStringLiteral("╳");
inline const QString MarkMissing = QStringLiteral("✗");
inline const QString MarkWarn = QStringLiteral(". Uwaga !");
inline const QString CRLF = QStringLiteral("\r\n");
inline const QString TAB = QStringLiteral("\t");

inline const QString MsgNoConnection =
    QStringLiteral("Nie można ustanowić połączenia z bazą danych.\r\nAplikacja zostanie zamknięta.");
inline const QString MsgUpgradeFailed = QStringLiteral("Baza danych nie została poprawnie zaktualizowana do "
                                                       "najnowszej wersji.\r\nAplikacja zostanie zamknięta.");
} // namespace Consts
