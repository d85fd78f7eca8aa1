/*
 * Shows a report in a maximised window with an outline, zoom buttons and a status bar, and prints
 * it or saves it as PDF from there. setReport stores the copy that painting, printing and export
 * all read. The preview widget requests its pages through a signal, and another signal from it
 * refreshes the page and zoom texts. The outline and the preview are linked by page numbers kept
 * in the tree items.
 */
#include "printing_ui/frmDrukPodglad.h"

#include "printing/PdfExport.h"
#include "printing/ReportPainter.h"
#include "printing_ui/ReportPrinter.h"

#include "shell/PathInit.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/ShellButton.h"
#include "widgets/VantelButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Width in pixels the outline starts with; the user can drag the divider afterwards.
constexpr int kOutlineWidth = 212;

// The width follows the caption, with 80 as the minimum: a text 40 pixels wide gives 80, one of
// 100 gives 124. The button joins the bar at once, so the order of calls is the order on screen.
TVantelButton *barButton(QWidget *parent, QHBoxLayout *bar, const QString &caption, const QString &name) {
    TVantelButton *b = makeShellButton(parent, caption);
    b->setObjectName(name);
    b->setFixedWidth(qMax(80, b->fontMetrics().horizontalAdvance(caption) + 24));
    bar->addWidget(b);
    return b;
}

// Only names the folder, with a closing slash; PDFClick creates it when it is needed.
QString programPdfFolder() {
    const QString exe = TPathInit::instance() ? TPathInit::instance()->dataFolder()
                                              : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return exe + QStringLiteral("PDF/");
}

// The print settings' file, where the folder of the last PDF is kept.
QString pdfSettingsFile() {
    // This is the file the options window writes too. The preview keeps its key under a group name
    // of its own, so the two do not overwrite each other.
    const QString dir = TPathInit::instance() ? TPathInit::instance()->dataFolder()
                                              : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return dir + QStringLiteral("ust_druku.ini");
}

// Overrides the cursor while an export runs.
struct WaitCursor {
    // Qt stacks override cursors, so each one set needs exactly one restore. Tying the pair to a
    // scope keeps it balanced however the scope is left.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// printer_ is created in the initialiser list because the preview widget is constructed with it
// further down. The widget uses the printer without owning it.
TfrmDrukPodglad::TfrmDrukPodglad(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::FramelessWindowHint),
      printer_(new QPrinter(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("frmDrukPodglad"));
    setWindowTitle(QStringLiteral("Podgląd wydruku"));
    setModal(true);
    setWindowState(Qt::WindowMaximized);
    Look::fill(this, Qt::white);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlGora"));
    Look::fill(top, Look::DarkGreen);
    top->setFixedHeight(37);
    auto *bar = new QHBoxLayout(top);
    bar->setContentsMargins(6, 6, 6, 6);
    bar->setSpacing(6);
    btnCalaStrona_ = barButton(top, bar, QStringLiteral("Cała strona"), QStringLiteral("btnCalaStrona"));
    btn100_ = barButton(top, bar, QStringLiteral("100%"), QStringLiteral("btn100"));
    btnSzerokosc_ = barButton(top, bar, QStringLiteral("Szerokości strony"), QStringLiteral("btnSzerokosc"));
    btnPlus_ = barButton(top, bar, QStringLiteral("+ 10 %"), QStringLiteral("btnPlus"));
    btnMinus_ = barButton(top, bar, QStringLiteral("- 10 %"), QStringLiteral("btnMinus"));
    bar->addSpacing(18);
    btnWydruk_ = barButton(top, bar, QStringLiteral("Wydruk"), QStringLiteral("btnWydruk"));
    btnPDF_ = barButton(top, bar, QStringLiteral("PDF"), QStringLiteral("btnPDF"));
    bar->addStretch(1);
    btnZamknij_ = barButton(top, bar, QStringLiteral("Zamknij"), QStringLiteral("btnZamknij"));
    btnZamknij_->setCancel(true);
    btnZamknij_->setModalResult(mrCancel);
    layout->addWidget(top);

    auto *split = new QSplitter(Qt::Horizontal, this);
    // Keeps the user from dragging either side shut; the outline also has a minimum width.
    split->setChildrenCollapsible(false);
    split->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }"));
    split->setHandleWidth(3);
    outline_ = new QTreeWidget(split);
    outline_->setObjectName(QStringLiteral("Outline"));
    outline_->header()->hide();
    outline_->setMinimumWidth(60);
    preview_ = new QPrintPreviewWidget(printer_.get(), split);
    preview_->setObjectName(QStringLiteral("frxPreview1"));
    split->addWidget(outline_);
    split->addWidget(preview_);
    // Extra width goes to the preview, so the outline keeps its size when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({kOutlineWidth, 800});
    layout->addWidget(split, 1);

