#include "submission_ui/frmWysylka.h"

#include "common/Error.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "documents_ui/ShowPurchaseList.h"
#include "documents_ui/ShowSaleList.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/DocumentClaim.h"
#include "store/QueryModel.h"
#include "store/ThreadConnection.h"
#include "store/dmJPK.h"
#include "submission/AuthorizationData.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/Correction.h"
#include "submission/DocumentSubject.h"
#include "submission/ExportJob.h"
#include "submission/GatewaySettings.h"
#include "submission/KsefPending.h"
#include "submission/PendingSignature.h"
#include "submission/Secret.h"
#include "submission/SendBatch.h"
#include "submission/SendJournal.h"
#include "submission/SendOne.h"
#include "submission/UpoBatch.h"
#include "submission/WysylkaDB.h"
#include "submission_ui/AuthDataDialog.h"
#include "submission_ui/CorrectionDialog.h"
#include "submission_ui/DeclarationPrint.h"
#include "submission_ui/FiltrSend.h"
#include "submission_ui/GatewayNote.h"
#include "submission_ui/KsefPendingDialog.h"
#include "submission_ui/WysylkaCommands.h"
#include "submission_ui/WysylkaDetails.h"
#include "submission_ui/WysylkaList.h"
#include "submission_ui/frmShowUPO.h"
#include "uikit/BinLabel.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/NormalCursor.h"
#include "uikit/Placeholder.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ViewFrame.h"
#include "uikit/WorkProgress.h"
#include "widgets/GridDragStarter.h"
#include "widgets/VantelDBGrid.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kMsgDone = QStringLiteral("Operacja zakończona");
const QString kMsgNoRows = QStringLiteral("Brak dokumentów na liście");
const QString kMsgNoMarked = QStringLiteral("Brak zaznaczonych dokumentów");
const QString kMsgCannotDeleteOne =
    QStringLiteral("Nie można usunąć dokumentu posiadającego numer referencyjny: bramka produkcyjna przyjęła "
                   "jego wysyłkę (kod 120 lub 200)");
const QString kMsgCannotDeleteMany = QStringLiteral(
    "Nie można usunąć dokumentów posiadających numer referencyjny: bramka produkcyjna przyjęła "
    "wysyłkę co najmniej jednego z nich (kod 120 lub 200)");
const QString kMsgNoMarkedInfo = QStringLiteral("Brak zaznaczonych dokumentow");
const QString kAskDeleteOne = QStringLiteral("Usunąć wybrany dokument ?");
const QString kAskDeleteMany = QStringLiteral("Usunąć zaznaczone dokumenty ?");
const QString kMsgNoMessages = QStringLiteral("Brak komunikatów do wydruku ");
const QString kMsgNoData = QStringLiteral("Brak danych do wydruku ");
const QString kMsgExportOK = QStringLiteral("Operacja exportu danych do pliku zakończona pomyślnie");
const QString kMsgExportFailed = QStringLiteral("Operacja exportu zakończona niepowodzeniem");
const QString kDragMime = QStringLiteral("application/x-taliron-dokument");

// Designed size of the view: the panels' first sizes are shares of it.
constexpr int kDesignWidth = 1012;
constexpr int kDesignHeight = 600;

} // namespace

TfrmWysylka::TfrmWysylka(const TPathInit &paths, TdmJPK &dm, QWidget *parent)
    : QWidget(parent), paths_(paths), dm_(dm) {
    setObjectName(QStringLiteral("frmWysylka"));
    resize(kDesignWidth, kDesignHeight);
    sPathXSD = paths.sPathXSD;
    sPathJPK = paths.sPathJPK;
    sPathINI = paths.sPathINI;
    sPathXSL = paths.sPathXSL;
    sPathTMP = paths.sPathTMP;
    sPathEXE = paths.sPathEXE;
    exportFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    task_ = new TBackgroundTask(this);
    buildPanels();
    buildGrid();
    commands_ = new TWysylkaCommands(this);
    progress_ = commands_->progress();
    testowa_ = commands_->testowa();
    layout()->addWidget(commands_->bar());
    // The test choice is kept. Where sending goes, when it is not a filing
    // at the Ministry (the test gateway, another address), is said in one
    // strip at the top (submission_ui/GatewayNote.h).
    {
        const QSettings ini(sPathINI + TGatewaySettings::SettingsFileName(), QSettings::IniFormat);
        testowa_->setChecked(ini.value(QStringLiteral("Wysylka/Testowa")).toInt() == 1);
    }
    banner_ = new TGatewayNote([this] { return TGatewaySettings::load(paths_); }, testowa_, this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, banner_);
    connect(testowa_, &QCheckBox::toggled, this, &TfrmWysylka::setTestSend);
    // "Przerwij" stops a batch after the document in hand, or while it
    // waits for another send of this database.
    connect(progress_, &TWorkProgress::cancelRequested, this, [this] {
        task_->cancel();
        progress_->report(QStringLiteral("Przerywam po bieżącym dokumencie..."), 0, 0);
    });
    grid_->setPopupMenu(commands_->popup());
    InitColor();

    filtrSend_ = new TFiltrSend(this, grid_, dm_.Connection(), sPathINI);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, filtrSend_);
    connect(filtrSend_, &TFiltrSend::FilterChanged, this, [this] {
        if (grid_->model() && grid_->model()->rowCount() > 0 && !grid_->currentIndex().isValid())
            selectDocument(keptId_);
        showOrHideList();
        list_->gridResize();
    });

    frame_->setShares(150.0 / kDesignHeight, 285.0 / kDesignWidth, 70.0 / kDesignHeight);
    frame_->applyShares();
    FirstShow = true;
}

