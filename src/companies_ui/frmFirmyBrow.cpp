/*
 * Shows the company list beside a card of the current company, and deletes a company on a button,
 * a menu entry or a drop on the bin. The rows come from the shared company model through
 * TFirmyColumns and the grid's filter; refreshCard() turns the current row and a stored document
 * into XML and, by the stylesheet, into HTML. A deletion runs from usunWybranaFirme() through a
 * worker to deleted(), which re-reads the lists. While adjusting_ is set the row and reset
 * handlers do not redraw the card, so code that sets it calls refreshCard() itself afterwards.
 */
#include "companies_ui/frmFirmyBrow.h"

#include "common/Error.h"
#include "companies/FirmyDB.h"
#include "companies_ui/FiltrFirm.h"
#include "documents/XmlTransormer.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "shell/BackgroundTask.h"
#include "shell/PathInit.h"
#include "store/QueryModel.h"
#include "store/ThreadConnection.h"
#include "store/dmJPK.h"
#include "uikit/BinLabel.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/Pictures.h"
#include "uikit/Placeholder.h"
#include "uikit/ShellButton.h"
#include "uikit/ViewFrame.h"
#include "uikit/WorkProgress.h"
#include "widgets/GridDragStarter.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDBGrid.h"
#include "widgets/VantelPanel.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QSqlField>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {
const QString kMsgAskDelete = QStringLiteral("Usunąć wybraną firmę?");
const QString kMsgHasSent = QStringLiteral("Nie można usunąć wybranej firmy \r\nponieważ są z nią związane "
                                           "dokumenty \r\nposiadające numer referencyjny");
const QString kMsgAskDocuments = QStringLiteral("Usunięcie firmy spowoduje usunięcie \r\nzwiązanych z nią "
                                                "dokumentów\r\nzarejestrowanych w module \"Wysyłka\"\r\n"
                                                "Kontynuować usuwanie ?");
const QString kMsgDeleteFailed = QStringLiteral("Nie udało się usunąć wybranej firmy.");
const QString kDragMime = QStringLiteral("application/x-taliron-firma");

// Designed size of the view: the panels' first sizes are shares of it.
constexpr int kDesignWidth = 1012;
constexpr int kDesignHeight = 600;

// The company list's two titled columns over the data module's company view.
class TFirmyColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal) {
            const QString name = sourceName(section);
            if (role == Qt::DisplayRole) {
                if (name == QLatin1String("F_NIP"))
                    return QStringLiteral("NIP");
                if (name == QLatin1String("F_NAZWA_PEL"))
                    return QStringLiteral("NAZWA");
            }
            if (role == Qt::TextAlignmentRole && name == QLatin1String("F_NIP"))
                return int(Qt::AlignCenter);
        }
        // Other columns and roles keep what the source gives, so their headings stay plain field
        // names.
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::FontRole) {
            QFont f = QApplication::font();
            f.setFamily(QStringLiteral("Tahoma"));
            f.setPixelSize(12);
            f.setBold(true);
            return f;
        }
        if (role == Qt::TextAlignmentRole && sourceName(index.column()) == QLatin1String("F_NIP"))
            return int(Qt::AlignCenter);
        return QIdentityProxyModel::data(index, role);
    }

private:
    // The source model's heading serves as the field name. It must be read from the source and not
    // from this model, where headerData() has already put "NIP" in place of F_NIP.
    QString sourceName(int section) const {
        return sourceModel() ? sourceModel()->headerData(section, Qt::Horizontal).toString() : QString();
    }
};

} // namespace

