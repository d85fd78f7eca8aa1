/*
 * Gives the company tests a fixture with a real upgraded database in a temporary home, the data
 * module opened on it and scripted answers in place of dialogs. Helpers insert companies,
 * documents and rows and return the new IDs, which the next helper takes: company() first, then
 * document(), then saleRow() or purchaseRow(). The PrintTo overloads let a failed comparison of Qt
 * texts show them readably.
 */
#pragma once

#include "common/DbHelpers.h"
#include "common/TestHome.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << '{';
    for (const QString &s : l)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

// A program folder with an upgraded database, the data module on it, and
// the dialogs answered by the test. Rows go in through bound values.
class CompaniesDbTest : public ::testing::Test {
protected:
    // The order of these members matters: the paths need the home and the module needs the paths.
    // They are destroyed in reverse, so the database is closed before its folder is deleted.
    TestHome home{TestHome::Db::Upgraded};
    TPathInit paths{home.path()};
    TdmJPK dm;
    TScriptedDialogs dialogs;
    TDialogsScope scope{&dialogs};

    // A failed ASSERT here keeps the test body from running on a database that did not open.
    void SetUp() override { ASSERT_TRUE(dm.isDBOK()) << dm.lastError().toStdString(); }

    QVariant exec(const QString &sql, const QVariantList &values = {}) {
        return testdb::scalar(dm.Connection(), sql, values);
    }
    int count(const QString &sql, const QVariantList &values = {}) { return exec(sql, values).toInt(); }

    // The row goes in with ID -1 and RETURNING gives the ID it really has. Without a full name the
    // short one is used for both.
    int company(const QString &shortName, const QString &nip, const QString &fullName = QString()) {
        return exec("INSERT INTO JPKFIRMY (ID, NAZWA_SKR, NAZWA_PEL, NIP, KOD_KRAJU, MIEJSCOWOSC, ID_US) "
                    "VALUES (-1, ?, ?, ?, 'PL', 'Kraków', 1) RETURNING ID",
                    {shortName, fullName.isEmpty() ? shortName : fullName, nip})
            .toInt();
    }
    // A JPK_VAT(3) document of the company; sent when ref is given.
    int document(int idFirma, const QString &ref = QString()) {
        // Without a ref a typed NULL is bound, not an empty text, so the document counts as
        // unsent.
        const int id =
            exec("INSERT INTO JPKDOKUMENTY (ID, ID_FIRMA, OKRES_OD, OKRES_DO, REF_WYSYLKI) "
                 "VALUES (-1, ?, '2018-03-01', '2018-03-31', ?) RETURNING ID",
                 {idFirma, ref.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(ref)})
                .toInt();
        exec("INSERT INTO JPK_NAGLOWKI (ID_DOKUMENTU, KODFORMULARZA, WERSJASCHEMY, KODSYSTEMOWY, "
             "WARIANTFORMULARZA, CELZLOZENIA) VALUES (?, 'JPK_VAT', '1-1', 'JPK_VAT (3)', 3, '0')",
             {id});
        return id;
    }
    // Row 1 gets PL1001, FV/1/2018 and 2 March; row 28 gets 1 March. The remainder keeps the day
    // between 1 and 28, so any positive lp gives a valid date.
    void saleRow(int idDok, int lp, const QString &name, const QString &amount = QStringLiteral("100.00")) {
        exec("INSERT INTO JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY, NRKONTRAHENTA, NAZWAKONTRAHENTA, "
             "ADRESKONTRAHENTA, DOWODSPRZEDAZY, DATAWYSTAWIENIA, K_19, K_20) VALUES (?, ?, ?, ?, 'ul. Długa "
             "1', ?, ?, ?, '23.00')",
             {idDok, lp, QStringLiteral("PL%1").arg(1000 + lp), name, QStringLiteral("FV/%1/2018").arg(lp),
              QDate(2018, 3, 1 + lp % 28), amount});
    }
    void purchaseRow(int idDok, int lp, const QString &name) {
        exec(
            "INSERT INTO JPK_ZAKUPWIERSZE (ID_DOKUMENTU, LPZAKUPU, NRDOSTAWCY, NAZWADOSTAWCY, ADRESDOSTAWCY, "
            "DOWODZAKUPU, DATAZAKUPU, K_45, K_46) VALUES (?, ?, ?, ?, 'ul. Krótka 2', ?, ?, '10.00', '2.30')",
            {idDok, lp, QStringLiteral("PL%1").arg(2000 + lp), name, QStringLiteral("FZ/%1").arg(lp),
             QDate(2018, 3, 2)});
    }

    // Handling an event may post further ones, so the queue is emptied three times.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};
