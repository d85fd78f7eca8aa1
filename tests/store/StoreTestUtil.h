#pragma once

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
    TestDb(const TestHome &home, const QString &name = QStringLiteral("test")) : name_(name) {
        FbEnvironment::useFolder(home.file(QStringLiteral("fb/")));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
        db.setDatabaseName(home.file(QStringLiteral("TALIRON.GDB")));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~TestDb() {
        db().close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    void exec(const QString &sql) {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QVariant scalar(const QString &sql) {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return {};
        }
        return q.value(0);
    }

private:
    QString name_;
};