TfrmWysylka::~TfrmWysylka() {
    // A batch stops after the document in hand; a question it waits for
    // gives up.
    task_->cancel();
    task_->waitForFinished();
    if (QWidget *w = window(); w && w != this)
        w->removeEventFilter(this);
    // Saves the filter.
    delete filtrSend_;
    filtrSend_ = nullptr;
}

// ---- building -----------------------------------------------------------------

void TfrmWysylka::buildPanels() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frame_ = new TViewFrame(this, this, true, TViewFrame::Handles::Thin);
    layout->addWidget(frame_->splitter2(), 1);

    // Left: the message log above the list.
    komunikaty_ = new QWidget(frame_->splitter1());
    komunikaty_->setObjectName(QStringLiteral("Komunikaty"));
    auto *kl = new QGridLayout(komunikaty_);
    kl->setContentsMargins(0, 0, 0, 0);
    RM = new TRitchEditMessages(komunikaty_);
    RM->setObjectName(QStringLiteral("RM"));
    kl->addWidget(RM, 0, 0);

    panelLewy_ = new QWidget(frame_->splitter1());
    panelLewy_->setObjectName(QStringLiteral("PanelLewy"));
    auto *left = new QGridLayout(panelLewy_);
    left->setContentsMargins(0, 0, 0, 0);
    auto *image1 = new TPlaceholder(panelLewy_);
    image1->setObjectName(QStringLiteral("Image1"));
    left->addWidget(image1, 0, 0);
    pnlGrid_ = new QWidget(panelLewy_);
    pnlGrid_->setObjectName(QStringLiteral("pnlGrid"));
    Look::fill(pnlGrid_, QColor(160, 160, 160));
    auto *gridLayout = new QVBoxLayout(pnlGrid_);
    gridLayout->setContentsMargins(1, 1, 1, 1);
    grid_ = new TVantelDBGrid(pnlGrid_);
    grid_->setObjectName(QStringLiteral("dbgDokumenty"));
    gridLayout->addWidget(grid_);
    left->addWidget(pnlGrid_, 0, 0);
    pnlGrid_->hide();

    // Right: the details above the bin.
    details_ = new TWysylkaDetails(this, dm_.Connection(), sPathXSL, frame_->splitter3());
    connect(details_, &TWysylkaDetails::choiceClicked, this, &TfrmWysylka::allClick);
    // The pane's print of a JPK_V7 declaration is the form on A4 pages; any
    // other page prints as shown.
    details_->HTMLViewerIECh()->setPrintHandler([this](bool preview) {
        return details_->rbVat7()->isChecked() && list_->hasRows() &&
               TDeclarationPrint::showIfAny(
                   dm_.Connection(), currentDocument(),
                   preview ? TDeclarationPrint::Window::Preview : TDeclarationPrint::Window::Options, this);
    });

    panelKosz_ = new QWidget(frame_->splitter3());
    panelKosz_->setObjectName(QStringLiteral("PanelKosz"));
    auto *kosz = new QVBoxLayout(panelKosz_);
    kosz->setContentsMargins(0, 0, 0, 0);
    auto *bin = new TBinLabel(panelKosz_);
    bin->setObjectName(QStringLiteral("ImageKosz"));
    bin->setToolTip(
        QStringLiteral("Przeciągnij tu dokument, aby go usunąć, lub komunikaty, aby je wyczyścić"));
    bin->onDrop = [this](QObject *source) { ImageKoszDragDrop(source); };
    bin->accepts = [this](QObject *) { return !isBusy(); };
    imageKosz_ = bin;
    kosz->addWidget(imageKosz_);
    frame_->finish();
}

void TfrmWysylka::buildGrid() {
    list_ = new TWysylkaList(grid_, pnlGrid_, dm_.ViewJPKDokumenty(), this);
    if (QAbstractItemModel *m = grid_->model()) {
        // The list is shared: another view may re-read it.
        connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            if (const int id = currentDocument())
                keptId_ = id;
        });
        connect(m, &QAbstractItemModel::modelReset, this, [this] {
            if (!adjusting_) {
                selectDocument(keptId_);
                showOrHideList();
            }
        });
    }
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!adjusting_)
            ShowDocumentDetails();
    });
    connect(grid_, &QAbstractItemView::clicked, this, &TfrmWysylka::dbgDokumentyCellClick);
    new TGridDragStarter(grid_, kDragMime, [this] { return currentDocument(); });
}

void TfrmWysylka::InitColor() {
    Look::fill(this, Look::DarkGreen);
    commands_->InitColor();
    Look::fill(komunikaty_, QColor(247, 247, 247));
    Look::fill(panelLewy_, QColor(247, 247, 247));
    details_->InitColor();
    Look::fill(panelKosz_, Qt::white);
}

TVantelButton *TfrmWysylka::button(const QString &name) const {
    return commands_->button(name);
}

QMenu *TfrmWysylka::AllPopupMenu() const {
    return commands_->popup();
}

THTMLViewerIECh *TfrmWysylka::HTMLViewerIECh() const {
    return details_->HTMLViewerIECh();
}

