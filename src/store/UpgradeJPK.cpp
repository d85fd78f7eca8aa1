#include "store/UpgradeJPK.h"

#include "shell/PathInit.h"
#include "store/SqlScript.h"
#include "store/StyleBlock.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {
// A failed statement outside the script runner ends its step.
struct StepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace

TUpgradeJPK::TUpgradeJPK(QSqlDatabase db, bool connected) : db_(std::move(db)) {
    if (TPathInit *p = TPathInit::instance()) {
        sPathXSD = p->sPathXSD;
        sPathJPK = p->sPathJPK;
        sPathSQL = p->sPathSQL;
        sPathINI = p->sPathINI;
        sPathXSL = p->sPathXSL;
        sPathFB = p->sPathFB;
        sPathEXE = p->sPathEXE;
        sPathTMP = p->sPathTMP;
    }
    if (!connected || !db_.isOpen()) {
        UpgradeOK = false;
        return;
    }
    UpgradeOK = step1() && step2() && step3() && step4();
}

int TUpgradeJPK::count(const QString &sql) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next())
        throw StepError(q.lastError().text().toStdString());
    const int n = q.value(0).toInt();
    q.finish();
    return n;
}

bool TUpgradeJPK::columnExists(const QString &table, const QString &column) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(" SELECT COUNT(RDB$FIELD_NAME) as ile  FROM RDB$RELATION_FIELDS "
                             " WHERE RDB$RELATION_NAME = :t  AND RDB$FIELD_NAME = :c"));
    q.bindValue(QStringLiteral(":t"), table);
    q.bindValue(QStringLiteral(":c"), column);
    if (!q.exec() || !q.next())
        throw StepError(q.lastError().text().toStdString());
    const bool exists = q.value(0).toInt() > 0;
    q.finish();
    return exists;
}

void TUpgradeJPK::exec(const QString &sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql)) {
        failures_ << sql.simplified() + QStringLiteral(": ") + q.lastError().text();
        throw StepError(q.lastError().text().toStdString());
    }
}

bool TUpgradeJPK::step1() {
    try {
        // A sending time before 2017 counts as not sent.
        exec(QStringLiteral("update jpkdokumenty set data_wysylki =null where data_wysylki < '2017-01-01' "));
        const std::pair<const char *, const char *> dropped[] = {{"JPKDOKUMENTY", "MC_DATA_UTW"},
                                                                 {"JPKDOKUMENTY", "ROK_DATA_UTW"},
                                                                 {"JPKDOKUMENTY", "MC_DATA_WYS"},
                                                                 {"JPKDOKUMENTY", "ROK_DATA_WYS"},
                                                                 {"JPKDOKUMENTY", "ROK"},
                                                                 {"JPKDOKUMENTY", "MIESIAC"},
                                                                 {"JPKFIRMY", "DEL"}};
        for (const auto &[table, column] : dropped)
            if (columnExists(QLatin1String(table), QLatin1String(column)))
                exec(QStringLiteral("ALTER TABLE %1 DROP %2")
                         .arg(QLatin1String(table), QLatin1String(column)));
        if (!columnExists(QStringLiteral("JPKFIRMY"), QStringLiteral("NR_LOKALU")))
            exec(QStringLiteral("ALTER TABLE JPKFIRMY ADD NR_LOKALU varchar(10) CHARACTER SET UTF8"));
        if (!columnExists(QStringLiteral("JPKFIRMY"), QStringLiteral("EMAIL")))
            exec(QStringLiteral("ALTER TABLE JPKFIRMY ADD EMAIL varchar(250) CHARACTER SET UTF8"));
        if (count(QStringLiteral(" SELECT count(RDB$INDEX_NAME) as ILE  FROM RDB$INDICES where "
                                 "RDB$INDEX_NAME ='FK_JPKFIRMY'")) == 0)
            exec(QStringLiteral("ALTER TABLE JPKDOKUMENTY\n"
                                "ADD CONSTRAINT FK_JPKFIRMY FOREIGN KEY (ID_FIRMA)\n"
                                "REFERENCES JPKFIRMY (ID)\n"
                                "ON UPDATE CASCADE\n"
                                "ON DELETE CASCADE"));
        return true;
    } catch (const StepError &) {
        return false;
    }
}

