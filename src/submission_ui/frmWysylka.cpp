#include "submission_ui/frmWysylka.h"

#include "documents_ui/HTMLViewerIECh.h"
#include "documents_ui/ShowPurchaseList.h"
#include "documents_ui/ShowSaleList.h"
#include "shell/BackgroundTask.h"
#include "shell/Consts.h"
#include "shell/PathInit.h"
#include "store/QueryModel.h"
#include "store/dmJPK.h"
#include "submission/CodeAndSendDoc.h"
#include "submission/ExportJob.h"
#include "submission/GatewaySettings.h"
#include "submission/SendBatch.h"
#include "submission/UpoBatch.h"
#include "submission/WysylkaDB.h"
#include "submission_ui/FiltrSend.h"
#include "submission_ui/GatewayNote.h"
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
#include <QSplitter>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kMsgDone = QStringLiteral("Operacja zakończona");
const QString kMsgNoRows = QStringLiteral("Brak dokumentów na liście");
const QString kMsgNoMarked = QStringLiteral("Brak zaznaczonych dokumentów");
const QString kMsgSentInBatch = QStringLiteral("Na liście zaznaczonych dokumentów") + Consts::CRLF +
                                QStringLiteral("są takie, które już były wysyłane.") + Consts::CRLF +
                                QStringLiteral("Wysyłając dokument po raz kolejny,") + Consts::CRLF +
                                QStringLiteral("straciłbyś numer referencyjny.") + Consts::CRLF +
                                QStringLiteral("Odznacz te dokumenty i spróbuj ponownie.");
const QString kMsgCannotDeleteOne =
    QStringLiteral("Nie można usunąć dokumentu posiadającego numer referencyjny");
const QString kMsgCannotDeleteMany =
    QStringLiteral("Nie można usunąć dokumentów posiadających numer referencyjny");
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
    // Where sending goes, above the buttons (submission_ui/GatewayNote.h).
    layout()->addWidget(new TGatewayNote([this] { return TGatewaySettings::load(paths_); }, testowa_, this));
    layout()->addWidget(commands_->bar());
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
    if (FirstShow) {
        FormShow();
        FirstShow = false;
    }
    refreshList();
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

void TfrmWysylka::refreshList() {
    if (TQueryModel *docs = dm_.ViewJPKDokumenty()) {
        if (const int id = currentDocument())
            keptId_ = id;
        adjusting_ = true;
        docs->refresh();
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
    return list_->anyMarkedSent();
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
    if (!list_->currentValue(QStringLiteral("D_REF_WYSYLKI")).toString().trimmed().isEmpty()) {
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
                            std::function<void()> done) {
    workDone_ = std::move(done);
    workTitle_ = title;
    workNumber_ = 1;
    workCount_ = count;
    progress_->begin(title, false);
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
    if (AnySelectedSent()) {
        GetMessage(kMsgSentInBatch, this);
        focusGrid();
        return;
    }
    RM->ClearAndShowMessageWindow();
    RM->WriteMessageBox(kBlanks14 + TWorkProgress::WorkingText, false);
    const int remembered = currentDocument();

    QPointer<TfrmWysylka> self(this);
    auto batch = std::make_shared<TSendBatch>(
        dm_.Connection().connectionName(), TGatewaySettings::load(paths_), ids, test,
        [self](const QString &text) { return GetDecision(text, self.data()); });
    // The certificate is chosen here, on this thread, before the batch starts.
    {
        const TNormalCursor normal;
        batch->Pipeline().ChooseCertificate();
    }
    const auto title = [](int number, int count, int id) {
        return QStringLiteral("Wysyłka %1 z %2 (nr %3)").arg(number).arg(count).arg(id);
    };
    TBackgroundTask *task = task_;
    sending_ = true;
    startWork(
        title(1, int(ids.size()), ids.first()), int(ids.size()),
        [batch, task, events = batchEvents(title)] { batch->run(*task, events); },
        [this, remembered] { endBatch(remembered); });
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
    events.checked = [this, answer](int, const QString &code, const QString &text) {
        UpoCode = code;
        *answer = text;
    };
    UpoCode.clear();
    const int id = items.first().id;
    TBackgroundTask *task = task_;
    startWork(
        title(1, 1, id), 1, [batch, task, events] { batch->run(*task, events); },
        [this, answer, id] {
            keptId_ = id;
            // Whatever ended the check, the list shows what is stored now.
            refreshList();
            if (UpoCode == QLatin1String("200")) {
                const QString firm =
                    list_->currentValue(QStringLiteral("D_NAZWA_PODMIOTU")).toString().trimmed();
                TfrmShowUPO::ShowUpoWindow(this, dm_.Connection(), *answer, firm);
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