TfrmFirmyBrow::TfrmFirmyBrow(const TPathInit &paths, TdmJPK &dm, QWidget *parent)
    : QWidget(parent), sPathXSL(paths.sPathXSL), sPathINI(paths.sPathINI), dm_(dm) {
    setObjectName(QStringLiteral("frmFirmyBrow"));
    resize(kDesignWidth, kDesignHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    task_ = new TBackgroundTask(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    panelGlowny_ = new TVantelPanel(this);
    panelGlowny_->setObjectName(QStringLiteral("PanelGlowny"));
    panelGlowny_->setBevelOuter(TVantelPanel::bvNone);
    panelGlowny_->setColor(Qt::white);
    auto *glowny = new QHBoxLayout(panelGlowny_);
    glowny->setContentsMargins(0, 0, 0, 0);
    frame_ = new TViewFrame(this, panelGlowny_, false, TViewFrame::Handles::Thin);
    glowny->addWidget(frame_->splitter2());

    // Left: the list over its background picture.
    komunikaty_ = new QWidget(frame_->splitter2());
    komunikaty_->setObjectName(QStringLiteral("Komunikaty"));
    frame_->setLeft(komunikaty_);
    auto *left = new QGridLayout(komunikaty_);
    left->setContentsMargins(0, 0, 0, 0);
    auto *image1 = new TPlaceholder(komunikaty_);
    image1->setObjectName(QStringLiteral("Image1"));
    left->addWidget(image1, 0, 0);
    pnlGrid_ = new QWidget(komunikaty_);
    pnlGrid_->setObjectName(QStringLiteral("pnlGrid"));
    pnlGrid_->setAutoFillBackground(true);
    QPalette gp = pnlGrid_->palette();
    gp.setColor(QPalette::Window, QColor(160, 160, 160));
    pnlGrid_->setPalette(gp);
    auto *gridLayout = new QVBoxLayout(pnlGrid_);
    gridLayout->setContentsMargins(1, 1, 1, 1);
    grid_ = new TVantelDBGrid(pnlGrid_);
    grid_->setObjectName(QStringLiteral("grdData"));
    gridLayout->addWidget(grid_);
    // Same cell as the picture above, so the two lie on top of each other: hiding pnlGrid_
    // uncovers the picture, showing it covers it. The card and its picture on the right are built
    // the same way.
    left->addWidget(pnlGrid_, 0, 0);
    pnlGrid_->hide();

    // Right: the card above the bin.
    auto *cardHost = new QWidget(frame_->splitter3());
    auto *card = new QGridLayout(cardHost);
    card->setContentsMargins(0, 0, 0, 0);
    auto *imageParser = new TPlaceholder(cardHost);
    imageParser->setObjectName(QStringLiteral("ImageParser"));
    card->addWidget(imageParser, 0, 0);
    panelParser_ = new QWidget(cardHost);
    panelParser_->setObjectName(QStringLiteral("PanelParser"));
    auto *parser = new QVBoxLayout(panelParser_);
    parser->setContentsMargins(0, 0, 0, 0);
    card->addWidget(panelParser_, 0, 0);
    panelParser_->hide();
    panelKosz_ = new TVantelPanel(frame_->splitter3());
    panelKosz_->setObjectName(QStringLiteral("PanelKosz"));
    panelKosz_->setBevelOuter(TVantelPanel::bvNone);
    panelKosz_->setColor(QColor(200, 200, 200));
    panelKosz_->setMinimumHeight(20);
    auto *kosz = new QVBoxLayout(panelKosz_);
    kosz->setContentsMargins(0, 0, 0, 0);
    auto *bin = new TBinLabel(panelKosz_);
    bin->setObjectName(QStringLiteral("ImageKosz"));
    bin->setToolTip(QStringLiteral("Przeciągnij tu firmę, aby ją usunąć"));
    bin->onDrop = [this](QObject *source) { ImageKoszDragDrop(source); };
    // Asked during a drag, by which time progress_ exists although it is created further down.
    // Only a grid is taken as the source, and nothing is taken while a deletion runs.
    bin->accepts = [this](QObject *source) {
        return source && source->inherits("TVantelDBGrid") && !progress_->isBusy();
    };
    imageKosz_ = bin;
    kosz->addWidget(imageKosz_);
    frame_->finish();
    layout->addWidget(panelGlowny_, 1);

    // Bottom: the button bar.
    auto *pnlButton = new TVantelPanel(this);
    pnlButton->setObjectName(QStringLiteral("pnlButton"));
    pnlButton->setBevelOuter(TVantelPanel::bvNone);
    pnlButton->setColor(Look::ButtonShadow);
    pnlButton->setFixedHeight(48);
    auto *bar = new QVBoxLayout(pnlButton);
    bar->setContentsMargins(0, 1, 0, 0);
    auto *plnButtonChild = new TVantelPanel(pnlButton);
    plnButtonChild->setObjectName(QStringLiteral("plnButtonChild"));
    plnButtonChild->setBevelOuter(TVantelPanel::bvNone);
    plnButtonChild->setColor(Qt::white);
    bar->addWidget(plnButtonChild);
    auto *buttons = new QHBoxLayout(plnButtonChild);
    buttons->setContentsMargins(10, 0, 10, 0);
    btnRemove_ = makeShellButton(plnButtonChild, QStringLiteral("Usuń"));
    btnRemove_->setObjectName(QStringLiteral("btnRemove"));
    btnRemove_->setHint(QStringLiteral("Usuwa wybraną firmę z listy"));
    buttons->addWidget(btnRemove_);
    // A deletion runs off the GUI thread: the cascade takes every row of the
    // company's documents.
    progress_ = new TWorkProgress(plnButtonChild);
    progress_->guard(btnRemove_);
    buttons->addWidget(progress_, 1);
    buttons->addStretch(1);
    layout->addWidget(pnlButton);
    connect(btnRemove_, &TVantelButton::OnClick, this, [this] { usunWybranaFirme(); });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("BrowserPopupMenu"));
    popup_->setToolTipsVisible(true);
    usun_ = popup_->addAction(QStringLiteral("Usuń wybraną firmę"));
    usun_->setObjectName(QStringLiteral("Usuwszystko2"));
    usun_->setToolTip(QStringLiteral("Usuwa wybraną firmę z listy"));
    usun_->setStatusTip(usun_->toolTip());
    progress_->guard(usun_);
    connect(usun_, &QAction::triggered, this, [this] { usunWybranaFirme(); });

    // The grid.
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setStyleHint(QFont::SansSerif);
    gridFont.setPixelSize(12);
    grid_->setFont(gridFont);
    QFont titleFont = gridFont;
    titleFont.setPixelSize(13);
    grid_->horizontalHeader()->setFont(titleFont);
    grid_->setOptionsEx(TVantelDBGrid::goAllowSort | TVantelDBGrid::goRowShadow);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setMouseTracking(true);
    grid_->setPopupMenu(popup_);
    if (TQueryModel *firms = dm_.ViewJPKFirmy()) {
        auto *columns = new TFirmyColumns(this);
        columns->setSourceModel(firms);
        grid_->setModel(columns);
        // TFirmyColumns shows titles in place of the field names, so the grid is told the names of
        // these two columns. The rest of the view looks columns up by field name.
        grid_->setColumnFieldName(firms->columnIndex(QStringLiteral("F_NIP")), QStringLiteral("F_NIP"));
        grid_->setColumnFieldName(firms->columnIndex(QStringLiteral("F_NAZWA_PEL")),
                                  QStringLiteral("F_NAZWA_PEL"));
    }
    // Only the NIP column sorts.
    connect(
        grid_, &TVantelDBGrid::OnBeforeTitleClick, this,
        [](TVantelDBGrid *grid, int column, bool &allow) {
            // The test is on the title shown, so a change of the "NIP" title in TFirmyColumns
            // would turn sorting off here. The connection is direct because the answer goes back
            // through a reference, which must be filled before the signal returns.
            allow = grid->model()->headerData(column, Qt::Horizontal).toString() == QLatin1String("NIP");
        },
        Qt::DirectConnection);
    // The company list is shared: another reader may re-read it.
    connect(grid_->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { keptCompany_ = currentCompany(); });
    // A reset loses the current row, so the company is found again by the key noted just before
    // it. With adjusting_ set, the code that began the refresh selects and draws by itself. A
    // hidden view skips the work, because showEvent() reads the list again.
    connect(grid_->model(), &QAbstractItemModel::modelReset, this, [this] {
        setupColumns();
        if (!adjusting_ && isVisible()) {
            selectCompany(keptCompany_);
            refreshCard();
        }
    });
    // The column widths depend on whether the list has fewer than two rows, so gridResize() has to
    // run when rows come or go.
    connect(grid_->model(), &QAbstractItemModel::rowsInserted, this, [this] { gridResize(); });
    connect(grid_->model(), &QAbstractItemModel::rowsRemoved, this, [this] { gridResize(); });
    connect(grid_->model(), &QAbstractItemModel::layoutChanged, this, [this] { gridResize(); });
    // This must come after setModel(), which gives the grid a new selection model; a connection to
    // the old one would be lost.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!adjusting_)
            refreshCard();
    });
    pnlGrid_->installEventFilter(this);
    new TGridDragStarter(grid_, kDragMime, [this] { return currentCompany(); });
    setupColumns();

    XmlTransormer = std::make_unique<TXmlTransormer>(sPathXSL);
    // The stylesheet is loaded once and kept in XSLDoc, since refreshCard() uses it each time the
    // card is drawn.
    XSLDoc = XmlTransormer->GetXSLDocument(sPathXSL + QStringLiteral("jpk-subject.xsl"));
    viewer_ = new THTMLViewerIECh(this, panelParser_);
    parser->addWidget(viewer_);

    // The shares are fractions of the designed size: 285 of 1012 is about 0.28 and 57 of 600 is
    // 0.095. resizeEvent() applies them again, so the panels keep their proportions at other
    // sizes.
    frame_->setShares(0, 285.0 / kDesignWidth, 57.0 / kDesignHeight);

    // Created after the grid has its model and its column names, because the constructor of the
    // bar may apply a saved filter at once and that filter looks up columns.
    filtrFirm_ = new TFiltrFirm(this, grid_, dm_.Connection(), sPathINI);
    layout->insertWidget(0, filtrFirm_);
    // Connected after that first filtering, so the card is not drawn here; the first showEvent()
    // does it. Later, if the filter has hidden the current company, currentCompany() may give -1,
    // and selectCompany() then takes the first row.
    connect(filtrFirm_, &TFiltrFirm::FilterChanged, this, [this] {
        selectCompany(currentCompany());
        refreshCard();
        gridResize();
    });
    frame_->applyShares();
    FirstShow = true;
}