QWidget *TfrmWysylka::PanelParser() const {
    return details_;
}

QRadioButton *TfrmWysylka::rbInfo() const {
    return details_->rbInfo();
}

QRadioButton *TfrmWysylka::rbNaglowek() const {
    return details_->rbNaglowek();
}

QRadioButton *TfrmWysylka::rbSumy() const {
    return details_->rbSumy();
}

QRadioButton *TfrmWysylka::rbVat7() const {
    return details_->rbVat7();
}

QString TfrmWysylka::DetailHTML() const {
    return details_->DetailHTML();
}

QAction *TfrmWysylka::menuItem(const QString &name) const {
    return findChild<QAction *>(name);
}

QString TfrmWysylka::progressText() const {
    return progress_->text();
}

bool TfrmWysylka::isBusy() const {
    return progress_->isBusy();
}

QString TfrmWysylka::closeQuestion() const {
    if (!sending_ || !isBusy())
        return QString();
    return QStringLiteral(
               "Trwa wysyłanie dokumentów (%1 z %2).\r\nZamknięcie programu zakończy wysyłkę\r\npo "
               "bieżącym dokumencie, pozostałe\r\nnie zostaną wysłane.\r\n\r\nNa pewno zakończyć "
               "działanie programu?")
        .arg(workNumber_)
        .arg(workCount_);
}

QSplitter *TfrmWysylka::Splitter1() const {
    return frame_->splitter1();
}

QSplitter *TfrmWysylka::Splitter2() const {
    return frame_->splitter2();
}

QSplitter *TfrmWysylka::Splitter3() const {
    return frame_->splitter3();
}

QWidget *TfrmWysylka::PanelPrawy() const {
    return frame_->panelPrawy();
}

double TfrmWysylka::s1Procent() const {
    return frame_->s1Procent();
}

double TfrmWysylka::s2Procent() const {
    return frame_->s2Procent();
}

double TfrmWysylka::s3Procent() const {
    return frame_->s3Procent();
}

// ---- showing ------------------------------------------------------------------

void TfrmWysylka::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // At the first show right after the start the data module read the
    // list a moment ago: it is not read again.
    const qint64 fresh = FirstShow ? kFreshListMs : 0;
    if (FirstShow) {
        FormShow();
        FirstShow = false;
    }
    refreshList(fresh);
    filtrSend_->FilterRefresh();
}

void TfrmWysylka::FormShow() {
    InitColor();
    list_->showMarkTitle();
    commands_->showExport();
    // A close of the program during work waits for its end.
    if (QWidget *w = window(); w && w != this)
        w->installEventFilter(this);
}

void TfrmWysylka::refreshList(qint64 freshMs) {
    if (TQueryModel *docs = dm_.ViewJPKDokumenty()) {
        if (const int id = currentDocument())
            keptId_ = id;
        adjusting_ = true;
        docs->refreshIfOlder(freshMs);
        adjusting_ = false;
    }
    selectDocument(keptId_);
    showOrHideList();
}

void TfrmWysylka::selectLastDocument() {
    refreshList();
    filtrSend_->FilterRefresh();
    if (const int last = list_->lastDocument(); last > 0)
        selectDocument(last);
    showOrHideList();
    focusGrid();
}

void TfrmWysylka::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (QLayout *l = layout())
        l->activate();
    frame_->applyShares();
}

bool TfrmWysylka::eventFilter(QObject *watched, QEvent *event) {
    // The program closes once the document in hand is done.
    if (event->type() == QEvent::Close && watched == window() && watched != this &&
        progress_->closeAfterWork(event, [this] {
            task_->cancel();
            progress_->report(QStringLiteral("Zamknięcie po bieżącym dokumencie..."), 0, 0);
        }))
        return true;
    return QWidget::eventFilter(watched, event);
}

// ---- rows -------------------------------------------------------------------------

int TfrmWysylka::currentDocument() const {
    return list_->currentDocument();
}

bool TfrmWysylka::selectDocument(int id) {
    if (!list_->hasRows())
        return false;
    adjusting_ = true;
    const bool found = list_->select(id);
    adjusting_ = false;
    keptId_ = currentDocument();
    ShowDocumentDetails();
    return found;
}

void TfrmWysylka::showOrHideList() {
    const bool rows = list_->hasRows();
    pnlGrid_->setVisible(rows);
    details_->setContentVisible(rows);
}

bool TfrmWysylka::listHasRows() {
    if (list_->hasRows())
        return true;
    RM->ClsWriteErr(kMsgNoRows);
    return false;
}

bool TfrmWysylka::AnySelectedSent() const {
    TSendJournal journal(dm_.Connection());
    for (int id : list_->markedDocuments())
        if (journal.hasProductionFiling(id))
            return true;
    return false;
}

void TfrmWysylka::endBatch(int remembered) {
    keptId_ = remembered;
    refreshList();
    RM->WriteMessageBox(QString(), false);
    RM->WriteMessageBox(kBlanks14 + kMsgDone, false);
    focusGrid();
}

void TfrmWysylka::focusGrid() {
    if (grid_->isVisible() && grid_->isEnabled())
        grid_->setFocus();
}

// ---- details ----------------------------------------------------------------------

void TfrmWysylka::allClick() {
    ShowDocumentDetails();
}