    auto *statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setFixedHeight(22);
    Look::fill(statusBar, Look::Light);
    auto *sl = new QHBoxLayout(statusBar);
    sl->setContentsMargins(2, 1, 2, 1);
    sl->setSpacing(2);
    // The first label takes the page text and the second the zoom.
    const int widths[3] = {100, 80, 50};
    for (int i = 0; i < 3; ++i) {
        status_[i] = new QLabel(statusBar);
        status_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        status_[i]->setFrameShape(QFrame::Panel);
        status_[i]->setFrameShadow(QFrame::Sunken);
        status_[i]->setFixedWidth(widths[i]);
        sl->addWidget(status_[i]);
    }
    sl->addStretch(1);
    layout->addWidget(statusBar);

    // Reads report_ at the time of painting, so after a new report a repaint is all that is
    // needed, not a new connection.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { TReportPainter::paint(report_, printer); });
    // Covers changes made inside the preview itself, which do not pass through the buttons here.
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, [this] {
        UpdatePageText();
        UpdateZoomText();
    });
    connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const int page = item->data(0, Qt::UserRole).toInt();
        // Page numbers start at 1. Items without a number read as 0 and are ignored.
        if (page > 0) {
            preview_->setCurrentPage(page);
            UpdatePageText();
        }
    });
    connect(btnCalaStrona_, &TVantelButton::OnClick, this, &TfrmDrukPodglad::CalaStronaClick);
    connect(btn100_, &TVantelButton::OnClick, this, &TfrmDrukPodglad::Zoom100Click);
    connect(btnSzerokosc_, &TVantelButton::OnClick, this, &TfrmDrukPodglad::SzerokoscClick);
    connect(btnPlus_, &TVantelButton::OnClick, this, &TfrmDrukPodglad::PlusClick);
    connect(btnMinus_, &TVantelButton::OnClick, this, &TfrmDrukPodglad::MinusClick);
    connect(btnWydruk_, &TVantelButton::OnClick, this, &TfrmDrukPodglad::WydrukClick);
    connect(btnPDF_, &TVantelButton::OnClick, this, &TfrmDrukPodglad::PDFClick);
}

// Members are destroyed before the base class deletes child widgets, so without the explicit
// delete the printer would go while the preview still pointed to it. A deleted child leaves its
// parent's list, so it is not deleted twice.
TfrmDrukPodglad::~TfrmDrukPodglad() {
    // The preview paints through printer_: it goes first.
    delete preview_;
}

// The repaint comes before the page text, which takes its page count from the preview.
void TfrmDrukPodglad::setReport(const TReport &report) {
    report_ = report;
    FillOutline();
    preview_->updatePreview();
    UpdatePageText();
}

void TfrmDrukPodglad::FillOutline() {
    outline_->clear();
    // A report without an outline gets a single entry that covers all its pages.
    QList<TReportOutlineItem> items = report_.outline;
    if (items.isEmpty())
        items << TReportOutlineItem{report_.name, 1, int(report_.pages.size())};
    for (const TReportOutlineItem &it : items) {
        auto *root = new QTreeWidgetItem(outline_, {it.title});
        // A title leads to its first page. For an entry with firstPage 4 and pageCount 2, the
        // title and "Strona 1" both go to page 4 and "Strona 2" to page 5: captions restart with
        // each entry, targets count through the whole report.
        root->setData(0, Qt::UserRole, it.firstPage);
        for (int i = 0; i < it.pageCount; ++i) {
            auto *page = new QTreeWidgetItem(root, {QStringLiteral("Strona %1").arg(i + 1)});
            page->setData(0, Qt::UserRole, it.firstPage + i);
        }
    }
    outline_->expandAll();
}

void TfrmDrukPodglad::showEvent(QShowEvent *event) {
    // Maximised also where no window manager does it.
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());
    QDialog::showEvent(event);
    // Every show starts again with the whole of page 1 in view, once the window has its full size.
    CalaStronaClick();
    preview_->setCurrentPage(1);
    UpdatePageText();
}

// Whole percentages are shown without decimals, so 1.0 gives "100 %"; others get two decimals in
// the user's number format, without a thousands separator. The test is exact, so 1.1, which
// becomes 110.00000000000001, is shown with decimals.
QString TfrmDrukPodglad::ZoomText(double zoom) {
    const double percent = zoom * 100;
    if (percent == std::floor(percent))
        return QString::number(qint64(percent)) + QStringLiteral(" %");
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(percent, 'f', 2) + QStringLiteral(" %");
}

