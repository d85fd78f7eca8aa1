/*
 * Gathers wording, XML names and file names in one place, as QStrings built from literals. Being
 * inline, each constant is one object shared by all the sources that include the header, where a
 * plain const would give every source its own.
 */
#pragma once

#include <QString>

// The program-wide text constants.
namespace Consts {
inline const QString JPK = QStringLiteral("JPK");
inline const QString XmlnsEtd = QStringLiteral("xmlns:etd");
inline const QString SprzedazWiersz = QStringLiteral("SprzedazWiersz");
inline const QString ZakupWiersz = QStringLiteral("ZakupWiersz");
// Bare file names without a folder; the caller has to add the path.
inline const QString FiltryXml = QStringLiteral("Filtry.xml");
inline const QString FiltryFXml = QStringLiteral("FiltryF.xml");
inline const QString LastPathXml = QStringLiteral("LastPath.xml");
inline const QString GrupyXml = QStringLiteral("grupy.xml");
inline const QString GrupaJPK = QStringLiteral("Grupa JPK");
inline const QString MarkOK = QStringLiteral("√");
inline const QString MarkErr = QStringLiteral("╳");
inline const QString MarkMissing = QStringLiteral("✗");
// Starts with a full stop and a space, so it can be appended straight to the end of a text.
inline const QString MarkWarn = QStringLiteral(". Uwaga !");
inline const QString CRLF = QStringLiteral("\r\n");
inline const QString TAB = QStringLiteral("\t");

// Passed to GetMessage(), the single break gives two lines, and the window then puts an empty one
// on top.
inline const QString MsgNoConnection =
    QStringLiteral("Nie można ustanowić połączenia z bazą danych.\r\nAplikacja zostanie zamknięta.");
inline const QString MsgUpgradeFailed = QStringLiteral("Baza danych nie została poprawnie zaktualizowana do "
                                                       "najnowszej wersji.\r\nAplikacja zostanie zamknięta.");

// The main window's texts.
inline const QString AppTitle = QStringLiteral("Taliron Test");
inline const QString MsgCloseProgram = QStringLiteral("Na pewno zakończyć działanie programu?");
// The double break splits into three pieces, the middle one empty, so a TMessageDialog shows it
// without the extra line on top.
inline const QString MsgCompact = QStringLiteral(
    "Kompaktowanie bazy ma na celu jej uporządkowanie,  optymalizację i przyspieszenie działania.  Jest "
    "zalecane, kiedy wykonujemy dużo operacji  scalania lub usuwania dokumentów. \r\n\r\nUwaga: Funkcja "
    "zamknie i powtórnie otworzy aplikację \"Taliron\" po zakończeniu działania, kontynuować ?");
inline const QString CompactorProgram = QStringLiteral("VivazizAZU");
// A relative path: used as it stands, it resolves against the current directory, not the program's
// folder.
inline const QString HelpFile = QStringLiteral("help/help.html");

// The maker's address and links on the splash window.
inline const QString MakerAddress = QStringLiteral("Taliron – scalanie i wysyłka JPK_VAT");
inline const QString MakerMail = QStringLiteral("pomoc@taliron.pl");
inline const QString MakerWww = QStringLiteral("www.taliron.pl");
} // namespace Consts
