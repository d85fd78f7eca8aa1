/*
 * Lists the rows of one stored document in a grid beside an HTML page of the current row, in a
 * frameless window with a filter bar and a navigator. A TListKind supplies all that differs
 * between sales and purchases. The constructor builds everything and loads the rows;
 * PokazListeDokumentow then puts the key in the title and runs the window. A change of the current
 * row leads through ShowCurrentRow, which turns the record into XML and, by the stylesheet, into
 * the page. The attached_ flag holds that path back while the code moves the current row itself
 * before the window is shown.
 */
#include "documents_ui/ShowSaleList.h"

#include "common/Error.h"
#include "documents/DocumentQueries.h"
#include "documents/RegisterModel.h"
#include "documents/XmlTransormer.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "documents_ui/filtrListDoc.h"
#include "shell/BackgroundTask.h"
#include "shell/PathInit.h"
#include "store/ThreadConnection.h"
#include "store/dmJPK.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/MessageDialog.h"
#include "uikit/PictureButton.h"
#include "uikit/PictureLabel.h"
#include "uikit/Pictures.h"
#include "uikit/Placeholder.h"
#include "uikit/TitleStrip.h"
#include "uikit/WorkProgress.h"
#include "widgets/VantelDBGrid.h"
#include "widgets/VantelPanel.h"

#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QSplitter>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {
const QString kMsgNoData = QStringLiteral("Nie można odczytać dokumentów do wyświetlenia.");

// The grid's titles, alignment and bold titles over the copy of the rows;
// dates read as yyyy-mm-dd.
class TListColumns : public QIdentityProxyModel {
public:
    // The kind is kept by reference, so it must outlive the model; the kinds of both lists are
    // static and do.
    TListColumns(const TListKind &kind, QObject *parent) : QIdentityProxyModel(parent), kind_(kind) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal) {
            if (const TListKind::Column *c = column(section)) {
                // A field the kind doesn't list has no column here and falls through to the
                // source's own header.
                if (role == Qt::DisplayRole)
                    return c->title;
                if (role == Qt::TextAlignmentRole)
                    return int(Qt::AlignCenter);
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // Centring is tested before the sign of the width, so a centred column stays centred even with
    // a negative width. Dates become text for the display role alone; other roles still give the
    // QDate itself.
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::TextAlignmentRole) {
            const TListKind::Column *c = column(index.column());
            if (c && c->centred)
                return int(Qt::AlignCenter);
            if (c && c->width < 0) // amounts
                return int(Qt::AlignRight | Qt::AlignVCenter);
        }
        const QVariant v = QIdentityProxyModel::data(index, role);
        if (role == Qt::DisplayRole && v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return v;
    }

private:
    const TListKind::Column *column(int section) const {
        if (!sourceModel())
            return nullptr;
        // The source's header text is the field name, and the match goes by that name, not by
        // position. The kind may therefore list its columns in another order than the register
        // holds them, and letter case doesn't matter.
        const QString name = sourceModel()->headerData(section, Qt::Horizontal).toString();
        for (const TListKind::Column &c : kind_.columns)
            if (c.field.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
    const TListKind &kind_;
};

// The navigator's pictures: bars and triangles, or a circular arrow.
QPixmap navPicture(TShowSaleList::TNavigateBtn b, int look) {
    QPixmap pm(24, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Look 0 is the plain picture, 1 the second one handed to TPictureButton, and any other value
    // the pressed one.
    const QColor ink = look == 0 ? Look::DarkGreen : look == 1 ? Look::Green : Look::Pressed;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // x is the left edge of a triangle 7 wide and 12 high. The pictures mirror each other about x
    // = 12, the middle of the 24 pixel pixmap: First has its bar at 6 to 8 and its triangle at 9
    // to 16, Last its triangle at 8 to 15 and its bar at 16 to 18.
    auto triangle = [&p](qreal x, bool left) {
        const QPolygonF t = left ? QPolygonF({QPointF(x + 7, 5), QPointF(x + 7, 17), QPointF(x, 11)})
                                 : QPolygonF({QPointF(x, 5), QPointF(x, 17), QPointF(x + 7, 11)});
        p.drawPolygon(t);
    };
    switch (b) {
    case TShowSaleList::nbFirst:
        p.drawRect(QRectF(6, 5, 2, 12));
        triangle(9, true);
        break;
    case TShowSaleList::nbPrior:
        triangle(8, true);
        break;
    case TShowSaleList::nbNext:
        triangle(9, false);
        break;
    case TShowSaleList::nbLast:
        triangle(8, false);
        p.drawRect(QRectF(16, 5, 2, 12));
        break;
    case TShowSaleList::nbRefresh: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 2));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc runs from 60 to 340 degrees and leaves a gap of 80 on the right; the arrowhead
        // drawn below sits at the 60 degree end.
        p.drawArc(QRectF(6, 5, 12, 12), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(13, 2), QPointF(18, 6), QPointF(12, 8)}));
        break;
    }
    }
    return pm;
}
} // namespace