void TfrmWysylka::ShowDocumentDetails() {
    showOrHideList();
    const QModelIndex cur = grid_->currentIndex();
    if (!list_->hasRows() || !cur.isValid())
        return;
    details_->ShowDocumentDetails(
        [this, row = cur.row()](const QString &field) { return list_->rowValue(row, field); });
}

// ---- marks ----------------------------------------------------------------------

// The marks are the table's, not the list's: a filter that shows nothing
// (only marked documents, none marked yet) must not lock them.
void TfrmWysylka::mark(int command) {
    if (progress_->refuseWhileBusy())
        return;
    TWysylkaDB db(dm_.Connection());
    if (!db.Mark(TWysylkaDB::TMark(command)))
        RM->ClsWriteErr(db.errorText());
    refreshList();
    focusGrid();
}

void TfrmWysylka::ZaznaczAll() {
    mark(TWysylkaDB::ZaznaczAll);
}
void TfrmWysylka::ZaznaczNiewyslane() {
    mark(TWysylkaDB::ZaznaczNiewyslane);
}
void TfrmWysylka::ZaznaczWyslane() {
    mark(TWysylkaDB::ZaznaczWyslane);
}
void TfrmWysylka::OdznaczAll() {
    mark(TWysylkaDB::OdznaczAll);
}
void TfrmWysylka::OdznaczNiewyslane() {
    mark(TWysylkaDB::OdznaczNiewyslane);
}
void TfrmWysylka::OdznaczWyslane() {
    mark(TWysylkaDB::OdznaczWyslane);
}

void TfrmWysylka::dbgDokumentyCellClick(const QModelIndex &index) {
    if (!index.isValid() || grid_->FieldName(index.column()) != QLatin1String("D_CZY_ZAZNACZONO"))
        return;
    if (progress_->refuseWhileBusy())
        return;
    ToggleSelection(list_->rowValue(index.row(), QStringLiteral("D_ID")).toInt());
}

void TfrmWysylka::ToggleSelection(int id) {
    if (id <= 0)
        return;
    TWysylkaDB db(dm_.Connection());
    if (!db.ToggleMark(id))
        RM->ClsWriteErr(db.errorText());
    keptId_ = id;
    refreshList();
}

// ---- lists, printing ------------------------------------------------------------

void TfrmWysylka::PokazJakoListeDokumentowSprzedazy() {
    if (!listHasRows())
        return;
    TShowSaleList::ShowDocument(paths_, dm_, currentDocument(), this);
    focusGrid();
}

void TfrmWysylka::PokazJakoListeDokumentowZakupu() {
    if (!listHasRows())
        return;
    TShowPurchaseList::ShowDocument(paths_, dm_, currentDocument(), this);
    focusGrid();
}

void TfrmWysylka::DelMessages() {
    RM->ClearAndHideMessageWindow();
}

void TfrmWysylka::PrintMessages() {
    if (RM->RichEdit1()->toPlainText().trimmed().isEmpty()) {
        GetMessage(kMsgNoMessages, this);
        return;
    }
    RM->Print();
}

void TfrmWysylka::PrintDeclaration() {
    if (!listHasRows())
        return;
    TDeclarationPrint::show(dm_.Connection(), currentDocument(), TDeclarationPrint::Window::Options, this);
}

void TfrmWysylka::PrintHeaders() {
    if (details_->isShowingPage())
        details_->HTMLViewerIECh()->Print();
    else
        GetMessage(kMsgNoData, this);
}

// ---- deleting ---------------------------------------------------------------------

void TfrmWysylka::DeleteDoc() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    const int id = currentDocument();
    if (TSendJournal(dm_.Connection()).hasProductionFiling(id)) {
        RM->ClsWriteErr(kMsgCannotDeleteOne);
        return;
    }
    if (!GetDecision(kAskDeleteOne, this)) {
        focusGrid();
        return;
    }
    // The next row becomes current.
    const QModelIndex cur = grid_->currentIndex();
    const int count = grid_->model()->rowCount();
    const int next = cur.row() + 1 < count ? list_->rowValue(cur.row() + 1, QStringLiteral("D_ID")).toInt()
                                           : list_->rowValue(cur.row() - 1, QStringLiteral("D_ID")).toInt();
    TWysylkaDB db(dm_.Connection());
    const TWysylkaDB::TDeleteResult result = db.DeleteDocuments({id});
    if (result == TWysylkaDB::drHasSent)
        RM->ClsWriteErr(kMsgCannotDeleteOne);
    else if (result == TWysylkaDB::drFailed)
        RM->ClsWriteErr(db.errorText());
    else
        keptId_ = next;
    adjusting_ = true;
    if (TQueryModel *docs = dm_.ViewJPKDokumenty())
        docs->refresh();
    adjusting_ = false;
    selectDocument(keptId_);
    filtrSend_->FilterRefresh();
    if (!grid_->model() || grid_->model()->rowCount() == 0) {
        showOrHideList();
        if (result == TWysylkaDB::drDeleted)
            RM->ClearAndHideMessageWindow();
    } else {
        showOrHideList();
        focusGrid();
    }
}

