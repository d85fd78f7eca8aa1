/*
 * Builds one HTML page about the current document and hands it to an embedded viewer. The radio
 * buttons pick the source: "Info" runs a small XML through a stylesheet and adds the journal of
 * attempts and the correction chain, while the other three wrap a stored fragment in the common
 * page style. A click only emits choiceClicked; the page changes when the owner calls
 * ShowDocumentDetails with a reader for its current row. setContentVisible switches between the
 * page and the picture behind it.
 */
#include "submission_ui/WysylkaDetails.h"

#include "submission_ui/CorrectionChainHtml.h"

#include "common/Error.h"
#include "documents/XmlTransormer.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "submission/SendJournal.h"
#include "submission/WysylkaDB.h"
#include "uikit/Look.h"
#include "uikit/Placeholder.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QVBoxLayout>

TWysylkaDetails::TWysylkaDetails(QWidget *owner, const QSqlDatabase &db, const QString &sPathXSL,
                                 QWidget *parent)
    : QWidget(parent), db_(db) {
    setObjectName(QStringLiteral("PanelParser"));
    XmlTransormer = std::make_unique<TXmlTransormer>(sPathXSL);
    // Loaded once and reused for each "Info" page. The file name is appended directly, so sPathXSL
    // must already end in a path separator.
    XSLDoc = XmlTransormer->GetXSLDocument(sPathXSL + QStringLiteral("jpk-send.xsl"));

    auto *parser = new QGridLayout(this);
    parser->setContentsMargins(0, 0, 0, 0);
    auto *imageParser = new TPlaceholder(this);
    imageParser->setObjectName(QStringLiteral("ImageParser"));
    parser->addWidget(imageParser, 0, 0);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("Nodes"));
    auto *nl = new QVBoxLayout(content_);
    nl->setContentsMargins(4, 2, 4, 4);
    nl->setSpacing(2);
    auto *wybor = new QWidget(content_);
    wybor->setObjectName(QStringLiteral("wybor"));
    auto *wl = new QHBoxLayout(wybor);
    wl->setContentsMargins(0, 0, 0, 0);
    rbInfo_ = new QRadioButton(QStringLiteral("Info"), wybor);
    rbInfo_->setObjectName(QStringLiteral("rbInfo"));
    rbNaglowek_ = new QRadioButton(QStringLiteral("Nagłówek"), wybor);
    rbNaglowek_->setObjectName(QStringLiteral("rbNaglowek"));
    rbSumy_ = new QRadioButton(QStringLiteral("Sumy"), wybor);
    rbSumy_->setObjectName(QStringLiteral("rbSumy"));
    rbVat7_ = new QRadioButton(QStringLiteral("VAT-7"), wybor);
    rbVat7_->setObjectName(QStringLiteral("rbVat7"));
    // The buttons exclude one another because they share the parent wybor. setChecked does not
    // emit clicked, so choosing a button from code does not raise choiceClicked; the caller then
    // has to refresh the page itself.
    rbInfo_->setChecked(true);
    for (QRadioButton *r : {rbInfo_, rbNaglowek_, rbSumy_, rbVat7_}) {
        wl->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TWysylkaDetails::choiceClicked);
    }
    wl->addStretch(1);
    nl->addWidget(wybor);
    viewer_ = new THTMLViewerIECh(owner, content_);
    nl->addWidget(viewer_, 1);
    // The same cell as ImageParser: the content lies over the picture when shown and uncovers it
    // when hidden. It starts hidden, until setContentVisible(true).
    parser->addWidget(content_, 0, 0);
    content_->hide();
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full types.
TWysylkaDetails::~TWysylkaDetails() = default;

void TWysylkaDetails::InitColor() {
    Look::fill(this, Look::Light);
    Look::fill(content_, Look::Light);
}

void TWysylkaDetails::setContentVisible(bool visible) {
    content_->setVisible(visible);
    if (!visible)
        detailHTML_.clear();
}

// isVisible is also false while a parent is hidden, so the answer is false until the panel itself
// is on screen.
bool TWysylkaDetails::isShowingPage() const {
    return viewer_->isVisible() && content_->isVisible();
}

QString TWysylkaDetails::WrapHtml(const QString &fragment) {
    return TXmlTransormer::WrapPage(TWysylkaDB(db_).StyleHtml(), fragment);
}