// ---------------------------------------------------------------- the window

const TListKind &TShowSaleList::SaleKind() {
    // Made once and never destroyed before the program ends, which the references kept to it rely
    // on. Its leading false marks the sale rows.
    static const TListKind kind{
        false,
        QStringLiteral("JPK_SPRZEDAZWIERSZE"),
        QStringLiteral("LPSPRZEDAZY"),
        QStringLiteral("NAZWAKONTRAHENTA"),
        {{QStringLiteral("LPSPRZEDAZY"), QStringLiteral("LP"), 40, false},
         {QStringLiteral("NRKONTRAHENTA"), QStringLiteral("NIP KONTRAH."), 90, false},
         {QStringLiteral("NAZWAKONTRAHENTA"), QStringLiteral("NAZWA KONTRAHENTA"), 200, false},
         {QStringLiteral("DOWODSPRZEDAZY"), QStringLiteral("NR DOKUMENTU"), 110, false},
         {QStringLiteral("DATAWYSTAWIENIA"), QStringLiteral("DATA WYST."), 80, true},
         {QStringLiteral("DATASPRZEDAZY"), QStringLiteral("DATA SPRZED."), 80, true},
         {QStringLiteral("NETTO"), QStringLiteral("NETTO"), -90, false},
         {QStringLiteral("VAT"), QStringLiteral("VAT"), -80, false},
         {QStringLiteral("BRUTTO"), QStringLiteral("BRUTTO"), -90, false},
         {QStringLiteral("KSEF"), QStringLiteral("KSeF"), 120, false},
         {QStringLiteral("ZNACZNIKI"), QStringLiteral("ZNACZNIKI"), 90, false}},
        QStringLiteral("jpk-list-doc-sale.xsl"),
        QStringLiteral("Taliron - Dokumenty Sprzedaży"),
        QStringLiteral("JPK nr: "),
        QStringLiteral("Brak dokumentów sprzedaży do wyświetlenia"),
    };
    return kind;
}

TShowSaleList::TShowSaleList(const TPathInit &paths, TdmJPK &dm, QWidget *AOwner, int idDok)
    : TShowSaleList(paths, dm, AOwner, idDok, SaleKind()) {
    setObjectName(QStringLiteral("ShowSaleList"));
}

TShowSaleList::TShowSaleList(const TPathInit &paths, TdmJPK &dm, QWidget *AOwner, int idDok,
                             const TListKind &kind)
    : QDialog(AOwner), kind_(kind), id_(idDok), dm_(dm), sPathXSL(paths.sPathXSL) {
    FormCreate();
}

TShowSaleList::~TShowSaleList() = default;

int TShowSaleList::DocumentRows(TdmJPK &dm, int idDok) {
    return DocumentRows(dm, SaleKind(), idDok);
}

