#include "merge_ui/PreviewPane.h"

#include "documents/XmlTransormer.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "jpkxml/XmlDocument.h"
#include "merge/FormPreview.h"
#include "merge/JpkExtract.h"
#include "merge_ui/MergePictures.h"
#include "shell/BackgroundTask.h"
#include "store/StyleBlock.h"
#include "uikit/Look.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <malloc.h>
#include <memory>

TPreviewPane::TPreviewPane(QWidget *owner, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PanelParser"));
    stack_ = new QStackedLayout(this);
    imageParser_ = new QLabel(this);
    imageParser_->setObjectName(QStringLiteral("ImageParser"));
    imageParser_->setAlignment(Qt::AlignCenter);
    imageParser_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // the picture follows the panel
    stack_->addWidget(imageParser_);

    nodes_ = new QWidget(this);
    nodes_->setObjectName(QStringLiteral("Nodes"));
    auto *nl = new QVBoxLayout(nodes_);
    nl->setContentsMargins(4, 4, 4, 4);
    nl->setSpacing(4);
    nazwaPliku_ = new QLabel(nodes_);
    nazwaPliku_->setObjectName(QStringLiteral("NazwaPliku"));
    nazwaPliku_->setTextFormat(Qt::PlainText);
    nazwaPliku_->setWordWrap(true);
    QFont nf(QStringLiteral("Tahoma"));
    nf.setPixelSize(11);
    nf.setBold(true);
    nazwaPliku_->setFont(nf);
    nl->addWidget(nazwaPliku_);
    wybor_ = new QWidget(nodes_);
    wybor_->setObjectName(QStringLiteral("wybor"));
    auto *wl = new QHBoxLayout(wybor_);
    wl->setContentsMargins(0, 0, 0, 0);
    naglowek_ = new QRadioButton(QStringLiteral("Nagłówek"), wybor_);
    naglowek_->setObjectName(QStringLiteral("naglowek"));
    naglowek_->setChecked(true);
    sumy_ = new QRadioButton(QStringLiteral("Sumy"), wybor_);
    sumy_->setObjectName(QStringLiteral("Sumy"));
    vat7_ = new QRadioButton(QStringLiteral("VAT-7"), wybor_);
    vat7_->setObjectName(QStringLiteral("vat7"));
    for (QRadioButton *r : {naglowek_, sumy_, vat7_}) {
        wl->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TPreviewPane::choiceClicked);
    }
    wl->addStretch(1);
    nl->addWidget(wybor_);
    auto *web = new QWidget(nodes_);
    web->setObjectName(QStringLiteral("web"));
    auto *webl = new QVBoxLayout(web);
    webl->setContentsMargins(0, 0, 0, 0);
    viewer_ = new THTMLViewerIECh(owner, web);
    webl->addWidget(viewer_);
    nl->addWidget(web, 1);
    stack_->addWidget(nodes_);
    stack_->setCurrentWidget(imageParser_);

    Look::fill(this, Look::Light, true);
    Look::fill(nodes_, Look::Light, true);
}

void TPreviewPane::showFile(const QString &path, TBackgroundTask *task, std::function<void()> done) {
    nazwaPliku_->setText(path);
    QStringList sheets;
    TJpkExtract::What what = TJpkExtract::What::Header;
    if (sumy_->isChecked()) {
        sheets << sPathXSL + QStringLiteral("jpk-sum-control.xsl");
        what = TJpkExtract::What::Controls;
    } else if (vat7_->isChecked()) {
        sheets << sPathXSL + QStringLiteral("vat7-head.xsl") << sPathXSL + QStringLiteral("vat7-sale.xsl")
               << sPathXSL + QStringLiteral("vat7-purchase.xsl");
        what = TJpkExtract::What::Totals;
    } else {
        sheets << sPathXSL + QStringLiteral("jpk-head.xsl");
    }
    stack_->setCurrentWidget(nodes_);
    viewer_->WebBrowser1()->clear(); // the page of another file would mislead meanwhile
    auto html = std::make_shared<QString>();
    const TFormPreview::Part part = sumy_->isChecked()   ? TFormPreview::Part::Sums
                                    : vat7_->isChecked() ? TFormPreview::Part::Declaration
                                                         : TFormPreview::Part::Header;
    task->start(
        [task, html, path, sheets, what, part, xsl = sPathXSL] {
            // Hands memory freed by a large file back to the system.
            malloc_trim(0);
            const QString text = QStringLiteral("Tworzenie podglądu: ") + QFileInfo(path).fileName();
            task->report(text, 0, 0);
            if (TFormPreview::formOf(path)) {
                // A file with a declaration: its page is made from its description.
                QFile style(xsl + QStringLiteral("common-style.xsl"));
                const QString css = style.open(QIODevice::ReadOnly)
                                        ? ExtractStyleBlock(QString::fromUtf8(style.readAll()))
                                        : QString();
                QString error;
                *html = TFormPreview::html(path, part, css, &error,
                                           [&](qint64 d, qint64 t) { task->report(text, d, t); });
                if (html->isEmpty())
                    *html = TXmlTransormer(xsl).ErrorPage(QStringLiteral("Niepoprawny Plik JPK"));
                return;
            }
            TXmlDocument doc;
            QString error;
            TXmlTransormer transformer(xsl);
            if (!TJpkExtract::build(path, doc, what, nullptr, &error,
                                    [&](qint64 d, qint64 t) { task->report(text, d, t); }))
                *html = transformer.ErrorPage(QStringLiteral("Niepoprawny Plik JPK"));
            else
                *html = sheets.size() == 1 ? transformer.TransformXMLToHTML(doc, sheets.first())
                                           : transformer.TransformXMLToHTML(doc, sheets);
            doc = TXmlDocument();
            malloc_trim(0);
        },
        [this, task, html, done = std::move(done)] {
            if (!task->wasCancelled())
                viewer_->ViewHTML(
                    task->error().isEmpty() ? *html : TXmlTransormer(sPathXSL).ErrorPage(task->error()));
            done();
        });
}

void TPreviewPane::hideFile() {
    stack_->setCurrentWidget(imageParser_);
}

bool TPreviewPane::isShowingFile() const {
    return stack_->currentWidget() == nodes_;
}

void TPreviewPane::setChoiceEnabled(bool enabled) {
    wybor_->setEnabled(enabled);
}

void TPreviewPane::Print() {
    viewer_->Print();
}

void TPreviewPane::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    imageParser_->setPixmap(MergePictures::parserBackground(width(), height()));
}