void TfrmWysylka::DeleteSelectedDoc() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    if (AnySelectedSent()) {
        RM->ClsWriteErr(kMsgCannotDeleteMany);
        return;
    }
    const QList<int> ids = list_->markedDocuments();
    if (ids.isEmpty()) {
        GetMessage(kMsgNoMarkedInfo, this);
        return;
    }
    if (!GetDecision(kAskDeleteMany, this)) {
        focusGrid();
        return;
    }
    TWysylkaDB db(dm_.Connection());
    const TWysylkaDB::TDeleteResult result = db.DeleteDocuments(ids);
    if (result == TWysylkaDB::drHasSent)
        RM->ClsWriteErr(kMsgCannotDeleteMany);
    else if (result == TWysylkaDB::drFailed)
        RM->ClsWriteErr(db.errorText());
    refreshList();
    filtrSend_->FilterRefresh();
    if (!grid_->model() || grid_->model()->rowCount() == 0) {
        showOrHideList();
        if (result == TWysylkaDB::drDeleted)
            RM->ClearAndHideMessageWindow();
    } else {
        focusGrid();
    }
}

void TfrmWysylka::ImageKoszDragDrop(QObject *Source) {
    if (!Source)
        return;
    if (Source->inherits("TVantelDBGrid"))
        DeleteDoc();
    else if (Source->inherits("TRitchEditMessages"))
        RM->ClearAndHideMessageWindow();
}

// ---- work on the view's task --------------------------------------------------------

void TfrmWysylka::startWork(const QString &title, int count, std::function<void()> work,
                            std::function<void()> done, bool cancellable) {
    workDone_ = std::move(done);
    workTitle_ = title;
    workNumber_ = 1;
    workCount_ = count;
    progress_->begin(title, cancellable);
    progress_->report(title, 0, count);
    task_->start(std::move(work), [this] { workFinished(); });
}

TBatchEvents TfrmWysylka::batchEvents(std::function<QString(int number, int count, int id)> title) {
    TBatchEvents events;
    events.progress = [this, title = std::move(title)](int number, int count, int id) {
        workTitle_ = title(number, count, id);
        workNumber_ = number;
        workCount_ = count;
        progress_->report(workTitle_, number - 1, count);
    };
    events.stage = [this](int stage) {
        progress_->report(workTitle_ + QStringLiteral(", etap %1/5").arg(stage), workNumber_ - 1, workCount_);
    };
    events.lines = [this](const QList<TLogLine> &lines) { writeLines(lines); };
    return events;
}

void TfrmWysylka::workFinished() {
    // An error that ended the work early.
    if (!task_->error().isEmpty())
        RM->WriteMessageBoldError(kBlanks14 + Consts::MarkErr + QLatin1Char(' ') + task_->error(), false);
    progress_->end();
    sending_ = false;
    RM->RemoveLine(TWorkProgress::WorkingText); // the work is over: only its outcome stays
    const std::function<void()> done = std::move(workDone_);
    workDone_ = nullptr;
    if (done)
        done();
    emit jobFinished();
}

void TfrmWysylka::writeLines(const QList<TLogLine> &lines) {
    for (const TLogLine &l : lines) {
        switch (l.style) {
        case TLogLine::BoldOK:
            RM->WriteMessageBoldOK(l.text, false);
            break;
        case TLogLine::BoldWarning:
            RM->WriteMessageBoldWarning(l.text, false);
            break;
        case TLogLine::BoldError:
            RM->WriteMessageBoldError(l.text, false);
            break;
        case TLogLine::Plain:
            RM->WriteMessageBox(l.text, false);
            break;
        }
    }
}

// ---- sending ------------------------------------------------------------------------

QString TfrmWysylka::ProductionQuestion(const QStringList &documents) {
    return QStringLiteral(
               "Za chwilę złożysz w Ministerstwie Finansów %1 dokumentów (bramka produkcyjna): %2. "
               "To jest złożenie deklaracji. Wysłać?")
        .arg(documents.size())
        .arg(documents.join(QStringLiteral("; ")));
}

bool TfrmWysylka::MayGo(const QList<int> &ids, bool test, QStringList *whose) {
    // A filing the gateway has taken is not sent again: the batch is
    // refused whole, naming the documents and why.
    const QStringList refused = TSendBatch::Refusals(dm_.Connection(), ids, test);
    if (!refused.isEmpty()) {
        GetMessage(QStringLiteral("Tych zaznaczonych dokumentów nie można wysłać ponownie:") + Consts::CRLF +
                       refused.join(Consts::CRLF) + Consts::CRLF +
                       QStringLiteral("Odznacz je i spróbuj ponownie; niczego nie wysłano."),
                   this);
        focusGrid();
        return false;
    }
    for (int id : ids)
        *whose << QStringLiteral("nr ") + TDocumentSubject::Describe(dm_.Connection(), id);
    return true;
}

void TfrmWysylka::startBatch(const std::shared_ptr<TSendBatch> &batch, const QList<int> &ids) {
    RM->ClearAndShowMessageWindow();
    RM->WriteMessageBox(kBlanks14 + TWorkProgress::WorkingText, false);
    const int remembered = currentDocument();
    const auto title = [](int number, int count, int id) {
        return QStringLiteral("Wysyłka %1 z %2 (nr %3)").arg(number).arg(count).arg(id);
    };
    TBackgroundTask *task = task_;
    sending_ = true;
    startWork(
        title(1, int(ids.size()), ids.first()), int(ids.size()),
        [batch, task, events = batchEvents(title)] { batch->run(*task, events); },
        [this, remembered] { endBatch(remembered); }, true);
}

