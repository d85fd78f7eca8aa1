#include "documents_ui/ShowSaleList.h"

#include "documents/DocumentQueries.h"
#include "documents/MemTable.h"
#include "documents/XmlTransormer.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "documents_ui/filtrListDoc.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/MessageDialog.h"
#include "uikit/PictureButton.h"
#include "uikit/PictureLabel.h"
#include "uikit/Pictures.h"
#include "uikit/Placeholder.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelDBGrid.h"
#include "widgets/VantelPanel.h"

#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPainter>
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
    TListColumns(const TListKind &kind, QObject *parent) : QIdentityProxyModel(parent), fKind(kind) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal) {
            if (const TListKind::Column *c = column(section)) {
                if (role == Qt::DisplayRole)
                    return c->title;
                if (role == Qt::TextAlignmentRole)
                    return int(Qt::AlignCenter);
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::TextAlignmentRole) {
            const TListKind::Column *c = column(index.column());
            if (c && c->centred)
                return int(Qt::AlignCenter);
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
        const QString name = sourceModel()->headerData(section, Qt::Horizontal).toString();
        for (const TListKind::Column &c : fKind.columns)
            if (c.field.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
    const TListKind &fKind;
};

// The navigator's pictures: bars and triangles, or a circular arrow.
QPixmap navPicture(TShowSaleList::TNavigateBtn b, int look) {
    QPixmap pm(24, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = look == 0 ? Look::DarkGreen : look == 1 ? Look::Green : Look::Pressed;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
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
    static const TListKind kind{
        false,
        QStringLiteral("JPK_SPRZEDAZWIERSZE"),
        QStringLiteral("LPSPRZEDAZY"),
        QStringLiteral("NAZWAKONTRAHENTA"),
        {{QStringLiteral("LPSPRZEDAZY"), QStringLiteral("LP"), 40, false},
         {QStringLiteral("NRKONTRAHENTA"), QStringLiteral("NR. KONTRAH."), 100, false},
         {QStringLiteral("NAZWAKONTRAHENTA"), QStringLiteral("NAZWA KONTRAHENTA"), 200, false},
         {QStringLiteral("DATAWYSTAWIENIA"), QStringLiteral("DATA WYST."), 80, true}},
        QStringLiteral("jpk-list-doc-sale.xsl"),
        QStringLiteral("Taliron - Dokumenty Sprzedaży"),
        QStringLiteral("JPK nr.: "),
        QStringLiteral("Brak dokumentów sprzedaży do wyświetlenia"),
    };
    return kind;
}

TShowSaleList::TShowSaleList(QWidget *AOwner, int idDok) : TShowSaleList(AOwner, idDok, SaleKind()) {
    setObjectName(QStringLiteral("ShowSaleList"));
}

TShowSaleList::TShowSaleList(QWidget *AOwner, int idDok, const TListKind &kind)
    : QDialog(AOwner), fKind(kind), fId(idDok) {
    FormCreate();
}

TShowSaleList::~TShowSaleList() = default;

int TShowSaleList::DocumentRows(int idDok) {
    return DocumentRows(SaleKind(), idDok);
}

int TShowSaleList::DocumentRows(const TListKind &kind, int idDok) {
    TdmJPK *dm = TdmJPK::instance();
    return dm ? TDocumentQueries(dm->Connection()).rowCount(kind.table, idDok) : -1;
}

bool TShowSaleList::CheckRows(const TListKind &kind, int idDok, QWidget *owner) {
    const int rows = DocumentRows(kind, idDok);
    if (rows > 0)
        return true;
    GetMessage(rows < 0 ? kMsgNoData : kind.emptyMessage, owner);
    return false;
}

void TShowSaleList::ShowDocument(int idDok, QWidget *owner) {
    if (!CheckRows(SaleKind(), idDok, owner))
        return;
    TShowSaleList window(owner, idDok);
    window.PokazListeDokumentow();
}

QAbstractButton *TShowSaleList::JvCloseButton() const {
    return fNamePanel->JvCloseButton();
}

QString TShowSaleList::Caption() const {
    return fNamePanel->NameChildPanel()->Caption();
}

void TShowSaleList::FormCreate() {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(fKind.caption);
    resize(898, 616);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Look::DarkGreen);
    setPalette(pal);
    if (TPathInit *paths = TPathInit::instance())
        sPathXSL = paths->sPathXSL;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    // Head: the title strip and the filter bar's place.
    fNamePanel = new TTitleStrip(fKind.caption, true, this);
    layout->addWidget(fNamePanel);
    connect(fNamePanel, &TTitleStrip::closeClicked, this, &QDialog::close);
    fMaximize = new TPictureButton(Pictures::windowButton(Pictures::WindowButton::Maximize, false),
                                   Pictures::windowButton(Pictures::WindowButton::Maximize, true),
                                   Pictures::windowButton(Pictures::WindowButton::Maximize, true),
                                   fNamePanel->NameChildPanel());
    fMaximize->setObjectName(QStringLiteral("JvMaximizeButton"));
    fRestore = new TPictureButton(Pictures::windowButton(Pictures::WindowButton::Restore, false),
                                  Pictures::windowButton(Pictures::WindowButton::Restore, true),
                                  Pictures::windowButton(Pictures::WindowButton::Restore, true),
                                  fNamePanel->NameChildPanel());
    fRestore->setObjectName(QStringLiteral("JvRestoreButton"));
    fRestore->hide();
    connect(fMaximize, &QAbstractButton::clicked, this, &TShowSaleList::JvRestoreButtonClick);
    connect(fRestore, &QAbstractButton::clicked, this, &TShowSaleList::JvRestoreButtonClick);
    fNamePanel->installEventFilter(this);

    fFiltrPanel = new QWidget(this);
    fFiltrPanel->setObjectName(QStringLiteral("FiltrPanel"));
    fFiltrPanel->setFixedHeight(80 - 26);
    auto *filtrLayout = new QVBoxLayout(fFiltrPanel);
    filtrLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fFiltrPanel);

    // Main area: the grid, a splitter, the page.
    fSplitter = new QSplitter(Qt::Horizontal, this);
    fSplitter->setObjectName(QStringLiteral("Splitter1"));
    fSplitter->setChildrenCollapsible(false);
    fSplitter->setHandleWidth(3);
    fSplitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }"));
    layout->addWidget(fSplitter, 1);

    fGridPanel = new QWidget(fSplitter);
    fGridPanel->setObjectName(QStringLiteral("GridPanel"));
    auto *gridLayout = new QGridLayout(fGridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(new TPlaceholder(fGridPanel), 0, 0);
    fGrid = new TVantelDBGrid(fGridPanel);
    fGrid->setObjectName(QStringLiteral("DocsDBGrid"));
    gridLayout->addWidget(fGrid, 0, 0);
    fGridPanel->installEventFilter(this);

    fHTMLPanel = new QWidget(fSplitter);
    fHTMLPanel->setObjectName(QStringLiteral("HTMLPanel"));
    auto *htmlLayout = new QGridLayout(fHTMLPanel);
    htmlLayout->setContentsMargins(0, 0, 0, 0);
    htmlLayout->addWidget(new TPlaceholder(fHTMLPanel), 0, 0);
    fSplitter->setStretchFactor(0, 0);
    fSplitter->setStretchFactor(1, 1);
    fSplitter->setSizes({525, width() - 525});
    connect(fSplitter, &QSplitter::splitterMoved, this, [this] {
        if (width() > 0)
            fS2Procent = double(fGridPanel->width()) / width();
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
    nav->addStretch(1);
    layout->addWidget(buttonPanel);

    // The grid.
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setStyleHint(QFont::SansSerif);
    gridFont.setPixelSize(11);
    fGrid->setFont(gridFont);
    QFont titleFont = gridFont;
    titleFont.setBold(true);
    fGrid->horizontalHeader()->setFont(titleFont);
    fGrid->setOptionsEx(TVantelDBGrid::goAllowSort | TVantelDBGrid::goRowShadow |
                        TVantelDBGrid::goShowGlyphs);
    fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fGrid->horizontalHeader()->setMouseTracking(true);

    LoadRows();
    auto *columns = new TListColumns(fKind, this);
    columns->setSourceModel(fRows);
    fGrid->setModel(columns);
    for (int c = 0; c < fRows->columnCount(); ++c) {
        const QString name = fRows->record().fieldName(c);
        fGrid->setColumnFieldName(c, name);
        bool shown = false;
        for (const TListKind::Column &k : fKind.columns)
            if (k.field.compare(name, Qt::CaseInsensitive) == 0) {
                shown = true;
                fGrid->setColumnWidth(c, k.width);
            }
        fGrid->setColumnHidden(c, !shown);
    }
    connect(fGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (fAttached)
            dsDocChange();
        UpdateButtons();
    });

    TdmJPK *dm = TdmJPK::instance();
    XmlUnLoaderDBToDOM = std::make_unique<TXmlUnLoaderDBToDOM>(fId, dm ? dm->Connection() : QSqlDatabase());
    XmlTransormer = std::make_unique<TXmlTransormer>(sPathXSL);
    XSLDoc = XmlTransormer->GetXSLDocument(sPathXSL + fKind.styleSheet);

    fViewer = new THTMLViewerIECh(this, fHTMLPanel);
    htmlLayout->addWidget(fViewer, 0, 0);
    fFiltr = new TfiltrListDoc(this, fGrid);
    filtrLayout->addWidget(fFiltr);
    connect(fFiltr, &TfiltrListDoc::FilterChanged, this, [this] {
        // A new filter starts at its first row.
        GoToRow(0);
        ShowCurrentRow();
        GridResize();
        UpdateButtons();
    });
}

void TShowSaleList::LoadRows() {
    QStringList gridColumns;
    for (const TListKind::Column &c : fKind.columns)
        gridColumns << c.field;
    fRows = new TMemTable(gridColumns, this);
    TdmJPK *dm = TdmJPK::instance();
    if (!dm) {
        fError = kMsgNoData;
        return;
    }
    TDocumentQueries queries(dm->Connection());
    QSqlQuery q;
    if (!queries.rows(fKind.table, fKind.lpColumn, fId, q))
        fError = kMsgNoData + QStringLiteral("\r\n") + queries.lastError();
    else if (!fRows->load(q))
        fError = kMsgNoData + QStringLiteral("\r\n") + fRows->errorText();
}

void TShowSaleList::PokazListeDokumentow() {
    fNamePanel->NameChildPanel()->setCaption(Caption() + QStringLiteral("     ") + fKind.keyText +
                                             QString::number(fId));
    setWindowTitle(Caption());
    fAttached = false;
    GoToRow(0);
    TDialogs::current().exec(this);
}

void TShowSaleList::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TShowSaleList::FormShow() {
    centreOn(this, TDialogs::defaultOwner(parentWidget()));
    if (width() > 0)
        fS2Procent = double(fGridPanel->width()) / width();
    GridResize();
    if (fGrid->model()->rowCount() > 0)
        fAttached = true;
    if (fGrid->isVisible() && fGrid->isEnabled())
        fGrid->setFocus();
    ShowCurrentRow();
    UpdateButtons();
}

void TShowSaleList::dsDocChange() {
    ShowCurrentRow();
}

void TShowSaleList::GoToRow(int row) {
    QAbstractItemModel *m = fGrid->model();
    if (!m || m->rowCount() == 0)
        return;
    row = qBound(0, row, m->rowCount() - 1);
    int column = fGrid->currentIndex().isValid() ? fGrid->currentIndex().column() : -1;
    if (column < 0 || fGrid->isColumnHidden(column))
        column = fGrid->IndexOfColumn(fKind.lpColumn);
    const QModelIndex target = m->index(row, qMax(0, column));
    fGrid->setCurrentIndex(target);
    fGrid->scrollTo(target);
}

void TShowSaleList::ShowCurrentRow() {
    QAbstractItemModel *m = fGrid->model();
    if (!m || m->rowCount() == 0) {
        fGrid->hide();
        fViewer->hide();
        fRowHTML.clear();
        return;
    }
    fGrid->show();
    fViewer->show();
    if (!fGrid->currentIndex().isValid()) {
        const bool attached = fAttached;
        fAttached = false;
        GoToRow(0);
        fAttached = attached;
    }
    const int row = fGrid->CurrentSourceRow();
    if (row < 0)
        return;
    // The current row alone, as the one-row document takes it.
    const QSqlRecord record = fRows->record(row);
    const TXmlDocument doc = fKind.purchase ? XmlUnLoaderDBToDOM->GetDomSinglePurchase(record)
                                            : XmlUnLoaderDBToDOM->GetDomSingleSale(record);
    fRowHTML = XmlTransormer->TransformXMLToHTML(doc, XSLDoc.get());
    fViewer->ViewHTML(fRowHTML);
}

void TShowSaleList::NavigatorClick(TNavigateBtn button) {
    QAbstractItemModel *m = fGrid->model();
    const int rows = m ? m->rowCount() : 0;
    const int current = fGrid->currentIndex().isValid() ? fGrid->currentIndex().row() : 0;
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
        fGrid->Proxy()->RefreshFilter();
        ShowCurrentRow();
        break;
    }
    UpdateButtons();
}

void TShowSaleList::UpdateButtons() {
    const int rows = fGrid->model() ? fGrid->model()->rowCount() : 0;
    const int current = fGrid->currentIndex().isValid() ? fGrid->currentIndex().row() : -1;
    fNav[nbFirst]->setEnabled(rows > 0 && current > 0);
    fNav[nbPrior]->setEnabled(rows > 0 && current > 0);
    fNav[nbNext]->setEnabled(rows > 0 && current < rows - 1);
    fNav[nbLast]->setEnabled(rows > 0 && current < rows - 1);
    fNav[nbRefresh]->setEnabled(true);
}

void TShowSaleList::GridResize() {
    const QAbstractItemModel *m = fGrid->model();
    if (!m)
        return;
    // Room for the scroll bar once there are two rows.
    const int w = fGridPanel->width() - (m->rowCount() >= 2 ? 35 : 0);
    static const double shares[] = {0.10, 0.20, 0.55, 0.15};
    for (int i = 0; i < fKind.columns.size() && i < 4; ++i) {
        const int c = fGrid->IndexOfColumn(fKind.columns[i].field);
        if (c >= 0)
            fGrid->setColumnWidth(c, int(w * shares[i]));
    }
}

void TShowSaleList::JvRestoreButtonClick() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TShowSaleList::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        fRestore->setVisible(isMaximized());
        fMaximize->setVisible(!isMaximized());
    }
}

void TShowSaleList::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The grid keeps its share of the window (the layout settles the
    // splitter's own size first).
    if (fS2Procent > 0) {
        if (QLayout *l = layout())
            l->activate();
        const int gridWidth = int(width() * fS2Procent);
        fSplitter->setSizes({gridWidth, qMax(0, fSplitter->width() - gridWidth - fSplitter->handleWidth())});
    }
}

bool TShowSaleList::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (watched == fGridPanel) {
            GridResize();
        } else if (watched == fNamePanel) {
            QAbstractButton *close = fNamePanel->JvCloseButton();
            // The strip places its close button after this filter has run.
            const int right = fNamePanel->width() - (close ? close->sizeHint().width() : 0);
            for (QAbstractButton *b : {fRestore, fMaximize}) {
                b->resize(b->sizeHint());
                b->move(right - b->width() - 8, (25 - b->height()) / 2);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
