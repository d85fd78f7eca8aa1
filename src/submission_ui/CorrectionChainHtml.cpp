/*
 * Builds an HTML list of a filed document and its corrections, marking the asked document in bold.
 * The chain comes from TCorrectionChain and the filing of each link from the send journal. A chain
 * that cannot be read gives an empty string, as does one with fewer than two links.
 */
#include "submission_ui/CorrectionChainHtml.h"

#include "common/Error.h"
#include "submission/CorrectionChain.h"
#include "submission/SendJournal.h"

QString TCorrectionChainHtml::of(const QSqlDatabase &db, int id) {
    QList<TCorrectionChain::Link> chain;
    try {
        chain = TCorrectionChain::of(db, id);
    } catch (const TError &) {
        return QString();
    }
    if (chain.size() < 2)
        return QString();
    QString html =
        QStringLiteral("<div style=\"font-family:Tahoma;font-size:11px;margin:8px 4px\"><b>Dokument "
                       "złożony i jego korekty</b>");
    const TSendJournal journal(db);
    for (const TCorrectionChain::Link &l : chain) {
        // A production filing is preferred; the test gateway is asked when there is none, and a
        // link with neither shows as "niewysłany".
        TSendJournal::TAttempt a = journal.latestWithReference(l.id, false);
        if (!a.found())
            a = journal.latestWithReference(l.id, true);
        const QString role = l.corrects == 0 ? QStringLiteral("złożony")
                                             : QStringLiteral("korekta dokumentu nr %1").arg(l.corrects);
        const QString filing =
            !a.found()
                ? QStringLiteral("niewysłany")
                : QStringLiteral("%1 &middot; %2%3<br><span style=\"font-family:monospace\">%4</span>")
                      .arg(a.test ? QStringLiteral("bramka testowa") : QStringLiteral("bramka produkcyjna"),
                           TSendJournal::describe(a).toHtmlEscaped(),
                           a.code ? QStringLiteral(" (kod %1)").arg(*a.code) : QString(),
                           a.reference.toHtmlEscaped());
        // The last four texts go in through one arg() call, so a "%5" inside a name is not taken
        // for a placeholder.
        html +=
            QStringLiteral("<p style=\"margin:4px 0\">%1nr %2 &middot; %3 &middot; %4%5 &middot; %6</p>")
                .arg(l.id == id ? QStringLiteral("<b>") : QString())
                .arg(l.id)
                .arg(l.name.toHtmlEscaped(), role, l.id == id ? QStringLiteral("</b>") : QString(), filing);
    }
    return html + QStringLiteral("</div>");
}