QWidget *TfrmFirmyBrow::PanelPrawy() const {
    return frame_->panelPrawy();
}

double TfrmFirmyBrow::s2Procent() const {
    return frame_->s2Procent();
}

double TfrmFirmyBrow::s3Procent() const {
    return frame_->s3Procent();
}

bool TfrmFirmyBrow::isBusy() const {
    return progress_->isBusy();
}

// The wait comes first because the callback that follows the worker uses this object and its
// widgets. The bar is deleted by hand, while the members of the view still exist, and not left to
// the clean-up of child widgets in the base class.
TfrmFirmyBrow::~TfrmFirmyBrow() {
    // A deletion in hand runs to its end.
    task_->waitForFinished();
    if (QWidget *w = window(); w && w != this)
        w->removeEventFilter(this);
    // The filter bar saves its settings as it goes.
    delete filtrFirm_;
    filtrFirm_ = nullptr;
}

// The list is read again each time the view is shown, so changes made elsewhere in the meantime
// appear. The first time, formShowFirst() runs before that.
void TfrmFirmyBrow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (FirstShow) {
        formShowFirst();
        FirstShow = false;
    }
    refreshList();
}

// The window is looked up at the first show and not in the constructor, since the view may be put
// into its window only after it has been built.
void TfrmFirmyBrow::formShowFirst() {
    pnlGrid_->hide();
    filtrFirm_->show();
    // A close of the program during a deletion waits for its end.
    if (QWidget *w = window(); w && w != this)
        w->installEventFilter(this);
}

