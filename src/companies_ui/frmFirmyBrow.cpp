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

    fPanelGlowny = new TVantelPanel(this);
    fPanelGlowny->setObjectName(QStringLiteral("PanelGlowny"));
    fPanelGlowny->setBevelOuter(TVantelPanel::bvNone);
    fPanelGlowny->setColor(Qt::white);
    auto *glowny = new QHBoxLayout(fPanelGlowny);
    glowny->setContentsMargins(0, 0, 0, 0);
    fSplitter2 = new QSplitter(Qt::Horizontal, fPanelGlowny);
    fSplitter2->setObjectName(QStringLiteral("Splitter2"));
    fSplitter2->setChildrenCollapsible(false);
    fSplitter2->setHandleWidth(3);
    fSplitter2->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }"));
    glowny->addWidget(fSplitter2);

    // Left: the list over its background picture.
    fKomunikaty = new QWidget(fSplitter2);
    fKomunikaty->setObjectName(QStringLiteral("Komunikaty"));
    auto *left = new QGridLayout(fKomunikaty);
    left->setContentsMargins(0, 0, 0, 0);
    auto *image1 = new TPlaceholder(fKomunikaty);
    image1->setObjectName(QStringLiteral("Image1"));
    left->addWidget(image1, 0, 0);
    fPnlGrid = new QWidget(fKomunikaty);
    fPnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    fPnlGrid->setAutoFillBackground(true);
    QPalette gp = fPnlGrid->palette();
    gp.setColor(QPalette::Window, QColor(160, 160, 160));
    fPnlGrid->setPalette(gp);
    auto *gridLayout = new QVBoxLayout(fPnlGrid);
    gridLayout->setContentsMargins(1, 1, 1, 1);
    fGrid = new TVantelDBGrid(fPnlGrid);
    fGrid->setObjectName(QStringLiteral("grdData"));
    gridLayout->addWidget(fGrid);
    left->addWidget(fPnlGrid, 0, 0);
    fPnlGrid->hide();

    // Right: the card above the bin.
    fPanelPrawy = new QWidget(fSplitter2);
    fPanelPrawy->setObjectName(QStringLiteral("PanelPrawy"));
    auto *right = new QVBoxLayout(fPanelPrawy);
    right->setContentsMargins(0, 0, 0, 0);
    fSplitter3 = new QSplitter(Qt::Vertical, fPanelPrawy);
    fSplitter3->setObjectName(QStringLiteral("Splitter3"));
    fSplitter3->setChildrenCollapsible(false);
    fSplitter3->setHandleWidth(3);
    fSplitter3->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }"));
    right->addWidget(fSplitter3);
    auto *cardHost = new QWidget(fSplitter3);
    auto *card = new QGridLayout(cardHost);
    card->setContentsMargins(0, 0, 0, 0);
    auto *imageParser = new TPlaceholder(cardHost);
    imageParser->setObjectName(QStringLiteral("ImageParser"));
    card->addWidget(imageParser, 0, 0);
    fPanelParser = new QWidget(cardHost);
    fPanelParser->setObjectName(QStringLiteral("PanelParser"));
    auto *parser = new QVBoxLayout(fPanelParser);
    parser->setContentsMargins(0, 0, 0, 0);
    card->addWidget(fPanelParser, 0, 0);
    fPanelParser->hide();
    fPanelKosz = new TVantelPanel(fSplitter3);
    fPanelKosz->setObjectName(QStringLiteral("PanelKosz"));
    fPanelKosz->setBevelOuter(TVantelPanel::bvNone);
    fPanelKosz->setColor(QColor(200, 200, 200));
    fPanelKosz->setMinimumHeight(20);
    auto *kosz = new QVBoxLayout(fPanelKosz);
    kosz->setContentsMargins(0, 0, 0, 0);
    auto *bin = new TBinLabel(fPanelKosz);
    bin->setObjectName(QStringLiteral("ImageKosz"));
    bin->setToolTip(QStringLiteral("Przeciągnij tu firmę, aby ją usunąć"));
    bin->onDrop = [this](QObject *source) { ImageKoszDragDrop(source); };
    bin->accepts = [](QObject *source) { return source && source->inherits("TVantelDBGrid"); };
    fImageKosz = bin;
    kosz->addWidget(fImageKosz);
    fSplitter3->setStretchFactor(0, 1);
    fSplitter3->setStretchFactor(1, 0);
    fSplitter2->setStretchFactor(0, 1);
    fSplitter2->setStretchFactor(1, 0);
    layout->addWidget(fPanelGlowny, 1);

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
    fBtnRemove = makeShellButton(plnButtonChild, QStringLiteral("Usuń"));
    fBtnRemove->setObjectName(QStringLiteral("btnRemove"));
    fBtnRemove->setHint(QStringLiteral("Usuwa wybraną firmę z listy"));
    buttons->addWidget(fBtnRemove);
    buttons->addStretch(1);
    layout->addWidget(pnlButton);
    connect(fBtnRemove, &TVantelButton::OnClick, this, [this] { UsunWybranaFirme(); });

    fPopup = new QMenu(this);
    fPopup->setObjectName(QStringLiteral("BrowserPopupMenu"));
    fPopup->setToolTipsVisible(true);
    fUsun = fPopup->addAction(QStringLiteral("Usuń wybraną firmę"));
    fUsun->setObjectName(QStringLiteral("Usuwszystko2"));
    fUsun->setToolTip(QStringLiteral("Usuwa wybraną firmę z listy"));
    fUsun->setStatusTip(fUsun->toolTip());
    connect(fUsun, &QAction::triggered, this, [this] { UsunWybranaFirme(); });

    // The grid.
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setStyleHint(QFont::SansSerif);
    gridFont.setPixelSize(12);
    fGrid->setFont(gridFont);
    QFont titleFont = gridFont;
    titleFont.setPixelSize(13);
    fGrid->horizontalHeader()->setFont(titleFont);
    fGrid->setOptionsEx(TVantelDBGrid::goAllowSort | TVantelDBGrid::goRowShadow);
    fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fGrid->horizontalHeader()->setHighlightSections(false);
    fGrid->horizontalHeader()->setMouseTracking(true);
    fGrid->setPopupMenu(fPopup);
    TdmJPK *dm = TdmJPK::instance();
    if (dm && dm->ViewJPKFirmy()) {
        auto *columns = new TFirmyColumns(this);
        columns->setSourceModel(dm->ViewJPKFirmy());
        fGrid->setModel(columns);
        fGrid->setColumnFieldName(dm->ViewJPKFirmy()->columnIndex(QStringLiteral("F_NIP")),
                                  QStringLiteral("F_NIP"));
        fGrid->setColumnFieldName(dm->ViewJPKFirmy()->columnIndex(QStringLiteral("F_NAZWA_PEL")),
                                  QStringLiteral("F_NAZWA_PEL"));
    }
    // Only the NIP column sorts.
    connect(
        fGrid, &TVantelDBGrid::OnBeforeTitleClick, this,
        [](TVantelDBGrid *grid, int column, bool &allow) {
            allow = grid->model()->headerData(column, Qt::Horizontal).toString() == QLatin1String("NIP");
        },
        Qt::DirectConnection);
    // The company list is shared: another reader may re-read it.
    connect(fGrid->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { fKeptCompany = CurrentCompany(); });
    connect(fGrid->model(), &QAbstractItemModel::modelReset, this, [this] {
        SetupColumns();
        if (!fAdjusting && isVisible()) {
            SelectCompany(fKeptCompany);
            RefreshCard();
        }
    });
    connect(fGrid->model(), &QAbstractItemModel::rowsInserted, this, [this] { GridResize(); });
    connect(fGrid->model(), &QAbstractItemModel::rowsRemoved, this, [this] { GridResize(); });
    connect(fGrid->model(), &QAbstractItemModel::layoutChanged, this, [this] { GridResize(); });
    connect(fGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!fAdjusting)
            RefreshCard();
    });
    fPnlGrid->installEventFilter(this);
    new TGridDragStarter(fGrid, kDragMime, [this] { return CurrentCompany(); });
    SetupColumns();

    XmlTransormer = std::make_unique<TXmlTransormer>(sPathXSL);
    XSLDoc = XmlTransormer->GetXSLDocument(sPathXSL + QStringLiteral("jpk-subject.xsl"));
    fViewer = new THTMLViewerIECh(this, fPanelParser);
    parser->addWidget(fViewer);

    fS2Procent = 285.0 / kDesignWidth;
    fS3Procent = 57.0 / kDesignHeight;
    connect(fSplitter2, &QSplitter::splitterMoved, this, [this] {
        if (width() > 0)
            fS2Procent = double(fPanelPrawy->width()) / width();
    });
    connect(fSplitter3, &QSplitter::splitterMoved, this, [this] {
        if (height() > 0)
            fS3Procent = double(fPanelKosz->height()) / height();
    });

    fFiltrFirm = new TFiltrFirm(this, fGrid);
    layout->insertWidget(0, fFiltrFirm);
    connect(fFiltrFirm, &TFiltrFirm::FilterChanged, this, [this] {
        SelectCompany(CurrentCompany());
        RefreshCard();
        GridResize();
    });
    ApplyProportions();
    FirstShow = true;
}