bool TUpgradeJPK::step2() {
    try {
        bool ok = true;
        if (ok && count(QStringLiteral(" SELECT count(RDB$RELATION_NAME) as ILE  FROM RDB$RELATIONS  WHERE "
                                       "RDB$RELATION_NAME = 'SLO_WOJ'  ")) == 0) {
            ok = RunSqlScript(QStringLiteral("slo_woj.sql"));
            if (ok)
                ok = RunSqlScript(QStringLiteral("slo_woj_insert.sql"));
        }
        if (ok && count(QStringLiteral(" SELECT count(RDB$RELATION_NAME) as ILE  FROM RDB$RELATIONS  where "
                                       "RDB$RELATION_NAME = 'SLO_US'")) == 0) {
            if (count(QStringLiteral(" SELECT count(RDB$VIEW_NAME) as ILE  FROM RDB$VIEW_RELATIONS  where "
                                     "RDB$RELATION_NAME = 'JPK_DOKUMENTY'")) > 0)
                exec(QStringLiteral("DROP VIEW JPK_DOKUMENTY"));
            if (count(QStringLiteral(" SELECT count(RDB$VIEW_NAME) as ILE  FROM RDB$VIEW_RELATIONS  where "
                                     "RDB$RELATION_NAME = 'JPK_FIRMY'")) > 0)
                exec(QStringLiteral("DROP VIEW JPK_FIRMY"));
            ok = RunSqlScript(QStringLiteral("us.sql"));
            for (const char *next : {"us_insert.sql", "us_old_drop.sql", "view.sql"})
                if (ok)
                    ok = RunSqlScript(QLatin1String(next));
        }
        if (ok && count(QStringLiteral(" SELECT count(RDB$RELATION_NAME) as ILE  FROM RDB$RELATIONS  where "
                                       "RDB$RELATION_NAME = 'JPK_STYLE_HTML' or       RDB$RELATION_NAME = "
                                       "'JPK_NAGLOWKI_HTML' or       RDB$RELATION_NAME = 'JPK_SUMY_HTML' or  "
                                       "     RDB$RELATION_NAME = 'JPK_VAT7_HTML' ")) == 0) {
            ok = RunSqlScript(QStringLiteral("html.sql"));
            if (ok)
                ok = LoadCommonStyle(sPathXSL + QStringLiteral("common-style.xsl"));
        }
        if (ok && count(QStringLiteral(
                      " SELECT count(RDB$RELATION_NAME) as ILE  FROM RDB$RELATIONS  WHERE "
                      "RDB$RELATION_NAME = 'JPK_NAGLOWKI' or       RDB$RELATION_NAME = "
                      "'JPK_SPRZEDAZWIERSZE' OR       RDB$RELATION_NAME = 'JPK_ZAKUPWIERSZE'  ")) == 0)
            ok = RunSqlScript(QStringLiteral("jpk.sql"));
        if (ok &&
            count(QStringLiteral(" SELECT count(RDB$VIEW_NAME) as ILE  FROM RDB$VIEW_RELATIONS  WHERE "
                                 "RDB$VIEW_NAME = 'JPK_V_NAGLOWKI' OR        RDB$VIEW_NAME = "
                                 "'JPK_V_SPRZEDAZCTRL' OR        RDB$VIEW_NAME = 'JPK_V_ZAKUPCTRL' ")) == 0)
            ok = RunSqlScript(QStringLiteral("sumy.sql"));
        if (ok && count(QStringLiteral(
                      " SELECT count(RDB$VIEW_NAME) as ILE  FROM RDB$VIEW_RELATIONS  WHERE "
                      "RDB$VIEW_NAME = 'JPK_V_VAT7Z' OR        RDB$VIEW_NAME = 'JPK_V_VAT7S' ")) == 0)
            ok = RunSqlScript(QStringLiteral("vat7.sql"));
        return ok;
    } catch (const StepError &) {
        return false;
    }
}