void TfrmDrukPodglad::UpdatePageText() {
    // Both numbers come from the preview widget, so they tell what was painted and not what
    // report_ holds.
    status_[0]->setText(
        QStringLiteral("Strona %1 z %2").arg(preview_->currentPage()).arg(preview_->pageCount()));
}

void TfrmDrukPodglad::UpdateZoomText() {
    status_[1]->setText(ZoomText(preview_->zoomFactor()));
}

void TfrmDrukPodglad::CalaStronaClick() {
    // In the fitting modes the preview works out the factor itself, which is why the text is read
    // back afterwards.
    preview_->setZoomMode(QPrintPreviewWidget::FitInView);
    UpdateZoomText();
}

void TfrmDrukPodglad::SzerokoscClick() {
    preview_->setZoomMode(QPrintPreviewWidget::FitToWidth);
    UpdateZoomText();
}

void TfrmDrukPodglad::Zoom100Click() {
    // Setting a factor also ends a fitting mode, so the zoom no longer follows the window size.
    preview_->setZoomFactor(1.0);
    UpdateZoomText();
}

void TfrmDrukPodglad::PlusClick() {
    // Adds ten percentage points, not a tenth of the present zoom: 0.45 becomes 0.55.
    preview_->setZoomFactor(preview_->zoomFactor() + 0.1);
    UpdateZoomText();
}

void TfrmDrukPodglad::MinusClick() {
    // Never down to nothing: the page would vanish.
    preview_->setZoomFactor(qMax(0.1, preview_->zoomFactor() - 0.1));
    UpdateZoomText();
}

void TfrmDrukPodglad::WydrukClick() {
    const int count = int(report_.pages.size());
    // Without pages there is no range from 1 to count to offer.
    if (count == 0)
        return;
    // A separate printer, so what is chosen in the dialog does not alter the one the preview
    // paints through.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report_.name);
    if (!TDialogs::current().printRange(this, &printer, 1, count))
        return;
    // Cleared so that a range from an earlier printing is not used again. The list stays empty
    // when the whole report is wanted.
    pageNumbers_.clear();
    if (printer.printRange() == QPrinter::PageRange) {
        // Both ends are brought into the report, and the end never lies before the start. With 5
        // pages, 3 to 9 becomes 3 to 5, and 4 to 2 becomes page 4 alone.
        const int from = qBound(1, printer.fromPage(), count);
        const int to = qBound(from, printer.toPage(), count);
        if (from > 1 || to < count)
            pageNumbers_ = pageList(from, to);
    }
    if (!TReportPrinter::print(report_, &printer, pagesOfList(pageNumbers_, count)))
        GetMessage(QStringLiteral("Nie udało się wydrukować raportu."), this);
}

// Proposes a folder and name, exports, remembers the folder and opens the result. Cancelling or a
// failed export ends it early and leaves the remembered folder as it was.
void TfrmDrukPodglad::PDFClick() {
    const QString name = TPdfExport::safeFileName(report_.name) + QStringLiteral(".pdf");
    // Where and under what name: the folder used last, else "PDF" beside
    // the program (made when it can be), else the user's documents.
    QSettings settings(pdfSettingsFile(), QSettings::IniFormat);
    QString folder = settings.value(QStringLiteral("frmDrukPodglad/FolderPDF")).toString();
    // The remembered folder may have been removed since, so it is checked before it is offered.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = programPdfFolder();
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    QString target =
        TDialogs::current().saveFile(this, QStringLiteral("Zapisz wydruk jako plik PDF"),
                                     QDir(folder).filePath(name), QStringLiteral("Pliki PDF (*.pdf)"));
    if (target.isEmpty())
        return;
    // A name typed without the ending gets it: "raport" becomes "raport.pdf", while "raport.PDF"
    // is left alone.
    if (!target.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        target += QStringLiteral(".pdf");
    TPdfExport exporter;
    QString error;
    bool written = false;
    {
        // The inner block ends before any message appears, so the normal cursor is back when the
        // user has to answer.
        WaitCursor wait;
        written = exporter.exportToFile(report_, target, &error);
    }
    if (!written) {
        GetMessage(error, this);
        return;
    }
    settings.setValue(QStringLiteral("frmDrukPodglad/FolderPDF"), QFileInfo(target).absolutePath());
    lastPdf_ = target;
    // Failing to open the file does not undo the export: the PDF stays, and the message tells
    // where it is.
    if (!TDialogs::current().openDocument(this, lastPdf_))
        GetMessage(QStringLiteral("Plik PDF zapisano:\n%1\n\nNie udało się go otworzyć: brak programu do "
                                  "przeglądania plików PDF.")
                       .arg(QDir::toNativeSeparators(lastPdf_)),
                   this);
}
