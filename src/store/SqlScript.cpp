/*
 * Cuts a Firebird script into statements and runs them in turn on one connection, within
 * transactions it begins and commits itself. runFile() reads the text, runText() splits it and
 * resets the results, and execute() deals with each statement. A failed statement does not make
 * the run return false, so a caller has to read failures() as well.
 */
#include "store/SqlScript.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

TSqlScript::TSqlScript(QSqlDatabase db) : db_(std::move(db)) {}

QStringList TSqlScript::split(const QString &script) {
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    const int n = script.size();
    int i = 0;

    // Ends the statement gathered so far. Empty ones are dropped, so repeated terminators do no
    // harm.
    auto flush = [&]() {
        const QString stmt = current.trimmed();
        current.clear();
        if (stmt.isEmpty())
            return;
        // SET TERM is an instruction to the splitter, not a statement.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(stmt);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << stmt;
    };

    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int end = script.indexOf(QStringLiteral("*/"), i + 2);
            // A comment that is never closed takes the rest of the script with it.
            i = end < 0 ? n : end + 2;
            // The blank keeps the words on both sides of the comment apart.
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text up to the closing quote; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Copied whole, so a terminator or two hyphens inside quotes have no effect. Without a
            // closing quote, mid() stops at the end of the script.
            current += script.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // The terminator may be several characters long. For SET TERM ^ ; the text before the
        // semicolon is SET TERM ^, so flush() makes ^ the terminator, and semicolons inside a
        // trigger body stay in it until SET TERM ; ^ restores them.
        if (script.mid(i, term.size()) == term) {
            i += term.size(); // before flush: SET TERM changes the terminator
            flush();
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement needs no terminator.
    flush();
    return out;
}

bool TSqlScript::runFile(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        failures_ = QStringList{fileName + QStringLiteral(": ") + f.errorString()};
        return false;
    }
    return runText(QString::fromUtf8(f.readAll()));
}

bool TSqlScript::runText(const QString &script) {
    failures_.clear();
    executed_ = 0;
    if (!db_.transaction() && !db_.isOpen())
        return false;
    for (const QString &stmt : split(script))
        execute(stmt);
    const bool ok = db_.commit();
    if (!ok)
        failures_ << QStringLiteral("COMMIT: ") + db_.lastError().text();
    return ok;
}

bool TSqlScript::execute(const QString &statement) {
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression isqlSet(QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ddl(QStringLiteral("^(CREATE|ALTER|DROP|RECREATE|DECLARE|COMMENT)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression drop(QStringLiteral("^DROP\\b"),
                                         QRegularExpression::CaseInsensitiveOption);

    if (commit.match(statement).hasMatch()) {
        db_.commit();
        // A new transaction begins at once, so the statements that follow are again held until the
        // next commit.
        db_.transaction();
        return true;
    }
    if (isqlSet.match(statement).hasMatch())
        return true;
    // Statements passed over do not count in executed_.
    if (skip_ && skip_(statement))
        return true;

    ++executed_;
    QSqlQuery q(db_);
    const bool ok = q.exec(statement);
    if (!ok) {
        if (!drop.match(statement).hasMatch())
            failures_ << statement.left(80).simplified() + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    if (ddl.match(statement).hasMatch()) {
        // Firebird applies DDL at commit; later statements need the object.
        q.finish();
        if (!db_.commit()) {
            failures_ << statement.left(80).simplified() + QStringLiteral(": ") + db_.lastError().text();
            // A refused commit leaves the transaction open with the bad change in it. Rolling back
            // and beginning again lets the next statement start without it.
            db_.rollback();
            db_.transaction();
            return false;
        }
        db_.transaction();
    }
    return true;
}