bool TUpgradeJPK::step3() {
    try {
        bool ok = true;
        if (!columnExists(QStringLiteral("JPK_NAGLOWKI"), QStringLiteral("NAZWASYSTEMU"))) {
            exec(QStringLiteral("ALTER TABLE JPK_NAGLOWKI ADD NAZWASYSTEMU varchar(250) CHARACTER SET UTF8"));
            ok = RunSqlScript(QStringLiteral("sumy.sql"));
            if (ok)
                ok = RunSqlScript(QStringLiteral("view.sql"));
        }
        if (ok && count(QStringLiteral(" SELECT COUNT(ID) as ile  FROM SLO_US WHERE ID = 500")) == 0)
            exec(QStringLiteral("INSERT INTO SLO_US(ID, NUMER_EDEK) VALUES( 500, '5000')"));
        return ok;
    } catch (const StepError &) {
        return false;
    }
}

// The UPO of each sent document, kept byte for byte: the document's legal
// proof, shown and printed again without asking the gateway.
bool TUpgradeJPK::step4() {
    try {
        if (count(QStringLiteral(" SELECT count(RDB$RELATION_NAME) as ILE  FROM RDB$RELATIONS  WHERE "
                                 "RDB$RELATION_NAME = 'JPK_UPO'")) == 0)
            exec(QStringLiteral("CREATE TABLE JPK_UPO (\n"
                                "    ID_DOKUMENTU   INTEGER NOT NULL,\n"
                                "    NR_REF         VARCHAR(50) CHARACTER SET UTF8 NOT NULL,\n"
                                "    UPO            BLOB SUB_TYPE 0,\n"
                                "    DATA_POBRANIA  TIMESTAMP,\n"
                                "    CONSTRAINT PK_JPK_UPO PRIMARY KEY (ID_DOKUMENTU, NR_REF)\n"
                                ")"));
        if (count(QStringLiteral(" SELECT count(RDB$CONSTRAINT_NAME) as ILE  FROM RDB$RELATION_CONSTRAINTS "
                                 "WHERE RDB$CONSTRAINT_NAME = 'FK_JPK_UPO_DOK'")) == 0)
            exec(QStringLiteral(
                "ALTER TABLE JPK_UPO ADD CONSTRAINT FK_JPK_UPO_DOK FOREIGN KEY (ID_DOKUMENTU)\n"
                "REFERENCES JPKDOKUMENTY (ID) ON UPDATE CASCADE ON DELETE CASCADE"));
        return true;
    } catch (const StepError &) {
        return false;
    }
}

bool TUpgradeJPK::RunSqlScript(const QString &fileName) {
    const QString path = sPathSQL + fileName;
    if (!QFileInfo::exists(path)) {
        failures_ << fileName + QStringLiteral(": brak pliku skryptu");
        return false;
    }
    scriptsRun_ << fileName;
    TSqlScript script(db_);
    const bool ok = script.runFile(path);
    for (const QString &f : script.failures())
        failures_ << fileName + QStringLiteral(": ") + f;
    return ok;
}

QString TUpgradeJPK::ExtractStyleBlock(const QString &text) {
    return ::ExtractStyleBlock(text);
}

bool TUpgradeJPK::LoadCommonStyle(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        failures_ << QFileInfo(fileName).fileName() + QStringLiteral(": ") + f.errorString();
        return false;
    }
    const QString style = ExtractStyleBlock(QString::fromUtf8(f.readAll())) + QStringLiteral("\r\n");
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("insert into jpk_style_html(id,html) values(:id,:style)"));
    q.bindValue(QStringLiteral(":id"), 1);
    q.bindValue(QStringLiteral(":style"), style);
    if (!q.exec()) {
        failures_ << QStringLiteral("JPK_STYLE_HTML: ") + q.lastError().text();
        return false;
    }
    return true;
}
