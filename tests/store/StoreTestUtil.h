/*
 * Gives a store test its own named Qt connection to the Firebird database in its folder, and
 * reduces a whole schema to sorted text. schemaSignature() reads that text over a TestDb, so two
 * databases can be compared as plain strings.
 */
#pragma once

#include "common/DbHelpers.h"
#include "common/TestHome.h"
#include "store/FbEnvironment.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

// A connection of the test's own to a program folder's database.
class TestDb {
public:
    // Connections alive together need different names, because Qt replaces one already registered
    // under the same name. A failed open is reported, but the test goes on.
    TestDb(const TestHome &home, const QString &name = QStringLiteral("test")) : name_(name) {
        FbEnvironment::useFolder(home.file(QStringLiteral("fb/")));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
        db.setDatabaseName(home.file(QStringLiteral("TALIRON.GDB")));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~TestDb() {
        // The handle from db() is a temporary that is gone by the next statement, as
        // removeDatabase() needs no copy left in use.
        db().close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    void exec(const QString &sql) { testdb::exec(db(), sql); }
    QVariant scalar(const QString &sql) { return testdb::scalar(db(), sql, {}, testdb::Row::Required); }

private:
    QString name_;
};

// Every object of the schema (relations with their columns and types,
// indices, constraints, triggers, generators) and the rows of the
// dictionaries, one line each: two databases with the same text have the
// same schema.
inline QStringList schemaSignature(TestDb &db) {
    QStringList lines;
    // Firebird numbers unnamed constraints itself as INTEG_ names, which may differ between equal
    // schemas, so those are left out.
    const char *const queries[] = {
        "SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' ' || f.RDB$FIELD_TYPE || "
        "' ' || COALESCE(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_PRECISION, 0) FROM RDB$RELATION_FIELDS rf JOIN "
        "RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'index ' || TRIM(RDB$INDEX_NAME) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || "
        "COALESCE(RDB$UNIQUE_FLAG, 0) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'constraint ' || TRIM(RDB$CONSTRAINT_NAME) || ' ' || TRIM(RDB$CONSTRAINT_TYPE) FROM "
        "RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME NOT STARTING WITH 'INTEG_'",
        "SELECT 'trigger ' || TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = "
        "0",
        "SELECT 'generator ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, "
        "0) "
        "= 0",
        "SELECT 'rows SLO_WOJ ' || COUNT(*) FROM SLO_WOJ",
        "SELECT 'rows SLO_US ' || COUNT(*) FROM SLO_US",
        "SELECT 'rows JPK_STYLE_HTML ' || COUNT(*) FROM JPK_STYLE_HTML",
    };
    for (const char *sql : queries) {
        QSqlQuery q(db.db());
        // A failing query becomes a line itself, so a missing table shows as a difference.
        if (!q.exec(QString::fromLatin1(sql)))
            lines << QString::fromLatin1(sql).left(30) + ": " + q.lastError().text();
        while (q.next())
            lines << q.value(0).toString();
    }
    // The queries set no order, so sorting makes the texts comparable.
    lines.sort();
    return lines;
}
