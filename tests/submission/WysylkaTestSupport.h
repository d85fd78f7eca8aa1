#pragma once

#include "SubmissionTestSupport.h"

#include "common/DbHelpers.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "submission_ui/frmWysylka.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ScriptedDialogs.h"
#include "widgets/VantelDBGrid.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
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

namespace wystest {

inline QString logText(const TfrmWysylka &view) {
    return view.messageBox()->lines().join('\n');
}

// Waits for the work of the view's thread to end (the event loop runs
// meanwhile, so its queued reports arrive).
inline bool waitForJob(TfrmWysylka &view, int ms = 120000) {
    if (!view.isBusy())
        return true;
    QSignalSpy done(&view, &TfrmWysylka::jobFinished);
    return done.wait(ms);
}

// Keys of the rows the list shows, in order.
inline QList<int> shownIds(const TfrmWysylka &view) {
    QList<int> ids;
    const TVantelDBGrid *g = view.dbgDokumenty();
    const int column = g->IndexOfColumn("D_ID");
    for (int r = 0; r < g->model()->rowCount(); ++r)
        ids << g->SourceModel()->data(g->SourceIndex(g->model()->index(r, column)), Qt::EditRole).toInt();
    return ids;
}

using testdb::scalar;

// A document as the send view sees it in the database.
struct DocState {
    QString reference;
    bool sent = false;
    int test = -1;
    int marked = -1;
    bool operator==(const DocState &o) const {
        return reference == o.reference && sent == o.sent && test == o.test && marked == o.marked;
    }
};
inline DocState docState(const QSqlDatabase &db, int id) {
    QSqlQuery q(db);
    q.prepare("SELECT REF_WYSYLKI, DATA_WYSYLKI, CZY_TESTOWA, CZY_ZAZNACZONO FROM JPKDOKUMENTY WHERE ID = ?");
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {};
    return {q.value(0).toString().trimmed(), q.value(1).toDateTime().isValid(),
            q.value(2).isNull() ? -1 : q.value(2).toInt(), q.value(3).toInt()};
}

// Stores a fixture (or a merge of two) through the command line; returns
// the new document's key.
inline int storeFixture(const TestHome &home, const QStringList &fixtures) {
    QTemporaryDir dir;
    QString out, err;
    QString file = dir.filePath("doc.xml");
    if (fixtures.size() == 1) {
        EXPECT_TRUE(QFile::copy(TestHome::fixturesDir() + fixtures.first(), file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        QStringList args{"merge", "-o", file};
        for (const QString &f : fixtures)
            args << TestHome::fixturesDir() + f;
        EXPECT_EQ(home.runCli(args, &out, &err), 0) << out.toStdString() << err.toStdString();
    }
    EXPECT_EQ(home.runCli({"store", file}, &out, &err), 0) << out.toStdString() << err.toStdString();
    return out.trimmed().split('\n').last().trimmed().toInt();
}

} // namespace wystest