// The key is taken before the refresh, which can lose the current row. The filter lists are
// rebuilt next, and the company is selected only when rows and filter are settled. If it has gone,
// the first row becomes current.
void TfrmFirmyBrow::refreshList() {
    const int keep = currentCompany();
    if (TQueryModel *firms = dm_.ViewJPKFirmy()) {
        adjusting_ = true;
        firms->refresh();
        adjusting_ = false;
    }
    filtrFirm_->FilterRefresh();
    selectCompany(keep);
    refreshCard();
}

// Hides everything but the NIP and the name, and runs again after each reset of the model. F_ID
// stays in the model as a hidden column, because currentCompany() and selectCompany() read the key
// from it.
void TfrmFirmyBrow::setupColumns() {
    QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    const int nip = grid_->IndexOfColumn(QStringLiteral("F_NIP"));
    const int nazwa = grid_->IndexOfColumn(QStringLiteral("F_NAZWA_PEL"));
    for (int c = 0; c < m->columnCount(); ++c)
        grid_->setColumnHidden(c, c != nip && c != nazwa);
    QHeaderView *h = grid_->horizontalHeader();
    // Visual positions count here, not column numbers: with the NIP shown at 4 and the name at 2,
    // the NIP moves to 2 and pushes the name to 3.
    if (nip >= 0 && nazwa >= 0 && h->visualIndex(nip) > h->visualIndex(nazwa))
        h->moveSection(h->visualIndex(nip), h->visualIndex(nazwa));
    gridResize();
}

