// Shows the company view and the sale/purchase list windows, for trying
// them and reviewing their look (not a test).
//
//   taliron-companies-show OUTDIR            sample data in a fresh folder;
//                                            saves a PNG of each window
//   taliron-companies-show --home DIR --sale ID | --purchase ID | --companies
//                                            opens the window on a program
//                                            folder's database

#include "common/Screenshots.h"
#include "common/TestHome.h"
#include "companies_ui/FiltrFirm.h"
#include "companies_ui/frmFirmyBrow.h"
#include "documents_ui/ShowPurchaseList.h"
#include "documents_ui/ShowSaleList.h"
#include "documents_ui/filtrListDoc.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/PolishTranslations.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTextStream>

namespace {
// Shared by the window blocks in main(); its folder has to be set before the first save.
TScreenshots shots;

// Binds the values to the question marks by position and returns the first column of the first
// row. Without a row, as after an INSERT with no RETURNING, the result is a null QVariant, which
// toInt() turns into 0. It uses the connection of TdmJPK::instance(), so a TdmJPK must exist
// before the call.
QVariant exec(const QString &sql, const QVariantList &values) {
    QSqlQuery q(TdmJPK::instance()->Connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

// Stores two companies and one document with eight sales and eight purchases, and returns the
// document's key for the list windows. Parents come before children, because each child row needs
// a key read back from RETURNING.
int sampleData() {
    const int firma =
        exec("INSERT INTO JPKFIRMY (ID, NAZWA_SKR, NAZWA_PEL, NIP, REGON, KOD_KRAJU, WOJEWODZTWO, "
             "POWIAT, GMINA, ULICA, NR_DOMU, MIEJSCOWOSC, KOD_POCZTOWY, POCZTA, ID_US, EMAIL) VALUES "
             "(-1, 'Kowalski', 'Jan Kowalski Usługi Księgowe', '5260001246', '012345678', 'PL', 12, "
             "'krakowski', 'Zielonki', 'Długa', '12', 'Zielonki', '32-087', 'Zielonki', 1, "
             "'biuro@example.pl') RETURNING ID",
             {})
            .toInt();
    exec("INSERT INTO JPKFIRMY (ID, NAZWA_SKR, NAZWA_PEL, NIP) VALUES (-1, 'Nowak', 'Anna Nowak Handel', "
         "'7770001122')",
         {});
    const int doc =
        exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA, OKRES_OD, OKRES_DO) VALUES (-1, ?, '2018-03-01', "
             "'2018-03-31') RETURNING ID",
             {firma})
            .toInt();
    exec("INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, KODFORMULARZA, WERSJASCHEMY, KODSYSTEMOWY, "
         "WARIANTFORMULARZA, "
         "CELZLOZENIA) VALUES (?, 'JPK_VAT', '1-1', 'JPK_VAT (3)', 3, '0')",
         {doc});
    const QStringList names{"Kowalski Jan", "Nowak Sp. z o.o.", "KOWALSKA Anna", "Żółkowski i Syn",
                            "Wiśniewski",   "O'Kowal",          "Wójcik",        "Kamiński"};
    // Every value is built from lp: for 3 the tax number is 5260010003, the date 2018-03-03, K_19
    // is 300.00 and K_20 is 69.00. As lp is also the day of the month, the list of names must not
    // grow past 31.
    for (int lp = 1; lp <= names.size(); ++lp) {
        exec("INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NRKONTRAHENTA, NAZWAKONTRAHENTA, "
             "ADRESKONTRAHENTA, DOWODSPRZEDAZY, DATAWYSTAWIENIA, K_19, K_20) VALUES (?, ?, ?, ?, 'ul. Polna "
             "3, "
             "Kraków', ?, ?, ?, ?)",
             {doc, lp, QStringLiteral("52600%1").arg(10000 + lp), names[lp - 1],
              QStringLiteral("FV/%1/03/2018").arg(lp), QDate(2018, 3, lp),
              QStringLiteral("%1.00").arg(100 * lp), QStringLiteral("%1.00").arg(23 * lp)});
        // Purchases take the names from the end, so LP 1 gets the eighth name and the two lists
        // look different.
        exec(
            "INSERT INTO JPK_ZAKUPWIERSZE (ID_DOKUMENTU, LPZAKUPU, NRDOSTAWCY, NAZWADOSTAWCY, ADRESDOSTAWCY, "
            "DOWODZAKUPU, DATAZAKUPU, K_45, K_46) VALUES (?, ?, ?, ?, 'ul. Krótka 2', ?, ?, '10.00', '2.30')",
            {doc, lp, QStringLiteral("77700%1").arg(10000 + lp), names[names.size() - lp],
             QStringLiteral("FZ/%1").arg(lp), QDate(2018, 3, lp)});
    }
    return doc;
}

// Opens one window on an existing folder and returns the exit code: 3 without a database,
// otherwise 0 or the result of the event loop. The id is not used for the company view.
int interactive(const QString &home, const QString &what, int id) {
    TPathInit paths(home);
    TdmJPK dm;
    if (!dm.isDBOK()) {
        QTextStream(stderr) << "brak bazy danych: " << dm.lastError() << Qt::endl;
        return 3;
    }
    if (what == QLatin1String("--sale")) {
        TShowSaleList::ShowDocument(paths, dm, id);
    } else if (what == QLatin1String("--purchase")) {
        TShowPurchaseList::ShowDocument(paths, dm, id);
    } else {
        TfrmFirmyBrow view(paths, dm);
        view.resize(1012, 640);
        view.show();
        // The list windows run modally and return when closed, but show() returns at once, so this
        // view needs the event loop. It is a local variable and lives until that loop ends.
        return QApplication::exec();
    }
    return 0;
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    InstallPolishTranslations(); // Qt's own texts as the program shows them
    const QStringList args = app.arguments().mid(1);
    const int home = args.indexOf(QStringLiteral("--home"));
    // Without a folder after --home the program goes on to the screenshots.
    if (home >= 0 && home + 1 < args.size()) {
        for (const QString &what :
             {QStringLiteral("--sale"), QStringLiteral("--purchase"), QStringLiteral("--companies")}) {
            // The options are tried in the order listed, so --sale wins over --purchase wherever
            // they stand. A missing ID is read as 0.
            const int at = args.indexOf(what);
            if (at >= 0)
                return interactive(args[home + 1], what, args.value(at + 1).toInt());
        }
        QTextStream(stderr) << "użycie: --home DIR --sale ID | --purchase ID | --companies" << Qt::endl;
        return 2;
    }

    shots.setFolder(args.value(0, QStringLiteral("screenshots")));
    TestHome folder(TestHome::Db::Upgraded);
    TPathInit paths(folder.path());
    TdmJPK dm;
    // Scripted dialogs take the place of real ones, so that no message box holds up the run. The
    // scope keeps a pointer to them and is declared after them, so it ends first.
    TScriptedDialogs dialogs;
    TDialogsScope scope(&dialogs);
    const int doc = sampleData();
    {
        // Each window has its own block and is gone before the next one is built.
        TfrmFirmyBrow view(paths, dm);
        view.resize(1012, 640);
        shots.save(&view, QStringLiteral("TfrmFirmyBrow"));
        view.FiltrFirm()->cbFiltr()->setChecked(true);
        shots.save(&view, QStringLiteral("TfrmFirmyBrow-filter"));
    }
    {
        TShowSaleList w(paths, dm, nullptr, doc);
        shots.save(&w, QStringLiteral("TShowSaleList"));
        w.filtrListDoc()->cbFiltr()->setChecked(true);
        w.filtrListDoc()->Nazwa()->setText(QStringLiteral("kow"));
        // setText() does not emit editingFinished, so the filter is applied by a direct call.
        // Names with "kow" are LP 1, 3, 4 and 6.
        w.filtrListDoc()->OnOffFiltr();
        shots.save(&w, QStringLiteral("TShowSaleList-filter"));
    }
    {
        TShowPurchaseList w(paths, dm, nullptr, doc);
        shots.save(&w, QStringLiteral("TShowPurchaseList"));
    }
    return 0;
}
