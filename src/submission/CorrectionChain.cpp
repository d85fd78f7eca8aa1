/*
 * Finds a document's whole correction chain by climbing ID_KORYGOWANEGO to the root, then
 * collecting every descendant, and finally reading each one's name.
 */
#include "submission/CorrectionChain.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {
QList<int> ids(const QSqlDatabase &db, const QString &sql, int id) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    q.addBindValue(id);
    QList<int> out;
    if (q.exec())
        while (q.next())
            if (!q.value(0).isNull())
                out << q.value(0).toInt();
    return out;
}
} // namespace

QList<TCorrectionChain::Link> TCorrectionChain::of(const QSqlDatabase &db, int id) {
    // Up to the first document (a loop, which the program never makes, ends the walk).
    int root = id;
    QSet<int> seen{id};
    for (;;) {
        const QList<int> up =
            ids(db, QStringLiteral("SELECT ID_KORYGOWANEGO FROM JPKDOKUMENTY WHERE ID = ?"), root);
        // Empty means no parent, no such row or a failed query; each makes the current document
        // the root.
        if (up.isEmpty() || seen.contains(up.first()))
            break;
        root = up.first();
        seen.insert(root);
    }
    QList<int> chain{root};
    seen = {root};
    // The list grows while it is walked, so corrections of corrections are reached too; an index
    // stays valid where iterators would not.
    for (int i = 0; i < chain.size(); ++i)
        for (const int next :
             ids(db, QStringLiteral("SELECT ID FROM JPKDOKUMENTY WHERE ID_KORYGOWANEGO = ? ORDER BY ID"),
                 chain[i]))
            if (!seen.contains(next)) {
                seen.insert(next);
                chain << next;
            }
    // The root stays in front; the rest go by number, so 5, 9, 7 becomes 5, 7, 9.
    std::sort(chain.begin() + 1, chain.end());

    QList<Link> links;
    for (const int d : chain) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT D_NAZWA, D_KORYGOWANY FROM JPK_V_DOKUMENTY WHERE D_ID = ?"));
        q.addBindValue(d);
        Link l;
        l.id = d;
        if (q.exec() && q.next()) {
            l.name = q.value(0).toString().trimmed();
            // The root gets 0 even if a loop gave it a parent.
            l.corrects = d == root ? 0 : q.value(1).toInt();
        }
        links << l;
    }
    return links;
}