int TShowSaleList::DocumentRows(TdmJPK &dm, const TListKind &kind, int idDok) {
    // The rows of the document's own form (JPK_V7 rows lie apart).
    return TDocumentQueries(dm.Connection())
        .rowCount(TRegisterModel::tableOf(dm.Connection(), idDok, !kind.purchase), idDok);
}

bool TShowSaleList::CheckRows(TdmJPK &dm, const TListKind &kind, int idDok, QWidget *owner) {
    // Three outcomes: a positive count lets the window open, zero gives the kind's own message for
    // an empty document, and a negative count means the rows could not be read and gives the
    // general one.
    const int rows = DocumentRows(dm, kind, idDok);
    if (rows > 0)
        return true;
    GetMessage(rows < 0 ? kMsgNoData : kind.emptyMessage, owner);
    return false;
}

void TShowSaleList::ShowDocument(const TPathInit &paths, TdmJPK &dm, int idDok, QWidget *owner) {
    if (!CheckRows(dm, SaleKind(), idDok, owner))
        return;
    // The window lives on the stack, so it is destroyed with its model and task as soon as the
    // dialog has ended.
    TShowSaleList window(paths, dm, owner, idDok);
    window.PokazListeDokumentow();
}

QAbstractButton *TShowSaleList::JvCloseButton() const {
    return namePanel_->JvCloseButton();
}

QString TShowSaleList::Caption() const {
    return namePanel_->NameChildPanel()->Caption();
}

