#include "companies_ui/frmFirmyBrow.h"

#include "companies/FirmyDB.h"
#include "companies_ui/FiltrFirm.h"
#include "documents/XmlTransormer.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "shell/PathInit.h"
#include "store/QueryModel.h"
#include "store/dmJPK.h"
#include "uikit/BinLabel.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/Pictures.h"
#include "uikit/Placeholder.h"
#include "uikit/ShellButton.h"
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
    QString sourceName(int section) const {
        return sourceModel() ? sourceModel()->headerData(section, Qt::Horizontal).toString() : QString();
    }
};

} // namespace

TfrmFirmyBrow::TfrmFirmyBrow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmFirmyBrow"));
    resize(kDesignWidth, kDesignHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    if (TPathInit *paths = TPathInit::instance()) {
        sPathXSL = paths->sPathXSL;
        sPathINI = paths->sPathINI;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    panelGlowny_ = new TVantelPanel(this);
    panelGlowny_->setObjectName(QStringLiteral("PanelGlowny"));
    panelGlowny_->setBevelOuter(TVantelPanel::bvNone);
    panelGlowny_->setColor(Qt::white);
    auto *glowny = new QHBoxLayout(panelGlowny_);
    glowny->setContentsMargins(0, 0, 0, 0);
    splitter2_ = new QSplitter(Qt::Horizontal, panelGlowny_);
    splitter2_->setObjectName(QStringLiteral("Splitter2"));
    splitter2_->setChildrenCollapsible(false);
    splitter2_->setHandleWidth(3);
    splitter2_->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }"));
    glowny->addWidget(splitter2_);

    // Left: the list over its background picture.
    komunikaty_ = new QWidget(splitter2_);
    komunikaty_->setObjectName(QStringLiteral("Komunikaty"));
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
    left->addWidget(pnlGrid_, 0, 0);
    pnlGrid_->hide();

    // Right: the card above the bin.
    panelPrawy_ = new QWidget(splitter2_);
    panelPrawy_->setObjectName(QStringLiteral("PanelPrawy"));
    auto *right = new QVBoxLayout(panelPrawy_);
    right->setContentsMargins(0, 0, 0, 0);
    splitter3_ = new QSplitter(Qt::Vertical, panelPrawy_);
    splitter3_->setObjectName(QStringLiteral("Splitter3"));
    splitter3_->setChildrenCollapsible(false);
    splitter3_->setHandleWidth(3);
    splitter3_->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }"));
    right->addWidget(splitter3_);
    auto *cardHost = new QWidget(splitter3_);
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
    panelKosz_ = new TVantelPanel(splitter3_);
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
    bin->accepts = [](QObject *source) { return source && source->inherits("TVantelDBGrid"); };
    imageKosz_ = bin;
    kosz->addWidget(imageKosz_);
    splitter3_->setStretchFactor(0, 1);
    splitter3_->setStretchFactor(1, 0);
    splitter2_->setStretchFactor(0, 1);
    splitter2_->setStretchFactor(1, 0);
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
    buttons->addStretch(1);
    layout->addWidget(pnlButton);
    connect(btnRemove_, &TVantelButton::OnClick, this, [this] { UsunWybranaFirme(); });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("BrowserPopupMenu"));
    popup_->setToolTipsVisible(true);
    usun_ = popup_->addAction(QStringLiteral("Usuń wybraną firmę"));
    usun_->setObjectName(QStringLiteral("Usuwszystko2"));
    usun_->setToolTip(QStringLiteral("Usuwa wybraną firmę z listy"));
    usun_->setStatusTip(usun_->toolTip());
    connect(usun_, &QAction::triggered, this, [this] { UsunWybranaFirme(); });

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
    TdmJPK *dm = TdmJPK::instance();
    if (dm && dm->ViewJPKFirmy()) {
        auto *columns = new TFirmyColumns(this);
        columns->setSourceModel(dm->ViewJPKFirmy());
        grid_->setModel(columns);
        grid_->setColumnFieldName(dm->ViewJPKFirmy()->columnIndex(QStringLiteral("F_NIP")),
                                  QStringLiteral("F_NIP"));
        grid_->setColumnFieldName(dm->ViewJPKFirmy()->columnIndex(QStringLiteral("F_NAZWA_PEL")),
                                  QStringLiteral("F_NAZWA_PEL"));
    }
    // Only the NIP column sorts.
    connect(
        grid_, &TVantelDBGrid::OnBeforeTitleClick, this,
        [](TVantelDBGrid *grid, int column, bool &allow) {
            allow = grid->model()->headerData(column, Qt::Horizontal).toString() == QLatin1String("NIP");
        },
        Qt::DirectConnection);
    // The company list is shared: another reader may re-read it.
    connect(grid_->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { keptCompany_ = CurrentCompany(); });
    connect(grid_->model(), &QAbstractItemModel::modelReset, this, [this] {
        SetupColumns();
        if (!adjusting_ && isVisible()) {
            SelectCompany(keptCompany_);
            RefreshCard();
        }
    });
    connect(grid_->model(), &QAbstractItemModel::rowsInserted, this, [this] { GridResize(); });
    connect(grid_->model(), &QAbstractItemModel::rowsRemoved, this, [this] { GridResize(); });
    connect(grid_->model(), &QAbstractItemModel::layoutChanged, this, [this] { GridResize(); });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!adjusting_)
            RefreshCard();
    });
    pnlGrid_->installEventFilter(this);
    new TGridDragStarter(grid_, kDragMime, [this] { return CurrentCompany(); });
    SetupColumns();

    XmlTransormer = std::make_unique<TXmlTransormer>(sPathXSL);
    XSLDoc = XmlTransormer->GetXSLDocument(sPathXSL + QStringLiteral("jpk-subject.xsl"));
    viewer_ = new THTMLViewerIECh(this, panelParser_);
    parser->addWidget(viewer_);

    s2Procent_ = 285.0 / kDesignWidth;
    s3Procent_ = 57.0 / kDesignHeight;
    connect(splitter2_, &QSplitter::splitterMoved, this, [this] {
        if (width() > 0)
            s2Procent_ = double(panelPrawy_->width()) / width();
    });
    connect(splitter3_, &QSplitter::splitterMoved, this, [this] {
        if (height() > 0)
            s3Procent_ = double(panelKosz_->height()) / height();
    });

    filtrFirm_ = new TFiltrFirm(this, grid_);
    layout->insertWidget(0, filtrFirm_);
    connect(filtrFirm_, &TFiltrFirm::FilterChanged, this, [this] {
        SelectCompany(CurrentCompany());
        RefreshCard();
        GridResize();
    });
    ApplyProportions();
    FirstShow = true;
}