QString TfrmWysylka::SignatureRoot() const {
    return TPendingSignature::DefaultRoot(paths_.dataFolder(), dm_.Connection().databaseName());
}

void TfrmWysylka::WyslijDoUrzeduSelected() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    const QList<int> ids = list_->markedDocuments();
    if (ids.isEmpty()) {
        RM->ClsWriteErr(kMsgNoMarked);
        focusGrid();
        return;
    }
    const bool test = testowa_->isChecked();
    QStringList whose;
    if (!MayGo(ids, test, &whose))
        return;
    // Both questions come before anything is sent; "Nie" stops the whole
    // batch.
    if (!GetDecision(test ? TCodeAndSendDoc::ConfirmTestText() : ProductionQuestion(whose), this)) {
        RM->ClsWriteErr(QStringLiteral("Wysyłkę anulowano: niczego nie wysłano."));
        focusGrid();
        return;
    }
    auto batch = std::make_shared<TSendBatch>(dm_.Connection().connectionName(),
                                              TGatewaySettings::load(paths_), ids, test);
    batch->setSignatureFolder(SignatureRoot());
    // The certificate is chosen here, on this thread, before the batch starts.
    {
        const TNormalCursor normal;
        batch->Pipeline().ChooseCertificate();
    }
    startBatch(batch, ids);
}

void TfrmWysylka::WyslijDanymiAutoryzujacymi() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    const QList<int> ids = list_->markedDocuments();
    if (ids.isEmpty()) {
        RM->ClsWriteErr(kMsgNoMarked);
        focusGrid();
        return;
    }
    const bool test = testowa_->isChecked();
    QStringList whose;
    if (!MayGo(ids, test, &whose))
        return;
    if (const QStringList companies = TAuthorizationData::NotNaturalPersons(dm_.Connection(), ids);
        !companies.isEmpty()) {
        GetMessage(
            QStringLiteral("Tych zaznaczonych dokumentów nie można podpisać danymi autoryzującymi: "
                           "podatnik nie jest osobą fizyczną (bramka odrzuciłaby je kodem 422):") +
                Consts::CRLF + companies.join(Consts::CRLF) + Consts::CRLF +
                QStringLiteral("Odznacz je albo podpisz je certyfikatem lub profilem zaufanym; niczego "
                               "nie wysłano."),
            this);
        focusGrid();
        return;
    }
    // The amount is asked for each batch; the person comes back per company.
    QHash<int, std::shared_ptr<const TSecret>> data;
    {
        const TNormalCursor normal;
        data = TAuthDataDialog::AskForBatch(dm_.Connection(), ids, this);
    }
    if (data.isEmpty() ||
        !GetDecision(test ? TCodeAndSendDoc::ConfirmTestText() : ProductionQuestion(whose), this)) {
        RM->ClsWriteErr(QStringLiteral("Wysyłkę anulowano: niczego nie wysłano."));
        focusGrid();
        return;
    }
    auto batch = std::make_shared<TSendBatch>(dm_.Connection().connectionName(),
                                              TGatewaySettings::load(paths_), ids, test);
    batch->setSignatureFolder(SignatureRoot());
    batch->setAuthData(std::move(data));
    startBatch(batch, ids);
}

void TfrmWysylka::EksportujDoPodpisu() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    const int id = currentDocument();
    const bool test = testowa_->isChecked();
    QStringList whose;
    if (!MayGo({id}, test, &whose))
        return;
    if (const TSendJournal::TAttempt waiting = TSendJournal(dm_.Connection()).awaitingSignature(id, test);
        waiting.found() &&
        !GetDecision(QStringLiteral("Dokument %1 czeka już na podpis (wyeksportowany %2). Wyeksportować go "
                                    "ponownie? Plik wyeksportowany wcześniej nie będzie już przyjęty.")
                         .arg(whose.first(), waiting.started.toString(QStringLiteral("yyyy-MM-dd hh:mm"))),
                     this)) {
        focusGrid();
        return;
    }
    const QString suggested = exportFolder_ + QStringLiteral("/JPK_%1_do_podpisu.xml").arg(id);
    const QString chosen = TDialogs::current().saveFile(this, QStringLiteral("Eksportuj do podpisu"),
                                                        suggested, QStringLiteral("Plik XML (*.xml)"));
    if (chosen.trimmed().isEmpty())
        return;
    const QString target = TExportJob::TargetFileName(chosen);
    exportFolder_ = QFileInfo(target).absolutePath();
    auto batch = std::make_shared<TSendBatch>(dm_.Connection().connectionName(),
                                              TGatewaySettings::load(paths_), QList<int>{id}, test);
    batch->setSignatureFolder(SignatureRoot());
    batch->setExport(target);
    startBatch(batch, {id});
}