// The order of the steps matters: the rows are loaded before the grid gets its model, the model is
// set before the selection signal is connected, and the filter bar comes last because it works on
// the finished grid.
void TShowSaleList::FormCreate() {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(kind_.caption);
    resize(898, 616);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Look::DarkGreen);
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    // Head: the title strip and the filter bar's place.
    namePanel_ = new TTitleStrip(kind_.caption, true, this);
    layout->addWidget(namePanel_);
    connect(namePanel_, &TTitleStrip::closeClicked, this, &QDialog::close);
    // Both buttons sit in the title strip without a layout: eventFilter places them on each resize
    // of the strip. They share one spot, and changeEvent shows the one that fits the window's
    // state.
    maximize_ = new TPictureButton(Pictures::windowButton(Pictures::WindowButton::Maximize, false),
                                   Pictures::windowButton(Pictures::WindowButton::Maximize, true),
                                   Pictures::windowButton(Pictures::WindowButton::Maximize, true),
                                   namePanel_->NameChildPanel());
    maximize_->setObjectName(QStringLiteral("JvMaximizeButton"));
    restore_ = new TPictureButton(Pictures::windowButton(Pictures::WindowButton::Restore, false),
                                  Pictures::windowButton(Pictures::WindowButton::Restore, true),
                                  Pictures::windowButton(Pictures::WindowButton::Restore, true),
                                  namePanel_->NameChildPanel());
    restore_->setObjectName(QStringLiteral("JvRestoreButton"));
    restore_->hide();
    connect(maximize_, &QAbstractButton::clicked, this, &TShowSaleList::JvRestoreButtonClick);
    connect(restore_, &QAbstractButton::clicked, this, &TShowSaleList::JvRestoreButtonClick);
    namePanel_->installEventFilter(this);

    filtrPanel_ = new QWidget(this);
    filtrPanel_->setObjectName(QStringLiteral("FiltrPanel"));
    filtrPanel_->setFixedHeight(80 - 26);
    auto *filtrLayout = new QVBoxLayout(filtrPanel_);
    filtrLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filtrPanel_);

    // Main area: the grid, a splitter, the page.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(3);
    splitter_->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }"));
    layout->addWidget(splitter_, 1);

    gridPanel_ = new QWidget(splitter_);
    gridPanel_->setObjectName(QStringLiteral("GridPanel"));
    auto *gridLayout = new QGridLayout(gridPanel_);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // The placeholder and the grid share one cell, so hiding the grid in ShowCurrentRow uncovers
    // the placeholder. The page's panel below is built the same way.
    gridLayout->addWidget(new TPlaceholder(gridPanel_), 0, 0);
    grid_ = new TVantelDBGrid(gridPanel_);
    grid_->setObjectName(QStringLiteral("DocsDBGrid"));
    gridLayout->addWidget(grid_, 0, 0);
    // Watching the panel catches a moved splitter as well as a resized window; either way the
    // columns are shared out anew.
    gridPanel_->installEventFilter(this);

    htmlPanel_ = new QWidget(splitter_);
    htmlPanel_->setObjectName(QStringLiteral("HTMLPanel"));
    auto *htmlLayout = new QGridLayout(htmlPanel_);
    htmlLayout->setContentsMargins(0, 0, 0, 0);
    htmlLayout->addWidget(new TPlaceholder(htmlPanel_), 0, 0);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({600, width() - 600});
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        // Despite its name this is a fraction, not a percentage: a grid of 449 in a window of 898
        // gives 0.5. The signal comes from dragging the handle, not from setSizes, so resizeEvent
        // can apply the share without changing it.
        if (width() > 0)
            s2Procent_ = double(gridPanel_->width()) / width();
    });

    // Bottom: the navigator.
    auto *buttonPanel = new TVantelPanel(this);
    buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    buttonPanel->setBevelOuter(TVantelPanel::bvNone);
    buttonPanel->setColor(Look::ButtonShadow);
    buttonPanel->setFixedHeight(40);
    auto *nav = new QHBoxLayout(buttonPanel);
    nav->setContentsMargins(8, 0, 8, 0);
    nav->setSpacing(2);
    const char *navNames[] = {"First", "Prior", "Next", "Last", "Refresh"};
    const char *navHints[] = {"Pierwszy", "Poprzedni", "Następny", "Ostatni", "Odśwież"};
    // The enum value indexes both text tables and fNav, so the values must run from 0 in the order
    // First, Prior, Next, Last, Refresh. A new button needs an entry in each table.
    for (int b = nbFirst; b <= nbRefresh; ++b) {
        const auto kind = TNavigateBtn(b);
        auto *button =
            new TPictureButton(navPicture(kind, 0), navPicture(kind, 1), navPicture(kind, 2), buttonPanel);
        button->setObjectName(QStringLiteral("DBNavigator") + QLatin1String(navNames[b]));
        button->setToolTip(QString::fromUtf8(navHints[b]));
        connect(button, &QAbstractButton::clicked, this, [this, kind] { NavigatorClick(kind); });
        fNav[b] = button;
        nav->addWidget(button);
    }
    nav->addSpacing(12);
    totals_ = new QLabel(buttonPanel);
    totals_->setObjectName(QStringLiteral("TotalsLabel"));
    totals_->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; }"));
    nav->addWidget(totals_, 1);
    // A sort of a large register runs off the window's thread, the rows
    // browsable meanwhile: its line stands in the totals' place (they stay
    // as they are), so the window keeps its width.
    progress_ = new TWorkProgress(buttonPanel);
    progress_->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    nav->addWidget(progress_, 1);
    connect(progress_, &TWorkProgress::busyChanged, totals_,
            [this](bool busy) { totals_->setVisible(!busy); });
    progress_->guard(fNav[nbRefresh]);
    task_ = std::make_unique<TBackgroundTask>();
    // The task and the progress line are wired both ways: the worker's progress goes to the line,
    // and a cancel on the line goes back to the task.
    connect(task_.get(), &TBackgroundTask::progressed, progress_, &TWorkProgress::report);
    connect(progress_, &TWorkProgress::cancelRequested, task_.get(), &TBackgroundTask::cancel);
    layout->addWidget(buttonPanel);

    // The grid.
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setStyleHint(QFont::SansSerif);
    gridFont.setPixelSize(11);
    grid_->setFont(gridFont);
    QFont titleFont = gridFont;
    titleFont.setBold(true);
    grid_->horizontalHeader()->setFont(titleFont);
    grid_->setOptionsEx(TVantelDBGrid::goAllowSort | TVantelDBGrid::goRowShadow |
                        TVantelDBGrid::goShowGlyphs);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->horizontalHeader()->setMouseTracking(true);

    // The model exists after this call even when reading fails, so the steps below can use rows_
    // without a check.
    LoadRows();
    auto *columns = new TListColumns(kind_, this);
    // Data passes from the register through TListColumns to the grid's own proxy. Row numbers of
    // grid_->model() are thus the grid's, and CurrentSourceRow leads back to the register's.
    columns->setSourceModel(rows_);
    grid_->setModel(columns);
    // The register sorts and filters itself: the grid's proxy need not look
    // at every row when a new order changes them all.
    grid_->Proxy()->setDynamicSortFilter(false);
    // Every field of the register becomes a grid column, and those the kind doesn't list are
    // hidden. The widths set here are starting values; GridResize scales them to the panel.
    for (int c = 0; c < rows_->columnCount(); ++c) {
        const QString name = rows_->columns().at(c);
        grid_->setColumnFieldName(c, name);
        bool shown = false;
        for (const TListKind::Column &k : kind_.columns)
            if (k.field.compare(name, Qt::CaseInsensitive) == 0) {
                shown = true;
                grid_->setColumnWidth(c, qAbs(k.width));
            }
        grid_->setColumnHidden(c, !shown);
    }
    // Connected after setModel, since a view gets a new selection model with its model. The
    // buttons follow each move, the page only once attached_ is set.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (attached_)
            dsDocChange();
        UpdateButtons();
    });

    // The slot changes the grid's text through the reference, so it has to run before the signal
    // returns; a queued call would come too late. The same holds for the allow flag below.
    connect(
        grid_, &TVantelDBGrid::OnGetSortOrderFireDAC, this,
        [this](TVantelDBGrid *, QString &text) { SortRows(text); }, Qt::DirectConnection);
    // One sort at a time: a title click waits for the one running.
    connect(
        grid_, &TVantelDBGrid::OnBeforeTitleClick, this,
        [this](TVantelDBGrid *, int, bool &allow) { allow = allow && !progress_->refuseWhileBusy(); },
        Qt::DirectConnection);
    XmlUnLoaderDBToDOM = std::make_unique<TXmlUnLoaderDBToDOM>(id_, dm_.Connection());
    XmlTransormer = std::make_unique<TXmlTransormer>(sPathXSL);
    // The path and the file name are joined as they are, so sPathXSL must end with a separator.
    // The stylesheet is fetched once here and used again for each row shown.
    XSLDoc = XmlTransormer->GetXSLDocument(sPathXSL + kind_.styleSheet);

    viewer_ = new THTMLViewerIECh(this, htmlPanel_);
    htmlLayout->addWidget(viewer_, 0, 0);
    filtr_ = new TfiltrListDoc(this, grid_);
    filtrLayout->addWidget(filtr_);
    progress_->guard(filtr_);
    connect(filtr_, &TfiltrListDoc::FilterChanged, this, [this] {
        // A new filter starts at its first row.
        GoToRow(0);
        ShowCurrentRow();
        GridResize();
        UpdateButtons();
        UpdateTotals();
    });
    UpdateTotals();
}