TfrmFirmyBrow::~TfrmFirmyBrow() {
    // The filter bar saves its settings as it goes.
    delete filtrFirm_;
    filtrFirm_ = nullptr;
}

void TfrmFirmyBrow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (FirstShow) {
        FormShowFirst();
        FirstShow = false;
    }
    RefreshList();
}

void TfrmFirmyBrow::FormShowFirst() {
    pnlGrid_->hide();
    filtrFirm_->show();
}

void TfrmFirmyBrow::RefreshList() {
    const int keep = CurrentCompany();
    if (TdmJPK *dm = TdmJPK::instance(); dm && dm->ViewJPKFirmy()) {
        adjusting_ = true;
        dm->ViewJPKFirmy()->refresh();
        adjusting_ = false;
    }
    filtrFirm_->FilterRefresh();
    SelectCompany(keep);
    RefreshCard();
}

void TfrmFirmyBrow::SetupColumns() {
    QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    const int nip = grid_->IndexOfColumn(QStringLiteral("F_NIP"));
    const int nazwa = grid_->IndexOfColumn(QStringLiteral("F_NAZWA_PEL"));
    for (int c = 0; c < m->columnCount(); ++c)
        grid_->setColumnHidden(c, c != nip && c != nazwa);
    QHeaderView *h = grid_->horizontalHeader();
    if (nip >= 0 && nazwa >= 0 && h->visualIndex(nip) > h->visualIndex(nazwa))
        h->moveSection(h->visualIndex(nip), h->visualIndex(nazwa));
    GridResize();
}

void TfrmFirmyBrow::GridResize() {
    const QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    const int w = m->rowCount() < 2 ? pnlGrid_->width() : pnlGrid_->width() - 33;
    const int nip = grid_->IndexOfColumn(QStringLiteral("F_NIP"));
    const int nazwa = grid_->IndexOfColumn(QStringLiteral("F_NAZWA_PEL"));
    if (nip >= 0)
        grid_->setColumnWidth(nip, int(w * 0.15));
    if (nazwa >= 0)
        grid_->setColumnWidth(nazwa, int(w * 0.85));
}

void TfrmFirmyBrow::ApplyProportions() {
    const int total = splitter2_->width();
    const int rightWidth = int(width() * s2Procent_);
    splitter2_->setSizes({qMax(0, total - rightWidth - splitter2_->handleWidth()), rightWidth});
    const int binHeight = int(height() * s3Procent_);
    splitter3_->setSizes({qMax(0, splitter3_->height() - binHeight - splitter3_->handleWidth()), binHeight});
}

void TfrmFirmyBrow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Layouts settle the splitters' own sizes first.
    if (QLayout *l = layout())
        l->activate();
    ApplyProportions();
}

bool TfrmFirmyBrow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == pnlGrid_ && event->type() == QEvent::Resize) {
        GridResize();
    }
    return QWidget::eventFilter(watched, event);
}