void TfrmFirmyBrow::gridResize() {
    const QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    // From two rows up, 33 pixels are left free. A panel 433 wide with ten rows gives 400, so the
    // NIP gets 60 and the name 340. With one row the full 433 is shared as 64 and 368; rounding
    // down keeps the sum within the width.
    const int w = m->rowCount() < 2 ? pnlGrid_->width() : pnlGrid_->width() - 33;
    const int nip = grid_->IndexOfColumn(QStringLiteral("F_NIP"));
    const int nazwa = grid_->IndexOfColumn(QStringLiteral("F_NAZWA_PEL"));
    if (nip >= 0)
        grid_->setColumnWidth(nip, int(w * 0.15));
    if (nazwa >= 0)
        grid_->setColumnWidth(nazwa, int(w * 0.85));
}

void TfrmFirmyBrow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Layouts settle the splitters' own sizes first.
    if (QLayout *l = layout())
        l->activate();
    frame_->applyShares();
}

// Watches two objects: the window around the view for its close, and pnlGrid_ for its size. A
// close is swallowed only when progress_ says so; the resize is passed on, so that the panel still
// handles it.
bool TfrmFirmyBrow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Close && watched == window() && watched != this &&
        progress_->closeAfterWork(event, nullptr))
        return true;
    if (watched == pnlGrid_ && event->type() == QEvent::Resize) {
        gridResize();
    }
    return QWidget::eventFilter(watched, event);
}

// Gives -1 for no current row, no key column or a key that is no number; callers treat values up
// to 0 as no company. The row is one of the source model and must be used with that model, since
// sorting and filtering shift the rows of the view.
int TfrmFirmyBrow::currentCompany() const {
    const int row = grid_->CurrentSourceRow();
    const int column = grid_->IndexOfColumn(QStringLiteral("F_ID"));
    if (row < 0 || column < 0 || !grid_->SourceModel())
        return -1;
    bool ok = false;
    const int id = grid_->SourceModel()->index(row, column).data(Qt::EditRole).toInt(&ok);
    return ok ? id : -1;
}

// Walks the rows in the order shown and compares the key behind each one. A key that is not found,
// because it was deleted or filtered out, leaves row 0, and so does -1. An empty list is left as
// it is. The caller has to draw the card afterwards.
void TfrmFirmyBrow::selectCompany(int idFirma) {
    QAbstractItemModel *view = grid_->model();
    QAbstractItemModel *source = grid_->SourceModel();
    if (!view || !source || view->rowCount() == 0)
        return;
    const int idColumn = grid_->IndexOfColumn(QStringLiteral("F_ID"));
    int row = 0;
    if (idFirma > 0 && idColumn >= 0)
        for (int r = 0; r < view->rowCount(); ++r) {
            const QModelIndex s = grid_->SourceIndex(view->index(r, idColumn));
            if (source->data(s, Qt::EditRole).toInt() == idFirma) {
                row = r;
                break;
            }
        }
    const int nip = grid_->IndexOfColumn(QStringLiteral("F_NIP"));
    // The NIP column is used because the key column is hidden, and scrollTo() has no effect on a
    // hidden cell.
    const QModelIndex target = view->index(row, nip >= 0 ? nip : 0);
    // A plain flag, not a counter: it is false afterwards whatever it was before. Calling
    // selectCompany() while another method holds adjusting_ would therefore end that protection
    // early.
    adjusting_ = true;
    grid_->setCurrentIndex(target);
    grid_->scrollTo(target);
    adjusting_ = false;
}