void TShowSaleList::LoadRows() {
    rows_ = new TRegisterModel(dm_.Connection(), id_, !kind_.purchase, this);
    // A failed read doesn't stop the window from being built: the error is caught here, and error_
    // keeps the general message with the cause on a second line.
    try {
        rows_->load();
    } catch (const TError &e) {
        error_ = kMsgNoData + QStringLiteral("\r\n") + QString::fromUtf8(e.what());
    }
}

// The line under the grid: the rows shown (of all), and their net, tax and
// gross, which follow the filter (the register sums them as it reads them).
void TShowSaleList::UpdateTotals() {
    // The sums are whole grosze in 128 bits, so 12345 stands for 123.45; the factor kUnit / 100
    // brings them to the scale of TMoney. Gross isn't summed separately but is net plus tax.
    const TRegisterModel::Totals &t = rows_->totals();
    auto money = [](__int128 grosze) {
        return TRegisterModel::amountText(TMoney::fromScaled(TMoney::Scaled(grosze) * (TMoney::kUnit / 100)));
    };
    totals_->setText(QStringLiteral("Wierszy: %1 z %2   Netto: %3   VAT: %4   Brutto: %5")
                         .arg(t.rows)
                         .arg(rows_->allRows())
                         .arg(money(t.net), money(t.tax), money(t.net + t.tax)));
}

