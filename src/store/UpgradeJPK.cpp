/*
 * Brings a Firebird database up to the schema the program needs, or, as a probe, only finds out
 * whether that is due. The constructor does it all by running the steps in a fixed order. The
 * steps look into the system tables before they change the schema, so a run that was cut short can
 * be taken up again. Changes go through exec(), which throws StepError, or through RunSqlScript(),
 * which returns false; a step turns either into false and the later steps do not run. In a probe
 * due() throws WorkDue ahead of the first such change.
 */
#include "store/UpgradeJPK.h"

#include "shell/PathInit.h"
#include "store/SqlScript.h"
#include "store/StyleBlock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>

#include "common/Error.h"

namespace {
// A failed statement outside the script runner ends its step.
struct StepError : TError {
    using TError::TError;
};
// Not an error: a probe met a schema change and the upgrade's work is due.
// Deliberately outside the TError tree, so that the steps' handlers let it
// pass.
struct WorkDue {};

// RDB$FIELD_TYPE codes.
constexpr int kInteger = 8;
constexpr int kVarchar = 37;

// QHash::value() gives a default entry for a column that is not there: type, length and scale are
// then all 0. Callers that compare a length or a scale have to keep that case in mind.
struct ColumnType {
    int type = 0;
    int length = 0; // characters
    int scale = 0;  // decimals
};

// The columns of a table or view as the system tables describe them.
QHash<QString, ColumnType> columnTypes(const QSqlDatabase &db, const QString &relation) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // System names are padded with blanks, so without TRIM the keys would not match the plain
    // names the callers look up. A relation that does not exist gives no rows and an empty hash,
    // not an error.
    q.prepare(QStringLiteral(
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, COALESCE(f.RDB$CHARACTER_LENGTH, 0), "
        "COALESCE(f.RDB$FIELD_SCALE, 0) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
        "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = ?"));
    q.addBindValue(relation);
    if (!q.exec())
        throw StepError(q.lastError().text().toStdString());
    QHash<QString, ColumnType> cols;
    // Firebird keeps the scale as a negative number: a NUMERIC(18,2) column has -2 there. The sign
    // is turned, so scale reads 2.
    while (q.next())
        cols.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toInt(), -q.value(3).toInt()});
    return cols;
}

// The subject data each document keeps with its header, as wide as the
// schemas allow.
const std::pair<const char *, const char *> kSnapshotColumns[] = {
    {"DATAWYTWORZENIAJPK", "VARCHAR(50)"},
    {"NIP", "VARCHAR(13)"},
    {"PELNANAZWA", "VARCHAR(240)"},
    {"REGON", "VARCHAR(14)"},
    {"KODKRAJU", "VARCHAR(2)"},
    {"WOJEWODZTWO", "VARCHAR(36)"},
    {"POWIAT", "VARCHAR(36)"},
    {"GMINA", "VARCHAR(36)"},
    {"ULICA", "VARCHAR(65)"},
    {"NRDOMU", "VARCHAR(9)"},
    {"NRLOKALU", "VARCHAR(10)"},
    {"MIEJSCOWOSC", "VARCHAR(56)"},
    {"KODPOCZTOWY", "VARCHAR(8)"},
    {"POCZTA", "VARCHAR(56)"},
    {"EMAIL", "VARCHAR(250)"},
    {"KODURZEDU", "VARCHAR(5)"},
};

// What a register table's columns must hold: Lp up to 14 digits, texts of
// 256 characters, amounts of 16 digits before the point.
struct Widening {
    const char *table;
    // The column with the row's number, an INTEGER until it is widened to BIGINT.
    const char *lp;
    const char *texts[3];
    // Numbers of the first and last K_ column to check, both included. A number in between that
    // has no column in the table is passed over.
    int firstAmount;
    int lastAmount;
};
// The K_ ranges of the two tables do not overlap: 10 to 39 for sales, 43 to 50 for purchases.
const Widening kRegisters[] = {
    {"JPK_SPRZEDAZWIERSZE",
     "LPSPRZEDAZY",
     {"NAZWAKONTRAHENTA", "ADRESKONTRAHENTA", "DOWODSPRZEDAZY"},
     10,
     39},
    {"JPK_ZAKUPWIERSZE", "LPZAKUPU", {"NAZWADOSTAWCY", "ADRESDOSTAWCY", "DOWODZAKUPU"}, 43, 50},
};
constexpr int kTextWidth = 256;
constexpr int kAmountScale = 2;
constexpr int kCelZlozeniaWidth = 20;
} // namespace

// After construction UpgradeOK holds the result. For a probe, false together with needsWork_ means
// that an upgrade is due, false without it that the steps failed or no connection was open.
TUpgradeJPK::TUpgradeJPK(QSqlDatabase db, bool connected, Mode mode)
    : db_(std::move(db)), probe_(mode == Mode::Probe) {
    // Without a TPathInit the paths keep their initial values. They have to be set before the
    // steps run, as the script and style files are looked up through them.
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
    // No step runs and needsWork_ is not set here, so a closed connection is not taken for an
    // outdated schema.
    if (!connected || !db_.isOpen()) {
        UpgradeOK = false;
        return;
    }
    // A real run gets no transaction around it, because some steps begin and commit their own.
    if (!probe_) {
        UpgradeOK = runSteps();
        return;
    }
    // The probe's statements run in one transaction: kept when the schema is
    // up to date (the clean-up), dropped when a change is due.
    db_.transaction();
    // The code that begins a transaction of its own calls due() first, so a probe leaves before it
    // could start a second one inside this one.
    try {
        UpgradeOK = steps();
        db_.commit();
    } catch (const WorkDue &) {
        // The rollback also takes back the clean-up of sending times from step1(). Nothing is
        // lost, as the real run does it again.
        db_.rollback();
        needsWork_ = true;
        UpgradeOK = false;
    }
}

// To be called before a change that only a real run may make. There it does nothing; in a probe it
// throws, so nothing after it runs. Call it before db_.transaction() and outside the step's own
// try block for that transaction.
void TUpgradeJPK::due() const {
    if (probe_)
        throw WorkDue();
}

// Every step in order, stopping at the first that fails.
bool TUpgradeJPK::steps() {
    // The order matters. step1() makes the journal before the scripts of step2(), step4() makes
    // JPK_UPO, which stepSendJournal() reads, and stepStoredDocuments() adds the header's EMAIL,
    // which stepV7() then widens. stepCorrections() looks at JPK_V_DOKUMENTY after the steps that
    // may run view.sql.
    return step1() && step2() && step3() && step4() && stepStoredDocuments() && stepSafety() &&
           stepSendJournal() && stepV7() && stepAuthIdentities() && stepCorrections();
}