void TfrmFirmyBrow::refreshCard() {
    QAbstractItemModel *view = grid_->model();
    // With no company to show, both panels are hidden, which uncovers the pictures behind them,
    // and the old card text is dropped.
    if (!view || view->rowCount() == 0 || !grid_->SourceModel()) {
        pnlGrid_->hide();
        panelParser_->hide();
        cardHTML_.clear();
        return;
    }
    // -1 selects the first row. The row handler is muted during that call, so it does not lead
    // back into this method.
    if (!grid_->currentIndex().isValid())
        selectCompany(-1);
    pnlGrid_->show();
    panelParser_->show();
    viewer_->show();

    const QAbstractItemModel *m = grid_->SourceModel();
    const int row = grid_->CurrentSourceRow();
    // A column missing from the view gives an empty text, so the card is still drawn, with that
    // field blank.
    auto value = [&](const char *column) {
        const int c = grid_->IndexOfColumn(QLatin1String(column));
        return c < 0 ? QString() : m->index(row, c).data(Qt::EditRole).toString();
    };
    struct Field {
        const char *name;
        QString value;
    };
    const QString urzad = value("U_NUMER_EDEK");
    const Field fields[] = {
        {"NIP", value("F_NIP")},
        {"PelnaNazwa", value("F_NAZWA_PEL")},
        {"REGON", value("F_REGON")},
        // 5000 stands for an unknown office.
        {"KodUrzedu", urzad.trimmed() == QLatin1String("5000") ? QString() : urzad},
        {"KodKraju", value("F_KOD_KRAJU")},
        {"Wojewodztwo", value("F_WOJEWODZTWO")},
        {"Powiat", value("F_POWIAT")},
        {"Gmina", value("F_GMINA")},
        {"Ulica", value("F_ULICA")},
        {"NrDomu", value("F_NR_DOMU")},
        {"NrLokalu", value("F_NR_LOKALU")},
        {"Miejscowosc", value("F_MIEJSCOWOSC")},
        {"KodPocztowy", value("F_KOD_POCZTOWY")},
        {"Poczta", value("F_POCZTA")},
        {"Email", value("F_EMAIL")},
    };
    // A record made by hand: the names on the left of the table are the ones passed to
    // GetDomSubject(), the values come from columns of other names. An office number of " 5000 "
    // is passed as empty, while a different one goes through unchanged.
    QSqlRecord record;
    for (const Field &f : fields) {
        QSqlField field(QLatin1String(f.name), QMetaType(QMetaType::QString));
        field.setValue(f.value);
        record.append(field);
    }

    // Without a document to read (or a database to say which) the card shows
    // the company row alone.
    int idDok = 0;
    // A failed read leaves idDok at 0, the same value FirstDocument() gives for a company without
    // documents, so both cases follow one path and the card still appears.
    try {
        idDok = TFirmyDB(dm_.Connection()).FirstDocument(currentCompany());
    } catch (const TError &) {
    }
    TXmlUnLoaderDBToDOM unloader(idDok, dm_.Connection());
    const TXmlDocument doc = unloader.GetDomSubject(record);
    cardHTML_ = XmlTransormer->TransformXMLToHTML(doc, XSLDoc.get());
    viewer_->ViewHTML(cardHTML_);
}

void TfrmFirmyBrow::focusGrid() {
    if (grid_->isVisible() && grid_->isEnabled())
        grid_->setFocus();
}

// The drop is only the trigger: it carries no key here, and the company asked about is the current
// one of this grid.
void TfrmFirmyBrow::ImageKoszDragDrop(QObject *Source) {
    if (Source && Source->inherits("TVantelDBGrid"))
        usunWybranaFirme();
}