bool TShowSaleList::isBusy() const {
    return progress_->isBusy();
}

// A title click sorts the register itself (the grid's proxy would read
// every row), on a worker with a connection of its own: half a million rows
// take a second or two, and the window goes on meanwhile. The row current
// when the order comes stays current.
void TShowSaleList::SortRows(QString &indexText) {
    // The requested order is taken out of the text, which is then cleared so that the grid has
    // nothing left to sort by.
    const QList<TRegisterModel::SortKey> keys = rows_->orderOf(indexText);
    indexText.clear();
    // Shared by both lambdas: the worker fills it and the finishing step hands it to the model.
    // Until then the model keeps its old order, which is what lets the rows be browsed during the
    // sort.
    auto ordered = std::make_shared<TRegisterModel::Ordered>(rows_->newOrder(keys));
    // Only the name of the connection goes to the worker, because a Qt database connection may be
    // used solely in the thread that opened it. The worker's own one is made inside its lambda for
    // the same reason.
    const QString source = dm_.Connection().connectionName();
    const TRegisterModel *model = rows_;
    TBackgroundTask *task = task_.get();
    progress_->begin(QStringLiteral("Sortowanie wierszy"), true);
    task_->start(
        [source, model, ordered, task] {
            const TThreadConnection connection(source);
            model->readOrder(connection.opened(), *ordered, task);
        },
        [this, ordered] {
            progress_->end();
            // The current row is read now, not at the click, since the user may have moved
            // meanwhile. Its key is taken before applyOrder, after which the row numbers mean
            // other rows; 0 stands for no current row.
            const int current = grid_->CurrentSourceRow();
            const quint64 key = current >= 0 ? rows_->keyAt(current) : 0;
            // The tests run left to right, so a cancelled or failed sort never reaches applyOrder
            // and the old order stays.
            if (task_->wasCancelled() || !task_->error().isEmpty() ||
                !rows_->applyOrder(std::move(*ordered))) {
                // The titles show the order the rows keep.
                QStringList kept;
                // Rebuilds the sort text from the order still in force: NETTO descending, then
                // LPSPRZEDAZY ascending, gives "NETTO:D;LPSPRZEDAZY:A".
                for (const TRegisterModel::SortKey &k : rows_->order())
                    kept << rows_->columns().at(k.column) +
                                (k.descending ? QStringLiteral(":D") : QStringLiteral(":A"));
                grid_->ShowSortState(kept.join(QLatin1Char(';')));
                // A cancelled sort ends quietly; a message appears only when the task has an error
                // text.
                if (!task_->error().isEmpty())
                    GetMessage(task_->error(), this);
                return;
            }
            // When there was no current row, or its key isn't found in the new order, the first
            // row becomes current.
            const int row = key ? rows_->rowOfKey(key) : -1;
            GoToRow(row >= 0 ? row : 0);
            ShowCurrentRow();
            UpdateButtons();
        });
}