bool TUpgradeJPK::runSteps() {
    // Locally the upgrades of several processes never meet (the lock); on a
    // server a pass may stumble over another workstation's, and the next
    // pass finds its objects.
    const int passes = db_.hostName().isEmpty() ? 1 : 3;
    // An empty host name means a local database and one pass. On a server there are up to three,
    // with a pause of 300 ms after the first failure and 600 ms after the second; the third result
    // is returned as it is.
    for (int pass = 1;; ++pass) {
        const bool ok = steps();
        if (ok || pass == passes)
            return ok;
        QThread::msleep(300 * pass);
        // Just the last pass's errors are reported. scriptsRun_ is not cleared and goes on
        // collecting over the passes.
        failures_.clear();
    }
}

// For queries that give one row with a number in its first column. A query that returns no row is
// treated as a failure, like one that cannot be run.
int TUpgradeJPK::count(const QString &sql) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next())
        throw StepError(q.lastError().text().toStdString());
    const int n = q.value(0).toInt();
    q.finish();
    return n;
}

// Names are compared exactly, so they must be given as the system tables hold them, in upper case
// for unquoted identifiers. It serves views as well as tables, and a table that does not exist
// gives false, not an error.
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

// RDB$RELATIONS lists tables and views alike, so this answers for both. The name must be in the
// stored case, as in columnExists().
bool TUpgradeJPK::relationExists(const QString &name) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :n"));
    q.bindValue(QStringLiteral(":n"), name);
    if (!q.exec() || !q.next())
        throw StepError(q.lastError().text().toStdString());
    return q.value(0).toInt() > 0;
}

// Stops at the first relation that is not there. An empty list counts as complete.
bool TUpgradeJPK::allExist(std::initializer_list<const char *> relations) {
    for (const char *r : relations)
        if (!relationExists(QLatin1String(r)))
            return false;
    return true;
}

// Also finds the indexes that Firebird makes for keys, not just those from CREATE INDEX.
bool TUpgradeJPK::indexExists(const QString &name) {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :n"));
    q.bindValue(QStringLiteral(":n"), name);
    if (!q.exec() || !q.next())
        throw StepError(q.lastError().text().toStdString());
    return q.value(0).toInt() > 0;
}