TfrmFirmyBrow::~TfrmFirmyBrow() {
    // The filter bar saves its settings as it goes.
    delete fFiltrFirm;
    fFiltrFirm = nullptr;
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
    fPnlGrid->hide();
    fFiltrFirm->show();
}

void TfrmFirmyBrow::RefreshList() {
    const int keep = CurrentCompany();
    if (TdmJPK *dm = TdmJPK::instance(); dm && dm->ViewJPKFirmy()) {
        fAdjusting = true;
        dm->ViewJPKFirmy()->refresh();
        fAdjusting = false;
    }
    fFiltrFirm->FilterRefresh();
    SelectCompany(keep);
    RefreshCard();
}

void TfrmFirmyBrow::SetupColumns() {
    QAbstractItemModel *m = fGrid->model();
    if (!m)
        return;
    const int nip = fGrid->IndexOfColumn(QStringLiteral("F_NIP"));
    const int nazwa = fGrid->IndexOfColumn(QStringLiteral("F_NAZWA_PEL"));
    for (int c = 0; c < m->columnCount(); ++c)
        fGrid->setColumnHidden(c, c != nip && c != nazwa);
    QHeaderView *h = fGrid->horizontalHeader();
    if (nip >= 0 && nazwa >= 0 && h->visualIndex(nip) > h->visualIndex(nazwa))
        h->moveSection(h->visualIndex(nip), h->visualIndex(nazwa));
    GridResize();
}