void TfrmWysylka::ImportujPodpisany() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    const int id = currentDocument();
    const TSendJournal::TAttempt waiting = TSendOne::Waiting(dm_.Connection(), id);
    if (!waiting.found()) {
        GetMessage(QStringLiteral("Dokument nr %1 nie czeka na podpis: najpierw wybierz „Eksportuj do "
                                  "podpisu”, podpisz plik profilem zaufanym, a potem go zaimportuj.")
                       .arg(TDocumentSubject::Describe(dm_.Connection(), id)),
                   this);
        focusGrid();
        return;
    }
    const QString file =
        TDialogs::current().openFile(this, QStringLiteral("Importuj podpisany"), exportFolder_,
                                     QStringLiteral("Plik XML (*.xml);;Wszystkie pliki (*)"));
    if (file.trimmed().isEmpty())
        return;
    exportFolder_ = QFileInfo(file).absolutePath();
    // The gateway is the export's: the key of its environment encrypted the parts.
    QStringList whose;
    if (!MayGo({id}, waiting.test, &whose))
        return;
    if (!GetDecision(waiting.test ? TCodeAndSendDoc::ConfirmTestText() : ProductionQuestion(whose), this)) {
        RM->ClsWriteErr(QStringLiteral("Wysyłkę anulowano: niczego nie wysłano; dokument nadal czeka na "
                                       "podpis."));
        focusGrid();
        return;
    }
    auto batch = std::make_shared<TSendBatch>(dm_.Connection().connectionName(),
                                              TGatewaySettings::load(paths_), QList<int>{id}, waiting.test);
    batch->setSignatureFolder(SignatureRoot());
    batch->setImport(file);
    startBatch(batch, {id});
}

void TfrmWysylka::PorzucPodpis() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    const int id = currentDocument();
    const TSendJournal::TAttempt waiting = TSendOne::Waiting(dm_.Connection(), id);
    const QString subject = TDocumentSubject::Describe(dm_.Connection(), id);
    if (!waiting.found()) {
        GetMessage(QStringLiteral("Dokument nr %1 nie czeka na podpis.").arg(subject), this);
        return;
    }
    if (!GetDecision(QStringLiteral("Porzucić wysyłkę dokumentu nr %1, która czeka na podpis? Wyeksportowany "
                                    "plik nie będzie już przyjęty.")
                         .arg(subject),
                     this))
        return;
    TDocumentClaim claim(dm_.Connection());
    TCodeAndSendDoc pipeline(TGatewaySettings::load(paths_),
                             TCodeAndSendDoc::DefaultWorkFolder(dm_.Connection().databaseName()));
    TSendOne one(dm_.Connection(), pipeline, TGatewaySettings::load(paths_), claim);
    one.setSignatureFolder(SignatureRoot());
    try {
        const TSendOne::TResult r = one.GiveUpSignature(id, waiting.test);
        RM->ClearAndShowMessageWindow();
        writeLines(r.lines);
    } catch (const TError &e) {
        RM->ClsWriteErr(QString::fromUtf8(e.what()));
    }
    keptId_ = id;
    refreshList();
    focusGrid();
}

void TfrmWysylka::setTestSend(bool test) {
    QSettings ini(sPathINI + TGatewaySettings::SettingsFileName(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Wysylka/Testowa"), test ? 1 : 0);
}

// ---- receipts -------------------------------------------------------------------------

void TfrmWysylka::PobierzUPO() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    RM->ClearAndShowMessageWindow();
    const QList<TUpoBatch::TItem> items{
        {currentDocument(), list_->currentValue(QStringLiteral("D_REF_WYSYLKI")).toString().trimmed(),
         list_->currentValue(QStringLiteral("D_CZY_TESTOWA")).toInt() == 1}};
    auto batch = std::make_shared<TUpoBatch>(dm_.Connection().connectionName(),
                                             TGatewaySettings::load(paths_), items, true);
    const auto title = [](int, int, int id) { return QStringLiteral("Sprawdzanie UPO (nr %1)").arg(id); };
    auto answer = std::make_shared<QString>();
    TBatchEvents events = batchEvents(title);
    auto fromTest = std::make_shared<bool>(false);
    events.checked = [this, answer, fromTest](int, const QString &code, const QString &text, bool test) {
        UpoCode = code;
        *answer = text;
        *fromTest = test;
    };
    UpoCode.clear();
    const int id = items.first().id;
    TBackgroundTask *task = task_;
    startWork(
        title(1, 1, id), 1, [batch, task, events] { batch->run(*task, events); },
        [this, answer, fromTest, id] {
            keptId_ = id;
            // Whatever ended the check, the list shows what is stored now.
            refreshList();
            if (UpoCode == QLatin1String("200")) {
                const QString firm =
                    list_->currentValue(QStringLiteral("D_NAZWA_PODMIOTU")).toString().trimmed();
                TfrmShowUPO::ShowUpoWindow(this, dm_.Connection(), *answer, firm, *fromTest);
            }
            focusGrid();
            // An error of the gateway's library ended the check: said in a
            // window too, with the list and the cursor already restored.
            if (!task_->error().isEmpty())
                GetMessage(task_->error(), this);
        });
}

void TfrmWysylka::PobierzUPOSelected() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    QList<TUpoBatch::TItem> items;
    for (int r : list_->markedRows())
        items.append({list_->rowValue(r, QStringLiteral("D_ID")).toInt(),
                      list_->rowValue(r, QStringLiteral("D_REF_WYSYLKI")).toString().trimmed(),
                      list_->rowValue(r, QStringLiteral("D_CZY_TESTOWA")).toInt() == 1});
    if (items.isEmpty()) {
        RM->ClsWriteErr(kMsgNoMarked);
        focusGrid();
        return;
    }
    RM->ClearAndShowMessageWindow();
    RM->WriteMessageBox(kBlanks14 + TWorkProgress::WorkingText, false);
    const int remembered = currentDocument();
    auto batch = std::make_shared<TUpoBatch>(dm_.Connection().connectionName(),
                                             TGatewaySettings::load(paths_), items, true);
    const auto title = [](int number, int count, int id) {
        return QStringLiteral("UPO %1 z %2 (nr %3)").arg(number).arg(count).arg(id);
    };
    TBackgroundTask *task = task_;
    startWork(
        title(1, int(items.size()), items.first().id), int(items.size()),
        [batch, task, events = batchEvents(title)] { batch->run(*task, events); },
        [this, remembered] {
            endBatch(remembered);
            if (!task_->error().isEmpty())
                GetMessage(task_->error(), this);
        });
}