void TShowSaleList::PokazListeDokumentow() {
    // The key is added to the caption as it stands, so for document 12 it ends in "JPK nr: 12". A
    // second call on the same window would add it again.
    namePanel_->NameChildPanel()->setCaption(Caption() + QStringLiteral("     ") + kind_.keyText +
                                             QString::number(id_));
    setWindowTitle(Caption());
    // Keeps the move to the first row from building a page before the window is shown; FormShow
    // builds it.
    attached_ = false;
    GoToRow(0);
    TDialogs::current().exec(this);
}

void TShowSaleList::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window
    // returns. Skipping it keeps the window's place and current row as the user left them.
    if (!event->spontaneous())
        FormShow();
}

void TShowSaleList::FormShow() {
    centreOn(this, TDialogs::defaultOwner(parentWidget()));
    // The share is measured here, once the window is being shown, and from now on resizeEvent
    // holds the grid to it.
    if (width() > 0)
        s2Procent_ = double(gridPanel_->width()) / width();
    GridResize();
    // From here on a change of row renders its page. The first page is drawn by the direct call
    // below, because the row was set while the flag was off.
    if (grid_->model()->rowCount() > 0)
        attached_ = true;
    if (grid_->isVisible() && grid_->isEnabled())
        grid_->setFocus();
    ShowCurrentRow();
    UpdateButtons();
}

void TShowSaleList::dsDocChange() {
    ShowCurrentRow();
}

void TShowSaleList::GoToRow(int row) {
    QAbstractItemModel *m = grid_->model();
    if (!m || m->rowCount() == 0)
        return;
    // Callers may ask for a row outside the list: with 5 rows, -1 becomes 0 and 5 becomes 4. The
    // empty list has returned above, so the upper bound is never below 0.
    row = qBound(0, row, m->rowCount() - 1);
    // The current column is kept, so moving between rows doesn't shift the cell sideways. Without
    // a visible one the LP column is taken, and column 0 if that isn't found either.
    int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : -1;
    if (column < 0 || grid_->isColumnHidden(column))
        column = grid_->IndexOfColumn(kind_.lpColumn);
    const QModelIndex target = m->index(row, qMax(0, column));
    grid_->setCurrentIndex(target);
    grid_->scrollTo(target);
}

void TShowSaleList::ShowCurrentRow() {
    QAbstractItemModel *m = grid_->model();
    if (!m || m->rowCount() == 0) {
        // With no rows both halves give way to their placeholders, and the stored page is cleared
        // so that it can't outlast its row.
        grid_->hide();
        viewer_->hide();
        rowHTML_.clear();
        return;
    }
    grid_->show();
    viewer_->show();
    if (!grid_->currentIndex().isValid()) {
        // GoToRow changes the current row, and with the flag on its signal would call this method
        // again from within. The flag is put back as it was, not simply set, as the window may not
        // be attached yet.
        const bool attached = attached_;
        attached_ = false;
        GoToRow(0);
        attached_ = attached;
    }
    const int row = grid_->CurrentSourceRow();
    if (row < 0)
        return;
    // The current row alone, as the one-row document takes it.
    const QSqlRecord record = rows_->record(row);
    const TXmlDocument doc = kind_.purchase ? XmlUnLoaderDBToDOM->GetDomSinglePurchase(record)
                                            : XmlUnLoaderDBToDOM->GetDomSingleSale(record);
    rowHTML_ = XmlTransormer->TransformXMLToHTML(doc, XSLDoc.get());
    // rowHTML_ keeps the very text the viewer is given, so it matches the page shown.
    viewer_->ViewHTML(rowHTML_);
}

void TShowSaleList::NavigatorClick(TNavigateBtn button) {
    QAbstractItemModel *m = grid_->model();
    const int rows = m ? m->rowCount() : 0;
    // Without a current row the count starts from row 0. Steps past either end are left to
    // GoToRow, which bounds them and ignores an empty list.
    const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    switch (button) {
    case nbFirst:
        GoToRow(0);
        break;
    case nbPrior:
        GoToRow(current - 1);
        break;
    case nbNext:
        GoToRow(current + 1);
        break;
    case nbLast:
        GoToRow(rows - 1);
        break;
    case nbRefresh:
        // The copy only: the database is not read again.
        grid_->Proxy()->RefreshFilter();
        ShowCurrentRow();
        break;
    }
    UpdateButtons();
}