// A valid D_DATA_WYSYLKI is what makes a document count as sent. Without it isSend is "Nie" and
// both the time and isTest stay empty, whatever D_CZY_TESTOWA holds; with it, a flag of " 1 " is
// trimmed and gives "Tak", and any other value gives "Nie".
QString TWysylkaDetails::BuildSendInfoHtml(const TField &field) {
    const QDateTime when = field(QStringLiteral("D_DATA_WYSYLKI")).toDateTime();
    const bool sent = when.isValid();
    const QString test =
        sent ? (field(QStringLiteral("D_CZY_TESTOWA")).toString().trimmed() == QLatin1String("1")
                    ? QStringLiteral("Tak")
                    : QStringLiteral("Nie"))
             : QString();
    const std::pair<const char *, QString> fields[] = {
        {"isSend", sent ? QStringLiteral("Tak") : QStringLiteral("Nie")},
        {"DateAndTimeSend", sent ? when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString()},
        {"nRef", field(QStringLiteral("D_REF_WYSYLKI")).toString().trimmed()},
        {"isTest", test},
    };
    // The record is assembled by hand, as text fields, in the order of the table above; it is not
    // a row read from the database.
    QSqlRecord record;
    for (const auto &[name, value] : fields) {
        QSqlField f(QLatin1String(name), QMetaType(QMetaType::QString));
        f.setValue(value);
        record.append(f);
    }
    const int id = field(QStringLiteral("D_ID")).toInt();
    TXmlUnLoaderDBToDOM unloader(id, db_);
    return XmlTransormer->TransformXMLToHTML(unloader.GetDomSendInfo(record), XSLDoc.get());
}

void TWysylkaDetails::ShowDocumentDetails(const TField &field) {
    const int id = field(QStringLiteral("D_ID")).toInt();
    if (rbInfo_->isChecked()) {
        detailHTML_ = BuildSendInfoHtml(field);
        const QString journal = JournalHtml(id) + TCorrectionChainHtml::of(db_, id);
        // The additions must land inside the body. The search runs from the end and ignores case,
        // so the closing tag is found as </BODY> too; a page without one gets them appended.
        const qsizetype end = detailHTML_.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
        if (end >= 0)
            detailHTML_.insert(end, journal);
        else
            detailHTML_ += journal;
    } else {
        // VAT-7 is the remaining case, taken when neither of the other two is checked.
        const TWysylkaDB::TFragment kind = rbNaglowek_->isChecked() ? TWysylkaDB::fgNaglowek
                                           : rbSumy_->isChecked()   ? TWysylkaDB::fgSumy
                                                                    : TWysylkaDB::fgVat7;
        detailHTML_ = WrapHtml(TWysylkaDB(db_).FragmentHtml(kind, id));
    }
    viewer_->ViewHTML(detailHTML_);
}

// The document's attempts, the newest first: an attempt that stopped short
// of its end says so.
QString TWysylkaDetails::JournalHtml(int id) {
    // The journal is an extra to the page: when reading it raises TError the section is left out
    // and the rest still shows. No attempts also give no heading.
    QList<TSendJournal::TAttempt> attempts;
    try {
        attempts = TSendJournal(db_).history(id);
    } catch (const TError &) {
        return QString();
    }
    if (attempts.isEmpty())
        return QString();
    QString html =
        QStringLiteral("<div style=\"font-family:Tahoma;font-size:11px;margin:8px 4px\"><b>Historia "
                       "wysyłek</b>");
    for (auto it = attempts.crbegin(); it != attempts.crend(); ++it) {
        const TSendJournal::TAttempt &a = *it;
        const bool open = a.unfinished() || a.state == TSendJournal::State::Running ||
                          a.state == TSendJournal::State::AwaitingSignature;
        // Escaped before the tags are put around it below, so that the markup stays markup and the
        // text stays text.
        const QString state = TSendJournal::describe(a).toHtmlEscaped();
        // All six values go into one arg call, which replaces the markers in a single pass, so a
        // percent sign inside a value is not taken for a marker. Stage 3 reads "etap 3/5", and an
        // attempt with code 200 gets " (kod 200)" after its state.
        html +=
            QStringLiteral("<p style=\"margin:4px 0\">%1 &middot; %2 &middot; etap %3/5 &middot; %4%5<br>"
                           "<span style=\"font-family:monospace\">%6</span></p>")
                .arg(a.started.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                     a.test ? QStringLiteral("bramka testowa") : QStringLiteral("<b>bramka produkcyjna</b>"),
                     QString::number(a.stage),
                     open ? QStringLiteral("<b style=\"color:#b00000\">") + state + QStringLiteral("</b>")
                          : state,
                     a.code ? QStringLiteral(" (kod %1)").arg(*a.code) : QString(),
                     a.reference.isEmpty() ? QStringLiteral("bez numeru referencyjnego")
                                           : a.reference.toHtmlEscaped());
    }
    return html + QStringLiteral("</div>");
}