void TfrmFirmyBrow::usunWybranaFirme() {
    // Read once, before any question is asked. The counts, the deletion and the selection after it
    // all use this key, so they concern one company even if the current row moves meanwhile.
    const int k = currentCompany();
    if (progress_->refuseWhileBusy() || !grid_->model() || grid_->model()->rowCount() == 0 || k <= 0)
        return;
    auto done = [this] { focusGrid(); };
    // The question names the company: a list of many clients scrolls.
    const int row = grid_->CurrentSourceRow();
    auto value = [&](const char *column) {
        const int c = grid_->IndexOfColumn(QLatin1String(column));
        return c < 0 ? QString()
                     : grid_->SourceModel()->index(row, c).data(Qt::EditRole).toString().trimmed();
    };
    // The full name is preferred in the question; when it is empty the short name takes its place.
    const QString name = value("F_NAZWA_PEL");
    if (!GetDecision(kMsgAskDelete + QStringLiteral("\r\n\r\n") +
                         (name.isEmpty() ? value("F_NAZWA_SKR") : name) + QStringLiteral("\r\nNIP ") +
                         value("F_NIP"),
                     this))
        return done();
    int documents = 0;
    try {
        TFirmyDB db(dm_.Connection());
        // These counts only choose the message or the second question. They do not decide the
        // deletion, as DeleteCompany() looks for sent documents again in its own transaction.
        if (db.SentDocuments(k) > 0) {
            GetMessage(kMsgHasSent, this);
            return done();
        }
        documents = db.Documents(k);
    } catch (const TError &e) {
        GetMessage(kMsgDeleteFailed + QStringLiteral("\r\n") + QString::fromUtf8(e.what()), this);
        return done();
    }
    // A company without documents is deleted after the first question alone.
    if (documents > 0 && !GetDecision(kMsgAskDocuments, this))
        return done();

    // The deletion on a connection of the worker's own; a refusal of the
    // database comes back as the task's error.
    struct Outcome {
        TFirmyDB::TDeleteResult result = TFirmyDB::drNotFound;
    };
    // Shared by both callbacks: the worker writes the result, the callback that follows reads it,
    // and it lives until both are gone. It starts as drNotFound, which is also what remains if the
    // worker throws, so deleted() has to look at the error before the result.
    auto outcome = std::make_shared<Outcome>();
    // Only the name of the connection goes to the worker, because a Qt database connection may be
    // used only in the thread that created it. The first callback therefore captures neither this
    // nor dm_.
    const QString source = dm_.Connection().connectionName();
    progress_->begin(QStringLiteral("Usuwanie firmy"), false);
    task_->start(
        [outcome, source, k] {
            const TThreadConnection connection(source);
            TFirmyDB worker(connection.opened());
            outcome->result = worker.DeleteCompany(k);
        },
        [this, outcome, k] {
            // The busy state ends before deleted() runs, as that may open a message and then reads
            // both lists anew.
            progress_->end();
            deleted(k, outcome->result, task_->error());
        });
}

// A company that was already gone brings no message; the refresh simply takes it off the list.
void TfrmFirmyBrow::deleted(int k, int result, const QString &error) {
    if (!error.isEmpty())
        GetMessage(kMsgDeleteFailed + QStringLiteral("\r\n") + error, this);
    else if (result == TFirmyDB::drHasSent)
        GetMessage(kMsgHasSent, this);
    // The list, and the send view's documents the cascade took with it.
    const int next = [this] {
        const QModelIndex cur = grid_->currentIndex();
        if (!cur.isValid())
            return -1;
        const int idColumn = grid_->IndexOfColumn(QStringLiteral("F_ID"));
        // The row below is taken, or the one above when the last row is current: of five rows, row
        // 2 leads to 3 and row 4 back to 3. A single row gives -1, so there is no neighbour. This
        // has to happen before the refresh, and the key is kept because row numbers may change
        // with it.
        const int neighbour = cur.row() + 1 < grid_->model()->rowCount() ? cur.row() + 1 : cur.row() - 1;
        if (neighbour < 0 || idColumn < 0)
            return -1;
        return grid_->SourceModel()
            ->data(grid_->SourceIndex(grid_->model()->index(neighbour, idColumn)), Qt::EditRole)
            .toInt();
    }();
    // Without the flag the reset handler could select and draw while only one of the two lists has
    // been read again.
    adjusting_ = true;
    dm_.ViewJPKFirmy()->refresh();
    if (dm_.ViewJPKDokumenty())
        dm_.ViewJPKDokumenty()->refresh();
    adjusting_ = false;
    // The neighbour is chosen only after a real deletion. If it was refused or failed, the
    // selection stays on the same company, so the user sees what the message was about.
    selectCompany(error.isEmpty() && result == TFirmyDB::drDeleted ? next : k);
    refreshCard();
    focusGrid();
}
