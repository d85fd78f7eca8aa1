#include "merge_ui/ShowDocList.h"

#include "documents/XmlTransormer.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "jpkxml/XmlDocument.h"
#include "merge/JpkExtract.h"
#include "merge/TempFileName.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/MessageDialog.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>

namespace {
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TShowDocList::TShowDocList(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ShowDocList"));
    setWindowTitle(QStringLiteral("Taliron"));
    setModal(true);
    QSize size(1000, 680);
    if (QScreen *s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.95);
    resize(size);
    Look::fill(this, Look::DarkGreen);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    namePanel_ = new TTitleStrip(QString(), true, this);
    namePanel_->setColor(Look::DarkGreen);
    namePanel_->NameChildPanel()->setColor(Look::Green);
    connect(namePanel_, &TTitleStrip::closeClicked, this, &QDialog::reject);
    layout->addWidget(namePanel_);

    messagePanel_ = new QWidget(this);
    messagePanel_->setObjectName(QStringLiteral("MessagePanel"));
    Look::fill(messagePanel_, Qt::white);
    auto *ml = new QVBoxLayout(messagePanel_);
    ml->setContentsMargins(0, 0, 0, 0);
    viewer_ = new THTMLViewerIECh(this, messagePanel_);
    ml->addWidget(viewer_);
    layout->addWidget(messagePanel_, 1);
}

TShowDocList::~TShowDocList() {
    removeHtmlFile();
}

double TShowDocList::DataSizeMB(const QString &file, double procent) {
    const QFileInfo fi(file);
    qint64 bytes = -1;
    if (fi.exists())
        bytes = fi.isReadable() ? fi.size() : 0;
    return double(bytes) / 1000000.0 * procent;
}

QString TShowDocList::TooLargeNotice(double sizeMB, int lp) {
    return QStringLiteral("Uwaga!\r\nPlik JPK jest zbyt duży do generacji podglądu\r\nRozmiar danych do "
                          "wyświetlenia : ") +
           QString::asprintf("%f", sizeMB) + QStringLiteral(" MB \r\n") +
           QStringLiteral("Liczba dokumentów do pokazania: ") + QString::asprintf("%d", lp);
}

QString TShowDocList::NoticeFor(const QString &sJoinFile, int lp, double procent) {
    if (lp == 0)
        return QStringLiteral("Brak dokumentów do wyświetlenia");
    const double size = DataSizeMB(sJoinFile, procent);
    if (std::round(size * 100.0) / 100.0 > MaxPreviewMB)
        return TooLargeNotice(size, lp);
    return QString();
}

bool TShowDocList::PokazListeDokumentow(const QString &sJoinFile, const QString &sXslFile, int lp,
                                        double procent, Source source) {
    const QString notice = NoticeFor(sJoinFile, lp, procent);
    if (!notice.isEmpty()) {
        GetMessage(notice, parentWidget());
        return false;
    }
    Page page;
    {
        WaitCursor busy;
        page = BuildPage(sJoinFile, sXslFile, source);
    }
    ShowPage(sJoinFile, page);
    return true;
}

TShowDocList::Page TShowDocList::BuildPage(const QString &sJoinFile, const QString &sXslFile, Source source,
                                           const Progress &progress) {
    Page page;
    if (sXslFile.isEmpty()) {
        QFile in(sJoinFile);
        if (in.open(QIODevice::ReadOnly))
            page.text = QString::fromUtf8(in.readAll());
        return page;
    }
    page.html = true;
    // The common style lies beside the sheet.
    TXmlTransormer transformer(QFileInfo(sXslFile).absolutePath() + QLatin1Char('/'));
    if (source == Source::WholeFile) {
        page.text = transformer.TransformXMLToHTML(sJoinFile, sXslFile);
        return page;
    }
    TXmlDocument doc;
    const auto what =
        source == Source::SaleRows ? TJpkExtract::What::SaleRows : TJpkExtract::What::PurchaseRows;
    QString error;
    page.text = TJpkExtract::build(sJoinFile, doc, what, nullptr, &error, progress)
                    ? transformer.TransformXMLToHTML(doc, sXslFile)
                    : transformer.ErrorPage(QStringLiteral("Niepoprawny Plik JPK"));
    return page;
}

void TShowDocList::ShowPage(const QString &sJoinFile, const Page &page) {
    XMLFileName = sJoinFile;
    removeHtmlFile();
    if (page.html) {
        HTMLFileName = TTempFileName::Create(QDir::tempPath(), QStringLiteral("jpk"), QStringLiteral(".htm"));
        QFile out(HTMLFileName);
        if (HTMLFileName.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // Without a work file the page is shown straight from memory.
            HTMLFileName.clear();
            viewer_->ViewHTML(page.text);
        } else {
            out.write("\xEF\xBB\xBF");
            out.write(page.text.toUtf8());
            out.close();
            viewer_->ViewHTMLFile(HTMLFileName);
        }
    } else {
        viewer_->WebBrowser1()->setPlainText(page.text);
    }
    namePanel_->NameChildPanel()->setCaption(XMLFileName);
    TDialogs::current().exec(this);
    removeHtmlFile();
}

void TShowDocList::removeHtmlFile() {
    if (!HTMLFileName.isEmpty() && QFile::exists(HTMLFileName))
        QFile::remove(HTMLFileName);
    HTMLFileName.clear();
}

void TShowDocList::showEvent(QShowEvent *event) {
    centreOn(this, parentWidget());
    QDialog::showEvent(event);
}