void TfrmFirmyBrow::GridResize() {
    const QAbstractItemModel *m = fGrid->model();
    if (!m)
        return;
    const int w = m->rowCount() < 2 ? fPnlGrid->width() : fPnlGrid->width() - 33;
    const int nip = fGrid->IndexOfColumn(QStringLiteral("F_NIP"));
    const int nazwa = fGrid->IndexOfColumn(QStringLiteral("F_NAZWA_PEL"));
    if (nip >= 0)
        fGrid->setColumnWidth(nip, int(w * 0.15));
    if (nazwa >= 0)
        fGrid->setColumnWidth(nazwa, int(w * 0.85));
}

void TfrmFirmyBrow::ApplyProportions() {
    const int total = fSplitter2->width();
    const int rightWidth = int(width() * fS2Procent);
    fSplitter2->setSizes({qMax(0, total - rightWidth - fSplitter2->handleWidth()), rightWidth});
    const int binHeight = int(height() * fS3Procent);
    fSplitter3->setSizes({qMax(0, fSplitter3->height() - binHeight - fSplitter3->handleWidth()), binHeight});
}

void TfrmFirmyBrow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Layouts settle the splitters' own sizes first.
    if (QLayout *l = layout())
        l->activate();
    ApplyProportions();
}

bool TfrmFirmyBrow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == fPnlGrid && event->type() == QEvent::Resize) {
        GridResize();
    }
    return QWidget::eventFilter(watched, event);
}

