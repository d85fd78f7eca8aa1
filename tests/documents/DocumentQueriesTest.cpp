// The queries over stored documents that the list windows and the command
// line share, and a store through a connection of a worker thread's own.

#include "DocumentsTestSupport.h"

#include "documents/AddDoc.h"
#include "documents/DocumentQueries.h"
#include "shell/PathInit.h"
#include "store/ThreadConnection.h"
#include "store/dmJPK.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

using namespace doctest;

class DocumentQueries : public StoreTest {};

TEST_F(DocumentQueries, RowsListAndFragmentsOfAStoredDocument) {
    // Stored on another thread, through a connection made there.
    const QString file = copy("v3-a.xml");
    int id = 0;
    QString error;
    const QString source = db().connectionName();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        TThreadConnection connection(source);
        try {
            id = TAddDoc(connection.database(), paths_->sPathXSD, paths_->sPathXSL).AddDocsToDB(file);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(60000));
    ASSERT_GT(id, 0) << error.toStdString();

    TDocumentQueries queries(db());
    QList<TDocumentEntry> documents;
    ASSERT_TRUE(queries.documents(documents)) << queries.lastError().toStdString();
    ASSERT_FALSE(documents.isEmpty());
    EXPECT_EQ(documents.last().id, id);
    EXPECT_EQ(documents.last().nip, QStringLiteral("5261040828"));
    EXPECT_EQ(documents.last().from, QDate(2018, 1, 1));
    EXPECT_TRUE(documents.last().sent.isNull());
    EXPECT_EQ(queries.exists(id), std::optional<bool>(true));
    EXPECT_EQ(queries.exists(424242), std::optional<bool>(false));

    // Every column in table order, the amounts exact, in Lp order.
    EXPECT_EQ(queries.rowCount(QStringLiteral("JPK_SPRZEDAZWIERSZE"), id), 2);
    QSqlQuery rows;
    ASSERT_TRUE(queries.rows(QStringLiteral("JPK_SPRZEDAZWIERSZE"), QStringLiteral("LPSPRZEDAZY"), id, rows))
        << queries.lastError().toStdString();
    QStringList amounts;
    QList<int> lps;
    while (rows.next()) {
        lps << rows.value(QStringLiteral("LPSPRZEDAZY")).toInt();
        amounts << rows.value(QStringLiteral("K_15")).toString();
    }
    EXPECT_EQ(lps, (QList<int>{1, 2}));
    EXPECT_TRUE(amounts.contains(QStringLiteral("987654321.99"))) << amounts.join(' ').toStdString();

    // Names that are not the database's own go nowhere near the SQL.
    QSqlQuery none;
    EXPECT_FALSE(queries.rows(QStringLiteral("JPK_SPRZEDAZWIERSZE; DROP TABLE JPKFIRMY"),
                              QStringLiteral("LPSPRZEDAZY"), id, none));
    EXPECT_FALSE(queries.rows(QStringLiteral("JPK_SPRZEDAZWIERSZE"), QStringLiteral("1; --"), id, none));
    EXPECT_EQ(queries.rowCount(QStringLiteral("NIE_MA_TAKIEJ"), id), -1);

    const std::optional<QString> head = queries.fragment(TDocumentQueries::Fragment::Head, id);
    ASSERT_TRUE(head.has_value());
    EXPECT_TRUE(head->contains(QStringLiteral("5261040828")));
    EXPECT_EQ(queries.fragment(TDocumentQueries::Fragment::Vat7, 424242), std::optional<QString>(QString()));
    EXPECT_TRUE(queries.style().startsWith(QStringLiteral("<style")));
}