// The skip test RunSqlScript() hands to the script runner: true when the statement would create
// something that is already there. The patterns are anchored at the start, so INSERT, DROP,
// RECREATE or CREATE OR ALTER match none of them, give false and are run.
bool TUpgradeJPK::createsExisting(const QString &statement) {
    // One identifier, plain or in double quotes. The quotes are part of the capture, and ident()
    // needs them to tell the two kinds apart.
    static const QString name = QStringLiteral("([A-Za-z0-9_$]+|\"[^\"]+\")");
    static const auto re = [](const QString &pattern) {
        return QRegularExpression(QStringLiteral("^") + pattern, QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression table = re(QStringLiteral("CREATE\\s+(?:TABLE|VIEW)\\s+") + name);
    // Takes the optional words in Firebird's order, so CREATE UNIQUE DESCENDING INDEX X and CREATE
    // DESC INDEX X both capture X.
    static const QRegularExpression index =
        re(QStringLiteral("CREATE\\s+(?:UNIQUE\\s+)?(?:(?:ASC|DESC)(?:ENDING)?\\s+)?INDEX\\s+") + name);
    static const QRegularExpression generator =
        re(QStringLiteral("CREATE\\s+(?:GENERATOR|SEQUENCE)\\s+") + name);
    static const QRegularExpression trigger = re(QStringLiteral("CREATE\\s+TRIGGER\\s+") + name);
    static const QRegularExpression exception = re(QStringLiteral("CREATE\\s+EXCEPTION\\s+") + name);
    // Two captures here: the table first, then the constraint. The lookup below therefore uses the
    // second one.
    static const QRegularExpression constraint =
        re(QStringLiteral("ALTER\\s+TABLE\\s+") + name + QStringLiteral("\\s+ADD\\s+CONSTRAINT\\s+") + name);
    // The lookahead keeps ADD CONSTRAINT X from being read as a column named CONSTRAINT. Only the
    // first added column is captured, and the answer for it decides about the whole statement.
    static const QRegularExpression column = re(QStringLiteral("ALTER\\s+TABLE\\s+") + name +
                                                QStringLiteral("\\s+ADD\\s+(?!CONSTRAINT\\b)") + name);
    // Follows Firebird's rule for names: jpk_upo becomes JPK_UPO, while "Abc" loses its quotes and
    // keeps its case.
    auto ident = [](const QString &text) {
        return text.startsWith(QLatin1Char('"')) ? text.mid(1, text.size() - 2) : text.toUpper();
    };
    // For the kinds of object without a helper method. The query must have one placeholder, for
    // the name, and return a count.
    auto exists = [this](const char *sql, const QString &objectName) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.prepare(QLatin1String(sql));
        q.addBindValue(objectName);
        if (!q.exec() || !q.next())
            throw StepError(q.lastError().text().toStdString());
        return q.value(0).toInt() > 0;
    };
    // Turns line breaks and runs of blanks into single blanks and trims the ends, so the anchored
    // patterns also match a statement that begins on an indented line.
    const QString stmt = statement.simplified();
    QRegularExpressionMatch m;
    if ((m = table.match(stmt)).hasMatch())
        return relationExists(ident(m.captured(1)));
    if ((m = index.match(stmt)).hasMatch())
        return indexExists(ident(m.captured(1)));
    if ((m = generator.match(stmt)).hasMatch())
        return exists("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?",
                      ident(m.captured(1)));
    if ((m = trigger.match(stmt)).hasMatch())
        return exists("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?", ident(m.captured(1)));
    if ((m = exception.match(stmt)).hasMatch())
        return exists("SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = ?",
                      ident(m.captured(1)));
    if ((m = constraint.match(stmt)).hasMatch())
        return exists("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = ?",
                      ident(m.captured(2)));
    if ((m = column.match(stmt)).hasMatch())
        return columnExists(ident(m.captured(1)), ident(m.captured(2)));
    return false;
}

// Runs one statement. A failure is noted in failures_ as "statement: error" and then thrown as
// StepError, which ends the step.
void TUpgradeJPK::exec(const QString &sql) {
    // Data statements (the clean-up) run in a probe as well; a schema
    // statement is the change the probe looks for.
    static const QRegularExpression ddl(
        QStringLiteral("^\\s*(CREATE|ALTER|DROP|RECREATE|DECLARE|COMMENT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // MERGE, INSERT and UPDATE do not match, so a probe would carry them out. Code that makes
    // larger data changes calls due() itself before it comes here, as fillSnapshots() and
    // stepSendJournal() do.
    if (ddl.match(sql).hasMatch())
        due();
    QSqlQuery q(db_);
    if (!q.exec(sql)) {
        failures_ << sql.simplified() + QStringLiteral(": ") + q.lastError().text();
        throw StepError(q.lastError().text().toStdString());
    }
}

// Puts the two base tables in order for the steps that follow. Apart from the first update, each
// change is preceded by a test, so a second run finds nothing to do.
bool TUpgradeJPK::step1() {
    try {
        // A sending time before 2017 counts as not sent.
        exec(QStringLiteral("update jpkdokumenty set data_wysylki =null where data_wysylki < '2017-01-01' "));
        // ROK and MIESIAC leave JPKDOKUMENTY here. The columns of the same names that stepV7()
        // adds belong to JPK_NAGLOWKI.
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
        // fillSnapshots() reads NR_LOKALU later on, so the column has to be there before
        // stepStoredDocuments() runs.
        if (!columnExists(QStringLiteral("JPKFIRMY"), QStringLiteral("NR_LOKALU")))
            exec(QStringLiteral("ALTER TABLE JPKFIRMY ADD NR_LOKALU varchar(10) CHARACTER SET UTF8"));
        // Made with 250 characters; stepV7() then widens it to 255.
        if (!columnExists(QStringLiteral("JPKFIRMY"), QStringLiteral("EMAIL")))
            exec(QStringLiteral("ALTER TABLE JPKFIRMY ADD EMAIL varchar(250) CHARACTER SET UTF8"));
        // Firebird backs a foreign key with an index, which takes the constraint's name when none
        // is given. Looking for the index therefore tells whether the key exists.
        if (count(QStringLiteral(" SELECT count(RDB$INDEX_NAME) as ILE  FROM RDB$INDICES where "
                                 "RDB$INDEX_NAME ='FK_JPKFIRMY'")) == 0)
            exec(QStringLiteral("ALTER TABLE JPKDOKUMENTY\n"
                                "ADD CONSTRAINT FK_JPKFIRMY FOREIGN KEY (ID_FIRMA)\n"
                                "REFERENCES JPKFIRMY (ID)\n"
                                "ON UPDATE CASCADE\n"
                                "ON DELETE CASCADE"));
        // Before the scripts: the documents' view reads the send journal.
        createSendJournal();
        return true;
    } catch (const StepError &) {
        return false;
    }
}

// Makes the dictionaries, the HTML tables, the registers and their views, mostly from scripts.
// Once ok is false, nothing further is run. A script may report success although single statements
// failed, so several scripts are followed by a second look at the objects they should have made.
bool TUpgradeJPK::step2() {
    try {
        bool ok = true;
        if (ok && count(QStringLiteral(" SELECT count(RDB$RELATION_NAME) as ILE  FROM RDB$RELATIONS  WHERE "
                                       "RDB$RELATION_NAME = 'SLO_WOJ'  ")) == 0) {
            ok = RunSqlScript(QStringLiteral("slo_woj.sql"));
            if (ok)
                ok = RunSqlScript(QStringLiteral("slo_woj_insert.sql"));
        } else if (ok && count(QStringLiteral("SELECT COUNT(*) FROM SLO_WOJ")) == 0) {
            // The rows commit together: an empty dictionary was cut short.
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
            // Stops at the first script that fails, so us_old_drop.sql is not run unless
            // us_insert.sql went through, and view.sql comes after both.
            for (const char *next : {"us_insert.sql", "us_old_drop.sql", "view.sql"})
                if (ok)
                    ok = RunSqlScript(QLatin1String(next));
        } else if (ok) {
            // What a start cut short after the office table was made.
            if (count(QStringLiteral("SELECT COUNT(*) FROM SLO_US WHERE ID <> 500")) == 0)
                ok = RunSqlScript(QStringLiteral("us_insert.sql"));
            // Either of the two old objects still being there shows that us_old_drop.sql has not
            // done its work yet.
            if (ok && (relationExists(QStringLiteral("JPK_V_US")) ||
                       relationExists(QStringLiteral("URZEDY_SKARBOWE"))))
                ok = RunSqlScript(QStringLiteral("us_old_drop.sql"));
        }
        // One absent table is enough to run the script again; the tables that exist are passed
        // over by createsExisting(). The second test is needed because runFile() returns true even
        // when a CREATE failed.
        if (ok && !allExist({"JPK_STYLE_HTML", "JPK_NAGLOWKI_HTML", "JPK_SUMY_HTML", "JPK_VAT7_HTML"})) {
            ok = RunSqlScript(QStringLiteral("html.sql"));
            if (ok && !allExist({"JPK_STYLE_HTML", "JPK_NAGLOWKI_HTML", "JPK_SUMY_HTML", "JPK_VAT7_HTML"}))
                ok = false;
        }
        // LoadCommonStyle() inserts the row with ID 1, so the style file is read just once per
        // database. A changed file has no effect while that row exists.
        if (ok && count(QStringLiteral("SELECT COUNT(*) FROM JPK_STYLE_HTML WHERE ID = 1")) == 0)
            ok = LoadCommonStyle(sPathXSL + QStringLiteral("common-style.xsl"));
        // The later steps alter and index these three tables, so the step fails here if the script
        // did not leave all of them in place.
        if (ok && !allExist({"JPK_NAGLOWKI", "JPK_SPRZEDAZWIERSZE", "JPK_ZAKUPWIERSZE"}))
            ok = RunSqlScript(QStringLiteral("jpk.sql")) &&
                 allExist({"JPK_NAGLOWKI", "JPK_SPRZEDAZWIERSZE", "JPK_ZAKUPWIERSZE"});
        // Without NAZWASYSTEMU the header view cannot be made yet: step 3 adds
        // the column and makes the views.
        if (ok && !allExist({"JPK_V_NAGLOWKI", "JPK_V_SPRZEDAZCTRL", "JPK_V_ZAKUPCTRL"}) &&
            columnExists(QStringLiteral("JPK_NAGLOWKI"), QStringLiteral("NAZWASYSTEMU")))
            ok = RunSqlScript(QStringLiteral("sumy.sql")) &&
                 allExist({"JPK_V_NAGLOWKI", "JPK_V_SPRZEDAZCTRL", "JPK_V_ZAKUPCTRL"});
        // These views read the registers' amounts and are made anew in stepStoredDocuments() when
        // the amount columns change their type.
        if (ok && !allExist({"JPK_V_VAT7Z", "JPK_V_VAT7S"}))
            ok = RunSqlScript(QStringLiteral("vat7.sql")) && allExist({"JPK_V_VAT7Z", "JPK_V_VAT7S"});
        return ok;
    } catch (const StepError &) {
        return false;
    }
}

bool TUpgradeJPK::step3() {
    try {
        bool ok = true;
        // The column and the views that show it come about in separate statements, so a run can
        // end between them. The table and the view are therefore tested one after the other.
        if (!columnExists(QStringLiteral("JPK_NAGLOWKI"), QStringLiteral("NAZWASYSTEMU"))) {
            exec(QStringLiteral("ALTER TABLE JPK_NAGLOWKI ADD NAZWASYSTEMU varchar(250) CHARACTER SET UTF8"));
            ok = RunSqlScript(QStringLiteral("sumy.sql"));
            if (ok)
                ok = RunSqlScript(QStringLiteral("view.sql"));
        } else if (!columnExists(QStringLiteral("JPK_V_NAGLOWKI"), QStringLiteral("NAZWASYSTEMU"))) {
            // The column came, the start ended before the views followed it.
            ok = RunSqlScript(QStringLiteral("sumy.sql"));
        }
        // Covers a database in which NAZWASYSTEMU was already in place, so that the branch above
        // did not run view.sql.
        if (ok && !allExist({"JPK_V_FIRMY", "JPK_V_DOKUMENTY"}))
            ok = RunSqlScript(QStringLiteral("view.sql"));
        // The last check for the views of both scripts. step2() may have put off the header and
        // totals views for want of NAZWASYSTEMU; by now they must exist.
        if (ok)
            ok = allExist({"JPK_V_FIRMY", "JPK_V_DOKUMENTY", "JPK_V_NAGLOWKI", "JPK_V_SPRZEDAZCTRL",
                           "JPK_V_ZAKUPCTRL"});
        // step2() leaves ID 500 out when it counts the rows of SLO_US. This row alone thus does
        // not make the table look filled.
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
        // The primary key allows one receipt for each pair of document and reference number, so a
        // document sent twice can keep both.
        if (count(QStringLiteral(" SELECT count(RDB$RELATION_NAME) as ILE  FROM RDB$RELATIONS  WHERE "
                                 "RDB$RELATION_NAME = 'JPK_UPO'")) == 0)
            exec(QStringLiteral("CREATE TABLE JPK_UPO (\n"
                                "    ID_DOKUMENTU   INTEGER NOT NULL,\n"
                                "    NR_REF         VARCHAR(50) CHARACTER SET UTF8 NOT NULL,\n"
                                "    UPO            BLOB SUB_TYPE 0,\n"
                                "    DATA_POBRANIA  TIMESTAMP,\n"
                                "    CONSTRAINT PK_JPK_UPO PRIMARY KEY (ID_DOKUMENTU, NR_REF)\n"
                                ")"));
        // Tested apart from the table, since a run may have ended between the two statements. With
        // the cascade, a deleted document takes its receipts along.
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

// Each document keeps the subject data it was stored with, and the columns
// take every value the JPK_VAT schemas allow. Each object is tested before
// it changes, and each table changes in one statement (one new format).
bool TUpgradeJPK::stepStoredDocuments() {
    try {
        // Read once, before the change, and not refreshed: the tests below compare with the
        // columns as they were.
        const QHash<QString, ColumnType> header = columnTypes(db_, QStringLiteral("JPK_NAGLOWKI"));
        QStringList headerChanges;
        // Only columns that are not there are added. One that exists keeps its width, whatever the
        // list says.
        for (const auto &[column, type] : kSnapshotColumns)
            if (!header.contains(QLatin1String(column)))
                headerChanges << QStringLiteral("ADD %1 %2 CHARACTER SET UTF8")
                                     .arg(QLatin1String(column), QLatin1String(type));
        // A width of 1 gives the clause, a width of 20 or more gives none, so the next run leaves
        // the column alone.
        if (header.value(QStringLiteral("CELZLOZENIA")).length < kCelZlozeniaWidth)
            headerChanges << QStringLiteral("ALTER COLUMN CELZLOZENIA TYPE VARCHAR(%1) CHARACTER SET UTF8")
                                 .arg(kCelZlozeniaWidth);
        if (!headerChanges.isEmpty())
            exec(QStringLiteral("ALTER TABLE JPK_NAGLOWKI ") + headerChanges.join(QStringLiteral(", ")));

        // Remembers that a register table was altered, because the views that read it must then be
        // made again.
        bool registersChanged = false;
        for (const Widening &w : kRegisters) {
            const QHash<QString, ColumnType> cols = columnTypes(db_, QLatin1String(w.table));
            QStringList changes;
            // An INTEGER ends at 2147483647, which is ten digits, too few for numbers of up to 14.
            // A column that is already BIGINT has another type code and is left as it is.
            if (cols.value(QLatin1String(w.lp)).type == kInteger)
                changes << QStringLiteral("ALTER COLUMN %1 TYPE BIGINT").arg(QLatin1String(w.lp));
            for (const char *text : w.texts) {
                // A column that is not in the table comes back with type 0 and fails the kVarchar
                // test, so no clause is written for it.
                const ColumnType c = cols.value(QLatin1String(text));
                if (c.type == kVarchar && c.length < kTextWidth)
                    changes << QStringLiteral("ALTER COLUMN %1 TYPE VARCHAR(%2) CHARACTER SET UTF8")
                                   .arg(QLatin1String(text))
                                   .arg(kTextWidth);
            }
            // contains() has to come first: an absent column would read as scale 0, differ from 2
            // and bring an ALTER COLUMN for something that does not exist. For sales this walks
            // K_10 to K_39.
            for (int k = w.firstAmount; k <= w.lastAmount; ++k) {
                const QString name = QStringLiteral("K_%1").arg(k);
                if (cols.contains(name) && cols.value(name).scale != kAmountScale)
                    changes
                        << QStringLiteral("ALTER COLUMN %1 TYPE NUMERIC(18,%2)").arg(name).arg(kAmountScale);
            }
            if (!changes.isEmpty()) {
                exec(QStringLiteral("ALTER TABLE %1 ").arg(QLatin1String(w.table)) +
                     changes.join(QStringLiteral(", ")));
                registersChanged = true;
            }
        }

        // The views follow the tables: the header view reads the document's
        // own subject data, the totals views the new amount type.
        bool ok = true;
        // Firebird records which columns a view reads. A dependency on PELNANAZWA of JPK_NAGLOWKI
        // shows that the header view already takes the name from the document itself.
        const bool headerViewCurrent =
            count(QStringLiteral(
                "SELECT COUNT(*) FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME = 'JPK_V_NAGLOWKI' "
                "AND RDB$DEPENDED_ON_NAME = 'JPK_NAGLOWKI' AND RDB$FIELD_NAME = 'PELNANAZWA'")) > 0;
        // The flags only know about changes of this run. If an earlier run altered the tables and
        // ended before the views, the flags are false, but PODATEKNALEZNY in the view still has
        // the old scale and gives it away.
        if (!headerViewCurrent || !headerChanges.isEmpty() || registersChanged ||
            columnTypes(db_, QStringLiteral("JPK_V_SPRZEDAZCTRL"))
                    .value(QStringLiteral("PODATEKNALEZNY"))
                    .scale != kAmountScale)
            ok = RunSqlScript(QStringLiteral("sumy.sql"));
        // The same test for the views of vat7.sql, with K_10 of JPK_V_VAT7S as the witness.
        if (ok && (registersChanged ||
                   columnTypes(db_, QStringLiteral("JPK_V_VAT7S")).value(QStringLiteral("K_10")).scale !=
                       kAmountScale))
            ok = RunSqlScript(QStringLiteral("vat7.sql"));
        // Comes last because it fills the columns that were added above.
        if (ok)
            fillSnapshots();
        return ok;
    } catch (const StepError &) {
        return false;
    }
}

// Documents stored before they kept their subject data get it from their
// company as it is now (the best there is): what their rebuild used so far,
// so they rebuild as before. Their creation stamp becomes the UTC text the
// rebuild wrote from the local time of storing.
void TUpgradeJPK::fillSnapshots() {
    // NIP being NULL marks a header that has not been filled. The statement writes an empty text
    // where the company has no number, so a filled row is not picked again.
    if (count(QStringLiteral("SELECT COUNT(*) FROM JPK_NAGLOWKI WHERE NIP IS NULL")) > 0) {
        // exec() does not see MERGE as a schema change, so the probe has to be stopped here.
        due();
        // The left joins keep a document whose company, province or office is not found; COALESCE
        // then gives empty texts. Only form variant 1 receives REGON and the address parts: with W
        // = 1 a POWIAT is copied, with W = 2 it becomes an empty text. NIP, name, country, town
        // and office code are filled for both.
        exec(QStringLiteral(
            "MERGE INTO JPK_NAGLOWKI n USING (SELECT h.ID_DOKUMENTU, h.WARIANTFORMULARZA AS W, f.NIP, "
            "f.NAZWA_PEL, f.REGON, f.KOD_KRAJU, w.NAZWA AS WOJ, f.POWIAT, f.GMINA, f.ULICA, f.NR_DOMU, "
            "f.NR_LOKALU, f.MIEJSCOWOSC, f.KOD_POCZTOWY, f.POCZTA, u.NUMER_EDEK FROM JPK_NAGLOWKI h "
            "JOIN JPKDOKUMENTY d ON d.ID = h.ID_DOKUMENTU LEFT JOIN JPKFIRMY f ON f.ID = d.ID_FIRMA "
            "LEFT JOIN SLO_WOJ w ON w.ID = f.WOJEWODZTWO LEFT JOIN SLO_US u ON u.ID = f.ID_US "
            "WHERE h.NIP IS NULL) s ON n.ID_DOKUMENTU = s.ID_DOKUMENTU WHEN MATCHED THEN UPDATE SET "
            "NIP = COALESCE(s.NIP, ''), PELNANAZWA = COALESCE(s.NAZWA_PEL, ''), "
            "KODKRAJU = COALESCE(s.KOD_KRAJU, ''), MIEJSCOWOSC = COALESCE(s.MIEJSCOWOSC, ''), "
            "KODURZEDU = COALESCE(s.NUMER_EDEK, ''), EMAIL = '', "
            "REGON = IIF(s.W = 1, COALESCE(s.REGON, ''), ''), "
            "WOJEWODZTWO = IIF(s.W = 1, COALESCE(s.WOJ, ''), ''), "
            "POWIAT = IIF(s.W = 1, COALESCE(s.POWIAT, ''), ''), "
            "GMINA = IIF(s.W = 1, COALESCE(s.GMINA, ''), ''), "
            "ULICA = IIF(s.W = 1, COALESCE(s.ULICA, ''), ''), "
            "NRDOMU = IIF(s.W = 1, COALESCE(s.NR_DOMU, ''), ''), "
            "NRLOKALU = IIF(s.W = 1, COALESCE(s.NR_LOKALU, ''), ''), "
            "KODPOCZTOWY = IIF(s.W = 1, COALESCE(s.KOD_POCZTOWY, ''), ''), "
            "POCZTA = IIF(s.W = 1, COALESCE(s.POCZTA, ''), '')"));
    }

    // The rows are first collected in a list and the cursor is closed, so that no read is open on
    // the table when the updates begin.
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(
            QStringLiteral("SELECT n.ID_DOKUMENTU, d.DATA_UTWORZENIA FROM JPK_NAGLOWKI n JOIN JPKDOKUMENTY d "
                           "ON d.ID = n.ID_DOKUMENTU WHERE n.DATAWYTWORZENIAJPK IS NULL AND "
                           "d.DATA_UTWORZENIA IS NOT NULL")))
        throw StepError(q.lastError().text().toStdString());
    QList<std::pair<int, QString>> stamps;
    while (q.next()) {
        // The stored time has no zone. Setting the system zone keeps the clock reading and says
        // where it was read: 10:00 on 1 July 2018 on a machine in Warsaw becomes
        // 2018-07-01T08:00:00Z.
        QDateTime local = q.value(1).toDateTime();
        local.setTimeZone(QTimeZone::systemTimeZone());
        stamps.append({q.value(0).toInt(),
                       local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z')});
    }
    q.finish();
    // Leaves before due(), so a probe does not report work when there is no stamp to write.
    if (stamps.isEmpty())
        return;
    due();
    if (!db_.transaction())
        throw StepError(db_.lastError().text().toStdString());
    QSqlQuery u(db_);
    u.prepare(QStringLiteral("UPDATE JPK_NAGLOWKI SET DATAWYTWORZENIAJPK = ? WHERE ID_DOKUMENTU = ?"));
    // One prepared statement serves all rows. The values are bound by position, so the stamp must
    // be added before the document's ID.
    for (const auto &[id, stamp] : stamps) {
        u.addBindValue(stamp);
        u.addBindValue(id);
        // One failed row takes back all stamps of this run. Their columns are NULL again, and the
        // next run finds the same documents.
        if (!u.exec()) {
            failures_ << QStringLiteral("JPK_NAGLOWKI: ") + u.lastError().text();
            db_.rollback();
            throw StepError(u.lastError().text().toStdString());
        }
    }
    if (!db_.commit())
        throw StepError(db_.lastError().text().toStdString());
}

// Safe use by several processes and workstations: one company row per NIP,
// a content digest that recognises a document stored twice, and the claim
// a sending batch puts on its documents.
bool TUpgradeJPK::stepSafety() {
    try {
        // The unique index is the sign that the merge is done: it is created in the same
        // transaction, after the rows have been merged.
        if (!indexExists(QStringLiteral("UQ_JPKFIRMY_NIP")))
            mergeDuplicateCompanies();
        if (!columnExists(QStringLiteral("JPKDOKUMENTY"), QStringLiteral("SKROT_TRESCI")))
            exec(QStringLiteral("ALTER TABLE JPKDOKUMENTY ADD SKROT_TRESCI varchar(64) CHARACTER SET UTF8"));
        // Needs the column from the statement above, so the two must stay in this order. The index
        // is not unique, so two documents may carry the same digest.
        if (!indexExists(QStringLiteral("IX_JPKDOKUMENTY_SKROT")))
            exec(QStringLiteral("CREATE INDEX IX_JPKDOKUMENTY_SKROT ON JPKDOKUMENTY (SKROT_TRESCI)"));
        if (!columnExists(QStringLiteral("JPKDOKUMENTY"), QStringLiteral("REZERWACJA")))
            exec(QStringLiteral("ALTER TABLE JPKDOKUMENTY ADD REZERWACJA varchar(100) CHARACTER SET UTF8"));
        if (!columnExists(QStringLiteral("JPKDOKUMENTY"), QStringLiteral("REZERWACJA_OD")))
            exec(QStringLiteral("ALTER TABLE JPKDOKUMENTY ADD REZERWACJA_OD timestamp"));
        return true;
    } catch (const StepError &) {
        return false;
    }
}

// Companies stored twice under one NIP become one: their documents move to
// the oldest row (the one every store has been finding and refreshing), the
// others go, and a unique key keeps it so. One transaction: all or nothing.
void TUpgradeJPK::mergeDuplicateCompanies() {
    // Must come before the transaction, as a probe already has one open.
    due();
    if (!db_.transaction())
        throw StepError(db_.lastError().text().toStdString());
    try {
        QList<std::pair<QString, int>> groups;
        {
            QSqlQuery q(db_);
            q.setForwardOnly(true);
            // Companies without a NIP, whether NULL or blank, are left out and never merged. Rows
            // 3, 7 and 9 with one NIP give a single group with 3 as the row to keep.
            if (!q.exec(QStringLiteral("SELECT TRIM(NIP), MIN(ID) FROM JPKFIRMY WHERE TRIM(NIP) <> '' "
                                       "GROUP BY TRIM(NIP) HAVING COUNT(*) > 1")))
                throw StepError(q.lastError().text().toStdString());
            while (q.next())
                groups.append({q.value(0).toString(), q.value(1).toInt()});
        }
        // Runs one statement with its values in the order of the placeholders. Throwing lets the
        // handler below roll everything back.
        auto run = [this](const char *sql, const QVariantList &values) {
            QSqlQuery q(db_);
            q.prepare(QLatin1String(sql));
            for (const QVariant &v : values)
                q.addBindValue(v);
            if (!q.exec()) {
                failures_ << QStringLiteral("JPKFIRMY: ") + q.lastError().text();
                throw StepError(q.lastError().text().toStdString());
            }
        };
        for (const auto &[nip, keep] : groups) {
            // The documents must move before the rows go: FK_JPKFIRMY deletes on cascade, so
            // removing a company first would take its documents with it. In the example, the
            // documents of 7 and 9 get company 3, and then 7 and 9 are deleted.
            run("UPDATE JPKDOKUMENTY SET ID_FIRMA = ? WHERE ID_FIRMA IN (SELECT ID FROM JPKFIRMY WHERE "
                "TRIM(NIP) = ? AND ID <> ?)",
                {keep, nip, keep});
            run("DELETE FROM JPKFIRMY WHERE TRIM(NIP) = ? AND ID <> ?", {nip, keep});
        }
        // NULLIF turns a blank NIP into NULL, and a unique index in Firebird accepts any number of
        // NULLs. Several companies without a NIP can therefore stand side by side.
        exec(QStringLiteral(
            "CREATE UNIQUE INDEX UQ_JPKFIRMY_NIP ON JPKFIRMY COMPUTED BY (NULLIF(TRIM(NIP), ''))"));
        // Firebird does part of the work for a new index at commit, so an error about it may not
        // show before this point. It is noted under the index's name.
        if (!db_.commit()) {
            failures_ << QStringLiteral("UQ_JPKFIRMY_NIP: ") + db_.lastError().text();
            throw StepError(db_.lastError().text().toStdString());
        }
    } catch (...) {
        // Reached after a failed commit too. The exception goes on to stepSafety(), which turns a
        // StepError into false.
        db_.rollback();
        throw;
    }
}

// Runs a script from the SQL directory. False means that the file is absent or cannot be read, or
// that the final commit failed. Statements that failed on the way end up in failures_ but do not
// change the result, so a caller that depends on an object has to look for it afterwards.
bool TUpgradeJPK::RunSqlScript(const QString &fileName) {
    due();
    // The two parts are joined as they are, so sPathSQL has to end with a separator.
    const QString path = sPathSQL + fileName;
    if (!QFileInfo::exists(path)) {
        failures_ << fileName + QStringLiteral(": brak pliku skryptu");
        return false;
    }
    // Noted before the run, so a script that fails is in the list as well.
    scriptsRun_ << fileName;
    TSqlScript script(db_);
    script.setSkip([this](const QString &statement) { return createsExisting(statement); });
    const bool ok = script.runFile(path);
    // The file's name is put in front, because errors of several scripts share one list.
    for (const QString &f : script.failures())
        failures_ << fileName + QStringLiteral(": ") + f;
    return ok;
}

QString TUpgradeJPK::ExtractStyleBlock(const QString &text) {
    // The leading colons choose the free function. Without them the method would call itself
    // without end.
    return ::ExtractStyleBlock(text);
}

// Stores the style block as row 1. It inserts and does not update, so the caller must have made
// sure that the row is not there, as step2() does.
bool TUpgradeJPK::LoadCommonStyle(const QString &fileName) {
    due();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        failures_ << QFileInfo(fileName).fileName() + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // The block comes without line breaks; a single one is put after it.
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

// One row per attempt to send a document: the proof of a filing is written
// as the gateway answers, and no document's deletion takes it along.
void TUpgradeJPK::createSendJournal() {
    // Called by step1() and again by stepSendJournal(), which is harmless since each object is
    // tested first. ID_DOKUMENTU has no foreign key, unlike the one in JPK_UPO, and this is what
    // lets a row outlive its document.
    if (!relationExists(QStringLiteral("JPK_WYSYLKI")))
        exec(QStringLiteral("CREATE TABLE JPK_WYSYLKI (\n"
                            "    ID                INTEGER NOT NULL,\n"
                            "    ID_DOKUMENTU      INTEGER NOT NULL,\n"
                            "    CZY_TESTOWA       SMALLINT NOT NULL,\n"
                            "    BRAMKA            VARCHAR(250) CHARACTER SET UTF8,\n"
                            "    NR_REF            VARCHAR(50) CHARACTER SET UTF8,\n"
                            "    ETAP              SMALLINT NOT NULL,\n"
                            "    STAN              VARCHAR(20) CHARACTER SET UTF8 NOT NULL,\n"
                            "    DATA_START        TIMESTAMP,\n"
                            "    DATA_ZMIANY       TIMESTAMP,\n"
                            "    LIMIT_SESJI       INTEGER,\n"
                            "    KOD               INTEGER,\n"
                            "    OPIS              VARCHAR(2000) CHARACTER SET UTF8,\n"
                            "    BLAD              VARCHAR(2000) CHARACTER SET UTF8,\n"
                            "    NR_REF_ORYGINALU  VARCHAR(50) CHARACTER SET UTF8,\n"
                            "    SKROT             VARCHAR(64) CHARACTER SET UTF8,\n"
                            "    PROCES            VARCHAR(100) CHARACTER SET UTF8,\n"
                            "    UPO               BLOB SUB_TYPE 0,\n"
                            "    UPO_UWAGA         VARCHAR(500) CHARACTER SET UTF8,\n"
                            "    CONSTRAINT PK_JPK_WYSYLKI PRIMARY KEY (ID)\n"
                            ")"));
    // The source of the journal's IDs; stepSendJournal() draws from it with GEN_ID for the rows it
    // brings in.
    if (count(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                             "'GEN_JPK_WYSYLKI_ID'")) == 0)
        exec(QStringLiteral("CREATE GENERATOR GEN_JPK_WYSYLKI_ID"));
    // Serves the search by document, which stepSendJournal() makes for every filing it checks.
    if (!indexExists(QStringLiteral("IX_JPK_WYSYLKI_DOK")))
        exec(QStringLiteral("CREATE INDEX IX_JPK_WYSYLKI_DOK ON JPK_WYSYLKI (ID_DOKUMENTU)"));
    if (!indexExists(QStringLiteral("IX_JPK_WYSYLKI_REF")))
        exec(QStringLiteral("CREATE INDEX IX_JPK_WYSYLKI_REF ON JPK_WYSYLKI (NR_REF)"));
}

// The filings stored before the journal come into it with their receipts;
// the document's own columns then tell of production alone, so a test
// filing no longer stands in the way of the real one.
bool TUpgradeJPK::stepSendJournal() {
    try {
        createSendJournal();
        // Picks the documents with a reference number and no journal row for the same document and
        // number. A NULL reference makes the comparison unknown, so unsent documents drop out. The
        // INSERT below repeats this condition, and the two must be changed together.
        const QString missing = QStringLiteral(
            "FROM JPKDOKUMENTY d WHERE TRIM(d.REF_WYSYLKI) <> '' AND NOT EXISTS (SELECT 1 FROM JPK_WYSYLKI w "
            "WHERE w.ID_DOKUMENTU = d.ID AND w.NR_REF = TRIM(d.REF_WYSYLKI))");
        if (count(QStringLiteral("SELECT COUNT(*) ") + missing) > 0) {
            // The INSERT and UPDATE below would pass through exec() in a probe, so the probe ends
            // here, before the transaction.
            due();
            if (!db_.transaction())
                throw StepError(db_.lastError().text().toStdString());
            try {
                // A filing with a receipt becomes PRZYJETA with code 200, one without becomes
                // WYSLANA with the number from STATUS_UPO. That text is cast only if it is one to
                // nine digits, which fits an INTEGER: '301' gives 301, while an empty or longer
                // text gives NULL. The outer TRIM is needed because IIF pads the shorter word to
                // the length of the longer.
                exec(QStringLiteral(
                    "INSERT INTO JPK_WYSYLKI (ID, ID_DOKUMENTU, CZY_TESTOWA, NR_REF, ETAP, STAN, "
                    "DATA_START, DATA_ZMIANY, KOD, OPIS, UPO) SELECT GEN_ID(GEN_JPK_WYSYLKI_ID, 1), d.ID, "
                    "IIF(d.CZY_TESTOWA = 1, 1, 0), TRIM(d.REF_WYSYLKI), 5, "
                    "TRIM(IIF(u.UPO IS NOT NULL, 'PRZYJETA', 'WYSLANA')), "
                    "d.DATA_WYSYLKI, d.DATA_WYSYLKI, "
                    "IIF(u.UPO IS NOT NULL, 200, IIF(TRIM(d.STATUS_UPO) SIMILAR TO '[0-9]{1,9}', "
                    "CAST(TRIM(d.STATUS_UPO) AS INTEGER), NULL)), 'Wysyłka sprzed dziennika wysyłek', u.UPO "
                    "FROM JPKDOKUMENTY d LEFT JOIN JPK_UPO u ON u.ID_DOKUMENTU = d.ID AND u.NR_REF = "
                    "TRIM(d.REF_WYSYLKI) WHERE TRIM(d.REF_WYSYLKI) <> '' AND NOT EXISTS (SELECT 1 FROM "
                    "JPK_WYSYLKI w WHERE w.ID_DOKUMENTU = d.ID AND w.NR_REF = TRIM(d.REF_WYSYLKI))"));
                // Must follow the INSERT, which reads the columns that are cleared here. In one
                // transaction, a test filing cannot vanish from the document without standing in
                // the journal.
                exec(QStringLiteral("UPDATE JPKDOKUMENTY SET REF_WYSYLKI = NULL, DATA_WYSYLKI = NULL, "
                                    "STATUS_UPO = NULL, CZY_TESTOWA = 0 WHERE CZY_TESTOWA = 1"));
                if (!db_.commit())
                    throw StepError(db_.lastError().text().toStdString());
            } catch (...) {
                // Takes back the copied rows together with the cleared columns, so the next run
                // meets the same filings and starts again.
                db_.rollback();
                throw;
            }
        }
        // The documents' view shows the journal's states.
        if (!columnExists(QStringLiteral("JPK_V_DOKUMENTY"), QStringLiteral("D_TEST_STR")))
            return RunSqlScript(QStringLiteral("view.sql"));
        return true;
    } catch (const StepError &) {
        return false;
    }
}

// ---- JPK_V7 documents ---------------------------------------------------------

namespace {
// What a JPK_V7 header keeps beyond a JPK_VAT one.
const std::pair<const char *, const char *> kV7HeaderColumns[] = {
    {"ROK", "SMALLINT"},
    {"MIESIAC", "SMALLINT"},
    {"IMIEPIERWSZE", "VARCHAR(30) CHARACTER SET UTF8"},
    {"NAZWISKO", "VARCHAR(81) CHARACTER SET UTF8"},
    {"DATAURODZENIA", "VARCHAR(10) CHARACTER SET UTF8"},
    {"TELEFON", "VARCHAR(16) CHARACTER SET UTF8"},
    {"OSOBAFIZYCZNA", "SMALLINT"},
    {"EWIDENCJA", "SMALLINT"},
};
// A JPK_V7 e-mail address takes 255 characters.
constexpr int kEmailWidth = 255;
} // namespace

// The registers and declarations of JPK_V7 documents (v7.sql), the header
// columns they need, and the keys that let a register window read a row of
// any register by its number.
bool TUpgradeJPK::stepV7() {
    try {
        bool ok = true;
        // The indexes are tested along with the tables, so a script that ended between them is run
        // again; createsExisting() then passes over what is there.
        if (!allExist({"JPK_V7_SPRZEDAZWIERSZE", "JPK_V7_ZAKUPWIERSZE", "JPK_V7_DEKLARACJE"}) ||
            !indexExists(QStringLiteral("IX_JPK_V7_SPRZEDAZ_LP")) ||
            !indexExists(QStringLiteral("IX_JPK_V7_ZAKUP_LP")))
            ok = RunSqlScript(QStringLiteral("v7.sql")) &&
                 allExist({"JPK_V7_SPRZEDAZWIERSZE", "JPK_V7_ZAKUPWIERSZE", "JPK_V7_DEKLARACJE"}) &&
                 indexExists(QStringLiteral("IX_JPK_V7_SPRZEDAZ_LP")) &&
                 indexExists(QStringLiteral("IX_JPK_V7_ZAKUP_LP"));
        if (!ok)
            return false;

        // Read after stepStoredDocuments(), so EMAIL exists by now, though it may have been made
        // with 250 characters.
        const QHash<QString, ColumnType> header = columnTypes(db_, QStringLiteral("JPK_NAGLOWKI"));
        QStringList changes;
        for (const auto &[column, type] : kV7HeaderColumns)
            if (!header.contains(QLatin1String(column)))
                changes << QStringLiteral("ADD %1 %2").arg(QLatin1String(column), QLatin1String(type));
        // A width of 250 is below 255 and gives the clause; on the next run 255 does not.
        if (header.value(QStringLiteral("EMAIL")).length < kEmailWidth)
            changes
                << QStringLiteral("ALTER COLUMN EMAIL TYPE VARCHAR(%1) CHARACTER SET UTF8").arg(kEmailWidth);
        if (!changes.isEmpty())
            exec(QStringLiteral("ALTER TABLE JPK_NAGLOWKI ") + changes.join(QStringLiteral(", ")));
        // Kept apart from the header's changes because other views are concerned: the header's
        // columns call for sumy.sql, the company's for view.sql.
        bool viewsDue = false;
        if (columnTypes(db_, QStringLiteral("JPKFIRMY")).value(QStringLiteral("EMAIL")).length <
            kEmailWidth) {
            exec(QStringLiteral("ALTER TABLE JPKFIRMY ALTER COLUMN EMAIL TYPE VARCHAR(%1) CHARACTER SET UTF8")
                     .arg(kEmailWidth));
            viewsDue = true;
        }
        // The JPK_VAT registers are read by number as well.
        if (!indexExists(QStringLiteral("IX_JPK_SPRZEDAZ_LP")))
            exec(QStringLiteral(
                "CREATE INDEX IX_JPK_SPRZEDAZ_LP ON JPK_SPRZEDAZWIERSZE (ID_DOKUMENTU, LPSPRZEDAZY)"));
        // The document comes first in the index and the row's number second, so one row of one
        // document's register is found directly.
        if (!indexExists(QStringLiteral("IX_JPK_ZAKUP_LP")))
            exec(QStringLiteral("CREATE INDEX IX_JPK_ZAKUP_LP ON JPK_ZAKUPWIERSZE (ID_DOKUMENTU, LPZAKUPU)"));
        // The views show the wider columns.
        if (!changes.isEmpty())
            ok = RunSqlScript(QStringLiteral("sumy.sql"));
        // Not run when sumy.sql failed. The step then returns false, and runSteps() may try again
        // on a server.
        if (ok && viewsDue)
            ok = RunSqlScript(QStringLiteral("view.sql"));
        return ok;
    } catch (const StepError &) {
        return false;
    }
}

// ---- income authorization data ------------------------------------------------

// The person who signs a company's documents with income authorization
// data, remembered per company (never the amount); the company's deletion
// takes it along.
bool TUpgradeJPK::stepAuthIdentities() {
    try {
        // The company's ID is the primary key, so there is at most one person for each company.
        // Both keys are part of the CREATE TABLE, so unlike in step4() no separate test for the
        // foreign key is needed.
        if (!relationExists(QStringLiteral("JPK_DANE_AUTORYZUJACE")))
            exec(QStringLiteral("CREATE TABLE JPK_DANE_AUTORYZUJACE (\n"
                                "    ID_FIRMA        INTEGER NOT NULL,\n"
                                "    IDENTYFIKATOR   VARCHAR(20) CHARACTER SET UTF8,\n"
                                "    IMIE            VARCHAR(30) CHARACTER SET UTF8,\n"
                                "    NAZWISKO        VARCHAR(81) CHARACTER SET UTF8,\n"
                                "    DATA_URODZENIA  DATE,\n"
                                "    DATA_ZMIANY     TIMESTAMP,\n"
                                "    CONSTRAINT PK_JPK_DANE_AUTORYZUJACE PRIMARY KEY (ID_FIRMA),\n"
                                "    CONSTRAINT FK_JPK_DANE_AUTORYZUJACE FOREIGN KEY (ID_FIRMA) REFERENCES "
                                "JPKFIRMY (ID) ON UPDATE CASCADE ON DELETE CASCADE\n"
                                ")"));
        return true;
    } catch (const StepError &) {
        return false;
    }
}

// ---- Corrections ------------------------------------------------------------

// A correction is a document of its own that names the one it corrects; a
// corrected document deleted leaves its corrections standing. The
// documents' view then names each document's form (dokumenty.sql).
bool TUpgradeJPK::stepCorrections() {
    try {
        // The column must exist before the constraint below can name it. It stays NULL in a
        // document that corrects nothing.
        if (!columnExists(QStringLiteral("JPKDOKUMENTY"), QStringLiteral("ID_KORYGOWANEGO")))
            exec(QStringLiteral("ALTER TABLE JPKDOKUMENTY ADD ID_KORYGOWANEGO INTEGER"));
        if (count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                                 "'FK_JPKDOKUMENTY_KOREKTA'")) == 0)
            exec(QStringLiteral("ALTER TABLE JPKDOKUMENTY ADD CONSTRAINT FK_JPKDOKUMENTY_KOREKTA FOREIGN KEY "
                                "(ID_KORYGOWANEGO) REFERENCES JPKDOKUMENTY (ID) ON UPDATE CASCADE ON DELETE "
                                "SET NULL"));
        // The list also names each document as it was stored (its header's
        // taxpayer), not as the company row says since a newer document came.
        const auto viewDone = [this] {
            // Both columns are required, so a view that has only the first of them is made again.
            return columnExists(QStringLiteral("JPK_V_DOKUMENTY"), QStringLiteral("D_KORYGOWANY")) &&
                   columnExists(QStringLiteral("JPK_V_DOKUMENTY"), QStringLiteral("D_NAZWA_PODMIOTU"));
        };
        // Asked a second time after the script, because RunSqlScript() can return true although
        // the statement that makes the view failed.
        if (!viewDone())
            return RunSqlScript(QStringLiteral("dokumenty.sql")) && viewDone();
        return true;
    } catch (const StepError &) {
        return false;
    }
}