int TfrmFirmyBrow::CurrentCompany() const {
    const int row = fGrid->CurrentSourceRow();
    const int column = fGrid->IndexOfColumn(QStringLiteral("F_ID"));
    if (row < 0 || column < 0 || !fGrid->SourceModel())
        return -1;
    bool ok = false;
    const int id = fGrid->SourceModel()->index(row, column).data(Qt::EditRole).toInt(&ok);
    return ok ? id : -1;
}

void TfrmFirmyBrow::SelectCompany(int idFirma) {
    QAbstractItemModel *view = fGrid->model();
    QAbstractItemModel *source = fGrid->SourceModel();
    if (!view || !source || view->rowCount() == 0)
        return;
    const int idColumn = fGrid->IndexOfColumn(QStringLiteral("F_ID"));
    int row = 0;
    if (idFirma > 0 && idColumn >= 0)
        for (int r = 0; r < view->rowCount(); ++r) {
            const QModelIndex s = fGrid->SourceIndex(view->index(r, idColumn));
            if (source->data(s, Qt::EditRole).toInt() == idFirma) {
                row = r;
                break;
            }
        }
    const int nip = fGrid->IndexOfColumn(QStringLiteral("F_NIP"));
    const QModelIndex target = view->index(row, nip >= 0 ? nip : 0);
    fAdjusting = true;
    fGrid->setCurrentIndex(target);
    fGrid->scrollTo(target);
    fAdjusting = false;
}

void TfrmFirmyBrow::RefreshCard() {
    QAbstractItemModel *view = fGrid->model();
    if (!view || view->rowCount() == 0 || !fGrid->SourceModel()) {
        fPnlGrid->hide();
        fPanelParser->hide();
        fCardHTML.clear();
        return;
    }
    if (!fGrid->currentIndex().isValid())
        SelectCompany(-1);
    fPnlGrid->show();
    fPanelParser->show();
    fViewer->show();

    const QAbstractItemModel *m = fGrid->SourceModel();
    const int row = fGrid->CurrentSourceRow();
    auto value = [&](const char *column) {
        const int c = fGrid->IndexOfColumn(QLatin1String(column));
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
    fCardHTML = XmlTransormer->TransformXMLToHTML(doc, XSLDoc.get());
    fViewer->ViewHTML(fCardHTML);
}

void TfrmFirmyBrow::FocusGrid() {
    if (fGrid->isVisible() && fGrid->isEnabled())
        fGrid->setFocus();
}

void TfrmFirmyBrow::ImageKoszDragDrop(QObject *Source) {
    if (Source && Source->inherits("TVantelDBGrid"))
        UsunWybranaFirme();
}

void TfrmFirmyBrow::UsunWybranaFirme() {
    TdmJPK *dm = TdmJPK::instance();
    const int k = CurrentCompany();
    if (!dm || !fGrid->model() || fGrid->model()->rowCount() == 0 || k <= 0)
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
        const QModelIndex cur = fGrid->currentIndex();
        if (!cur.isValid())
            return -1;
        const int idColumn = fGrid->IndexOfColumn(QStringLiteral("F_ID"));
        const int neighbour = cur.row() + 1 < fGrid->model()->rowCount() ? cur.row() + 1 : cur.row() - 1;
        if (neighbour < 0 || idColumn < 0)
            return -1;
        return fGrid->SourceModel()
            ->data(fGrid->SourceIndex(fGrid->model()->index(neighbour, idColumn)), Qt::EditRole)
            .toInt();
    }();
    fAdjusting = true;
    dm->ViewJPKFirmy()->refresh();
    if (dm->ViewJPKDokumenty())
        dm->ViewJPKDokumenty()->refresh();
    fAdjusting = false;
    SelectCompany(result == TFirmyDB::drDeleted ? next : k);
    RefreshCard();
    done();
}