// ---- export --------------------------------------------------------------------------

void TfrmWysylka::ExportDoPliku() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    const int id = currentDocument();
    const QString chosen = TDialogs::current().saveFile(this, QStringLiteral("Eksportuj do pliku"),
                                                        exportFolder_, QStringLiteral("Plik XML (*.xml)"));
    if (chosen.trimmed().isEmpty())
        return;
    const QString target = TExportJob::TargetFileName(chosen);
    exportFolder_ = QFileInfo(target).absolutePath();
    RM->ClearAndShowMessageWindow();
    RM->WriteMessageBox(kBlanks14 + TWorkProgress::WorkingText, false);
    auto job = std::make_shared<TExportJob>(dm_.Connection().connectionName(), id, target);
    startWork(
        QStringLiteral("Eksport (nr %1)").arg(id), 1, [job] { job->run(); },
        [this, job] {
            if (job->Succeeded()) {
                RM->ClsWriteOK(kMsgExportOK);
            } else {
                RM->ClsWriteErr(kMsgExportFailed);
                if (!job->ErrorText().isEmpty())
                    RM->WriteMessageBox(QStringList{job->ErrorText()}, false);
            }
            focusGrid();
        });
}

void TfrmWysylka::Korekta() {
    if (progress_->refuseWhileBusy() || !listHasRows())
        return;
    const int id = currentDocument();
    const QString why = TCorrection::Refusal(dm_.Connection(), id);
    if (!why.isEmpty()) {
        RM->ClsWriteErr(why);
        focusGrid();
        return;
    }
    TCorrectionDialog dialog(
        id,
        QStringLiteral("Dokument nr %1, złożony %2.")
            .arg(TDocumentSubject::Describe(dm_.Connection(), id), TCorrection::Filing(dm_.Connection(), id)),
        this);
    if (TDialogs::current().exec(&dialog) != QDialog::Accepted)
        return;
    const TCorrection::Request request = dialog.request();
    RM->ClearAndShowMessageWindow();
    RM->WriteMessageBox(kBlanks14 + TWorkProgress::WorkingText, false);
    struct Outcome {
        TCorrection::Result result;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    const QString connection = dm_.Connection().connectionName();
    const QString xsd = sPathXSD, xsl = sPathXSL, tmp = sPathTMP;
    startWork(
        QStringLiteral("Korekta dokumentu nr %1").arg(id), 1,
        [outcome, request, connection, xsd, xsl, tmp] {
            const TThreadConnection thread(connection);
            try {
                TCorrection correction(thread.opened(), xsd, xsl, tmp);
                outcome->result = correction.make(request);
            } catch (const TError &e) {
                outcome->error = QString::fromUtf8(e.what());
            }
        },
        [this, outcome] {
            if (!outcome->error.isEmpty()) {
                const QStringList lines = outcome->error.split(QLatin1Char('\n'));
                RM->ClsWriteErr(lines.first());
                if (lines.size() > 1)
                    RM->WriteMessageBox(lines.mid(1), false);
            } else {
                const QStringList &lines = outcome->result.lines;
                RM->ClsWriteOK(lines.value(0));
                for (const QString &l : lines.mid(1))
                    RM->WriteMessageBoldWarning(kBlanks14 + Consts::MarkWarn + QLatin1Char(' ') + l, false);
                refreshList();
                selectDocument(outcome->result.id);
            }
            focusGrid();
        });
}

void TfrmWysylka::WierszeBezKSeF() {
    if (!listHasRows())
        return;
    const int id = currentDocument();
    QSqlQuery q(dm_.Connection());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT F_NIP, F_NAZWA_SKR, D_ROK, D_MIESIAC FROM JPK_V_DOKUMENTY WHERE D_ID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next()) {
        RM->ClsWriteErr(QStringLiteral("Nie ma dokumentu nr %1 w bazie danych.").arg(id));
        return;
    }
    const QString nip = q.value(0).toString().trimmed();
    const QString company = q.value(1).toString().trimmed();
    const int year = q.value(2).toInt(), month = q.value(3).toInt();
    q.finish();
    const bool test = testowa_->isChecked();
    QList<TKsefPending::Row> rows;
    try {
        rows = TKsefPending::list(dm_.Connection(), nip, year, month, test);
    } catch (const TError &e) {
        RM->ClsWriteErr(QString::fromUtf8(e.what()));
        return;
    }
    TKsefPendingDialog dialog(QStringLiteral("Firma %1 (NIP %2), okres %3/%4%5")
                                  .arg(company, nip)
                                  .arg(month, 2, 10, QLatin1Char('0'))
                                  .arg(year)
                                  .arg(test ? QStringLiteral(" - z wysyłkami testowymi") : QString()),
                              rows, this);
    TDialogs::current().exec(&dialog);
}