int TfrmFirmyBrow::CurrentCompany() const {
    const int row = grid_->CurrentSourceRow();
    const int column = grid_->IndexOfColumn(QStringLiteral("F_ID"));
    if (row < 0 || column < 0 || !grid_->SourceModel())
        return -1;
    bool ok = false;
    const int id = grid_->SourceModel()->index(row, column).data(Qt::EditRole).toInt(&ok);
    return ok ? id : -1;
}

void TfrmFirmyBrow::SelectCompany(int idFirma) {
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
    const QModelIndex target = view->index(row, nip >= 0 ? nip : 0);
    adjusting_ = true;
    grid_->setCurrentIndex(target);
    grid_->scrollTo(target);
    adjusting_ = false;
}

void TfrmFirmyBrow::RefreshCard() {
    QAbstractItemModel *view = grid_->model();
    if (!view || view->rowCount() == 0 || !grid_->SourceModel()) {
        pnlGrid_->hide();
        panelParser_->hide();
        cardHTML_.clear();
        return;
    }
    if (!grid_->currentIndex().isValid())
        SelectCompany(-1);
    pnlGrid_->show();
    panelParser_->show();
    viewer_->show();

    const QAbstractItemModel *m = grid_->SourceModel();
    const int row = grid_->CurrentSourceRow();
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
    QSqlRecord record;
    for (const Field &f : fields) {
        QSqlField field(QLatin1String(f.name), QMetaType(QMetaType::QString));
        field.setValue(f.value);
        record.append(field);
    }

    TdmJPK *dm = TdmJPK::instance();
    const int idDok = dm ? TFirmyDB(dm->Connection()).FirstDocument(CurrentCompany()) : 0;
    TXmlUnLoaderDBToDOM unloader(idDok, dm ? dm->Connection() : QSqlDatabase());
    const TXmlDocument doc = unloader.GetDomSubject(record);
    cardHTML_ = XmlTransormer->TransformXMLToHTML(doc, XSLDoc.get());
    viewer_->ViewHTML(cardHTML_);
}

void TfrmFirmyBrow::FocusGrid() {
    if (grid_->isVisible() && grid_->isEnabled())
        grid_->setFocus();
}

void TfrmFirmyBrow::ImageKoszDragDrop(QObject *Source) {
    if (Source && Source->inherits("TVantelDBGrid"))
        UsunWybranaFirme();
}

void TfrmFirmyBrow::UsunWybranaFirme() {
    TdmJPK *dm = TdmJPK::instance();
    const int k = CurrentCompany();
    if (!dm || !grid_->model() || grid_->model()->rowCount() == 0 || k <= 0)
        return;
    auto done = [this] { FocusGrid(); };
    if (!GetDecision(kMsgAskDelete, this))
        return done();
    TFirmyDB db(dm->Connection());
    const int sent = db.SentDocuments(k);
    if (sent < 0) {
        GetMessage(kMsgDeleteFailed + QStringLiteral("\r\n") + db.errorText(), this);
        return done();
    }
    if (sent > 0) {
        GetMessage(kMsgHasSent, this);
        return done();
    }
    const int documents = db.Documents(k);
    if (documents < 0) {
        GetMessage(kMsgDeleteFailed + QStringLiteral("\r\n") + db.errorText(), this);
        return done();
    }
    if (documents > 0 && !GetDecision(kMsgAskDocuments, this))
        return done();
    const TFirmyDB::TDeleteResult result = db.DeleteCompany(k);
    switch (result) {
    case TFirmyDB::drHasSent:
        GetMessage(kMsgHasSent, this);
        break;
    case TFirmyDB::drFailed:
        GetMessage(kMsgDeleteFailed + QStringLiteral("\r\n") + db.errorText(), this);
        break;
    case TFirmyDB::drDeleted:
    case TFirmyDB::drNotFound:
        break;
    }
    // The list, and the send view's documents the cascade took with it.
    const int next = [this] {
        const QModelIndex cur = grid_->currentIndex();
        if (!cur.isValid())
            return -1;
        const int idColumn = grid_->IndexOfColumn(QStringLiteral("F_ID"));
        const int neighbour = cur.row() + 1 < grid_->model()->rowCount() ? cur.row() + 1 : cur.row() - 1;
        if (neighbour < 0 || idColumn < 0)
            return -1;
        return grid_->SourceModel()
            ->data(grid_->SourceIndex(grid_->model()->index(neighbour, idColumn)), Qt::EditRole)
            .toInt();
    }();
    adjusting_ = true;
    dm->ViewJPKFirmy()->refresh();
    if (dm->ViewJPKDokumenty())
        dm->ViewJPKDokumenty()->refresh();
    adjusting_ = false;
    SelectCompany(result == TFirmyDB::drDeleted ? next : k);
    RefreshCard();
    done();
}