void TShowSaleList::UpdateButtons() {
    const int rows = grid_->model() ? grid_->model()->rowCount() : 0;
    // No current row is -1 here, unlike in NavigatorClick, so First and Prior go off while Next
    // and Last stay on if there are rows. With 3 rows, row 2 fails 2 < 2 and turns Next and Last
    // off.
    const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    fNav[nbFirst]->setEnabled(rows > 0 && current > 0);
    fNav[nbPrior]->setEnabled(rows > 0 && current > 0);
    fNav[nbNext]->setEnabled(rows > 0 && current < rows - 1);
    fNav[nbLast]->setEnabled(rows > 0 && current < rows - 1);
    fNav[nbRefresh]->setEnabled(true);
}

void TShowSaleList::GridResize() {
    const QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    // Room for the scroll bar once there are two rows; the columns share the
    // rest by their widths (the grid keeps numbers whole, elides texts).
    const int w = gridPanel_->width() - (m->rowCount() >= 2 ? 35 : 0);
    int total = 0;
    for (const TListKind::Column &k : kind_.columns)
        if (grid_->IndexOfColumn(k.field) >= 0)
            total += qAbs(k.width);
    if (total <= 0)
        return;
    // Amount widths are negative, hence qAbs. With all columns present the widths add up to 1070,
    // so a panel of 600 with two rows or more has 565 to share: the name column's 200 becomes 105
    // and NETTO's -90 becomes 47. Rounding down keeps the sum within the panel, which matters as
    // the grid has no horizontal scroll bar.
    for (const TListKind::Column &k : kind_.columns) {
        const int c = grid_->IndexOfColumn(k.field);
        if (c >= 0)
            grid_->setColumnWidth(c, int(double(w) * qAbs(k.width) / total));
    }
}

void TShowSaleList::JvRestoreButtonClick() {
    // Both title buttons come here, and the window's state decides, not the button pressed.
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TShowSaleList::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // The buttons are switched on the state change itself, so they are also right when the window
    // system maximises or restores the window.
    if (event->type() == QEvent::WindowStateChange) {
        restore_->setVisible(isMaximized());
        maximize_->setVisible(!isMaximized());
    }
}

void TShowSaleList::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The grid keeps its share of the window (the layout settles the
    // splitter's own size first).
    if (s2Procent_ > 0) {
        if (QLayout *l = layout())
            l->activate();
        // A grid of 600 in a window of 898 has a share of about 0.668; at a width of 1200 it gets
        // 801. The page takes what the splitter has left after the grid and the handle, never less
        // than 0.
        const int gridWidth = int(width() * s2Procent_);
        splitter_->setSizes({gridWidth, qMax(0, splitter_->width() - gridWidth - splitter_->handleWidth())});
    }
}

bool TShowSaleList::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (watched == gridPanel_) {
            GridResize();
        } else if (watched == namePanel_) {
            QAbstractButton *close = namePanel_->JvCloseButton();
            // The strip places its close button after this filter has run.
            const int right = namePanel_->width() - (close ? close->sizeHint().width() : 0);
            // Each button ends 8 pixels left of the close button and is centred in a height of 25.
            // With the strip 894 wide and a close button of 20, a 17 pixel button lands at x =
            // 849, y = 4.
            for (QAbstractButton *b : {restore_, maximize_}) {
                b->resize(b->sizeHint());
                b->move(right - b->width() - 8, (25 - b->height()) / 2);
            }
        }
    }
    // The resize is only observed, not consumed, so the panels still handle it themselves.
    return QDialog::eventFilter(watched, event);
}
