#include "submission_ui/frmWysylka.h"

#include "documents/XmlTransormer.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "documents_ui/HTMLViewerIECh.h"
#include "documents_ui/ShowPurchaseList.h"
#include "documents_ui/ShowSaleList.h"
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
#include "submission_ui/frmShowUPO.h"
#include "uikit/BinLabel.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/Pictures.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ShellButton.h"
#include "widgets/GridDragStarter.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDBGrid.h"
#include "widgets/VantelDrawMenu.h"
#include "widgets/VantelPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kBlanks14 = QString(14, QLatin1Char(' '));
const QString kMsgWorking = QStringLiteral("Operacja w toku......Proszę czekać");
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

// The list's columns: field, title, share of the list panel's width.
struct TColumnSpec {
    const char *field;
    const char *title;
    double share;
};
const TColumnSpec kColumns[] = {
    {"D_ID", "LP", 0.04},
    {"D_CZY_ZAZNACZONO", "√", 0.03},
    {"F_NIP", "NIP", 0.10},
    {"F_NAZWA_SKR", "NAZWA FIRMY", 0.40},
    {"D_NAZWA", "NAZWA DOKUMENTU", 0.13},
    {"D_DATA_UTWORZENIA", "UTWORZONO", 0.12},
    {"D_DATA_WYSYLKI", "WYSŁANO", 0.12},
    {"D_STATUS_STR", "UPO", 0.06},
};

// A question asked in the middle of work is answered with the normal cursor.
struct NormalCursor {
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
};

// The document list over the data module's documents view: titles, the
// mark as a check box, dates as text, and the look of a row (red when
// marked, italic dark green with a UPO code).
class TWysylkaColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            const QString name = sourceName(section);
            for (const TColumnSpec &c : kColumns)
                if (name == QLatin1String(c.field))
                    return name == QLatin1String("D_CZY_ZAZNACZONO") && !markTitle
                               ? QStringLiteral(".")
                               : QString::fromUtf8(c.title);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid())
            return {};
        const QString name = sourceName(index.column());
        const bool markColumn = name == QLatin1String("D_CZY_ZAZNACZONO");
        switch (role) {
        case Qt::DisplayRole:
            if (markColumn)
                return QString();
            if (name == QLatin1String("D_DATA_UTWORZENIA") || name == QLatin1String("D_DATA_WYSYLKI")) {
                const QDateTime when = QIdentityProxyModel::data(index, Qt::EditRole).toDateTime();
                // The time is in the detail panel's send information.
                return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd")) : QString();
            }
            return QIdentityProxyModel::data(index, Qt::EditRole).toString().trimmed();
        case Qt::ToolTipRole:
            // A narrow column still tells its whole text.
            return markColumn ? QVariant() : data(index, Qt::DisplayRole);
        case Qt::CheckStateRole:
            if (markColumn)
                return QIdentityProxyModel::data(index, Qt::EditRole).toInt() == 1 ? Qt::Checked
                                                                                   : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            if (name != QLatin1String("F_NAZWA_SKR") && name != QLatin1String("D_NAZWA"))
                return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole: {
            if (markColumn || !hasUpo(index.row()))
                return {};
            QFont f = font;
            f.setItalic(true);
            return f;
        }
        case Qt::ForegroundRole:
            if (markColumn)
                return {};
            if (value(index.row(), QStringLiteral("D_CZY_ZAZNACZONO")).toInt() == 1)
                return QColor(Qt::red);
            if (hasUpo(index.row()))
                return Look::DarkGreen;
            return {};
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override {
        return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
    }

    bool markTitle = false;
    QFont font;

private:
    QString sourceName(int section) const {
        return sourceModel() ? sourceModel()->headerData(section, Qt::Horizontal).toString() : QString();
    }
    QVariant value(int row, const QString &field) const {
        auto *m = qobject_cast<TQueryModel *>(sourceModel());
        return m ? m->value(row, field) : QVariant();
    }
    bool hasUpo(int row) const {
        return !value(row, QStringLiteral("D_STATUS_UPO")).toString().trimmed().isEmpty();
    }
};

// A picture drawn to the size of its place: the product mark, faint.
class TPlaceholder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.drawPixmap(0, 0, Pictures::logBackground(width(), height()));
    }
};

} // namespace

TfrmWysylka::TfrmWysylka(const TPathInit &paths, TdmJPK &dm, QWidget *parent) : QWidget(parent), dm_(dm) {
    setObjectName(QStringLiteral("frmWysylka"));
    resize(kDesignWidth, kDesignHeight);
    sPathXSD = paths.sPathXSD;
    sPathJPK = paths.sPathJPK;
    sPathINI = paths.sPathINI;
    sPathXSL = paths.sPathXSL;
    sPathTMP = paths.sPathTMP;
    sPathEXE = paths.sPathEXE;
    exportFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    XmlTransormer = std::make_unique<TXmlTransormer>(sPathXSL);
    XSLDoc = XmlTransormer->GetXSLDocument(sPathXSL + QStringLiteral("jpk-send.xsl"));

    buildPanels();
    buildButtons();
    // Where sending goes, above the buttons (submission_ui/GatewayNote.h).
    static_cast<QVBoxLayout *>(layout())->insertWidget(
        layout()->count() - 1,
        new TGatewayNote([] { return TGatewaySettings::load(*PathInit()); }, testowa_, this));
    buildMenus();
    InitColor();

    filtrSend_ = new TFiltrSend(this, grid_, dm_.Connection(), sPathINI);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, filtrSend_);
    connect(filtrSend_, &TFiltrSend::FilterChanged, this, [this] {
        if (grid_->model() && grid_->model()->rowCount() > 0 && !grid_->currentIndex().isValid())
            SelectDocument(keptId_);
        ShowOrHideList();
        GridResize();
    });

    s1Procent_ = 150.0 / kDesignHeight;
    s2Procent_ = 285.0 / kDesignWidth;
    s3Procent_ = 70.0 / kDesignHeight;
    ApplyProportions();
    FirstShow = true;
}

TfrmWysylka::~TfrmWysylka() {
    if (thread_) {
        // Stops after the document in hand; a question it waits for gives up.
        job_->requestStop();
        thread_->quit();
        thread_->wait();
        delete job_;
        job_ = nullptr;
        QApplication::restoreOverrideCursor();
    }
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

    splitter2_ = new QSplitter(Qt::Horizontal, this);
    splitter2_->setObjectName(QStringLiteral("Splitter2"));
    splitter2_->setChildrenCollapsible(false);
    splitter2_->setHandleWidth(3);
    layout->addWidget(splitter2_, 1);

    // Left: the message log above the list.
    splitter1_ = new QSplitter(Qt::Vertical, splitter2_);
    splitter1_->setObjectName(QStringLiteral("Splitter1"));
    splitter1_->setChildrenCollapsible(false);
    splitter1_->setHandleWidth(3);
    komunikaty_ = new QWidget(splitter1_);
    komunikaty_->setObjectName(QStringLiteral("Komunikaty"));
    auto *kl = new QGridLayout(komunikaty_);
    kl->setContentsMargins(0, 0, 0, 0);
    RM = new TRitchEditMessages(komunikaty_);
    RM->setObjectName(QStringLiteral("RM"));
    kl->addWidget(RM, 0, 0);

    panelLewy_ = new QWidget(splitter1_);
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
    splitter1_->setStretchFactor(0, 0);
    splitter1_->setStretchFactor(1, 1);

    // Right: the details above the bin.
    panelPrawy_ = new QWidget(splitter2_);
    panelPrawy_->setObjectName(QStringLiteral("PanelPrawy"));
    auto *right = new QVBoxLayout(panelPrawy_);
    right->setContentsMargins(0, 0, 0, 0);
    splitter3_ = new QSplitter(Qt::Vertical, panelPrawy_);
    splitter3_->setObjectName(QStringLiteral("Splitter3"));
    splitter3_->setChildrenCollapsible(false);
    splitter3_->setHandleWidth(3);
    right->addWidget(splitter3_);
    parser_ = new QWidget(splitter3_);
    parser_->setObjectName(QStringLiteral("PanelParser"));
    auto *parser = new QGridLayout(parser_);
    parser->setContentsMargins(0, 0, 0, 0);
    auto *imageParser = new TPlaceholder(parser_);
    imageParser->setObjectName(QStringLiteral("ImageParser"));
    parser->addWidget(imageParser, 0, 0);
    parserContent_ = new QWidget(parser_);
    parserContent_->setObjectName(QStringLiteral("Nodes"));
    auto *nl = new QVBoxLayout(parserContent_);
    nl->setContentsMargins(4, 2, 4, 4);
    nl->setSpacing(2);
    auto *wybor = new QWidget(parserContent_);
    wybor->setObjectName(QStringLiteral("wybor"));
    auto *wl = new QHBoxLayout(wybor);
    wl->setContentsMargins(0, 0, 0, 0);
    rbInfo_ = new QRadioButton(QStringLiteral("Info"), wybor);
    rbInfo_->setObjectName(QStringLiteral("rbInfo"));
    fRbNaglowek = new QRadioButton(QStringLiteral("Nagłówek"), wybor);
    fRbNaglowek->setObjectName(QStringLiteral("rbNaglowek"));
    fRbSumy = new QRadioButton(QStringLiteral("Sumy"), wybor);
    fRbSumy->setObjectName(QStringLiteral("rbSumy"));
    fRbVat7 = new QRadioButton(QStringLiteral("VAT-7"), wybor);
    fRbVat7->setObjectName(QStringLiteral("rbVat7"));
    rbInfo_->setChecked(true);
    for (QRadioButton *r : {rbInfo_, fRbNaglowek, fRbSumy, fRbVat7}) {
        wl->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TfrmWysylka::allClick);
    }
    wl->addStretch(1);
    nl->addWidget(wybor);
    viewer_ = new THTMLViewerIECh(this, parserContent_);
    nl->addWidget(viewer_, 1);
    parser->addWidget(parserContent_, 0, 0);
    parserContent_->hide();

    panelKosz_ = new QWidget(splitter3_);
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
    splitter3_->setStretchFactor(0, 1);
    splitter3_->setStretchFactor(1, 0);
    splitter2_->setStretchFactor(0, 1);
    splitter2_->setStretchFactor(1, 0);

    connect(splitter1_, &QSplitter::splitterMoved, this, [this] {
        if (adjusting_ || height() <= 0)
            return;
        Splitter1Position = komunikaty_->height();
        s1Procent_ = double(Splitter1Position) / height();
    });
    connect(splitter2_, &QSplitter::splitterMoved, this, [this] {
        if (adjusting_ || width() <= 0)
            return;
        Splitter2Position = panelPrawy_->width();
        s2Procent_ = double(Splitter2Position) / width();
    });
    connect(splitter3_, &QSplitter::splitterMoved, this, [this] {
        if (!adjusting_ && height() > 0)
            s3Procent_ = double(panelKosz_->height()) / height();
    });

    // The grid.
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setStyleHint(QFont::SansSerif);
    gridFont.setPixelSize(12);
    grid_->setFont(gridFont);
    QFont titleFont = gridFont;
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    grid_->horizontalHeader()->setFont(titleFont);
    grid_->setOptionsEx(TVantelDBGrid::goAllowSort | TVantelDBGrid::goRowShadow);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setMouseTracking(true);
    // The narrow columns (LP, the mark) get their share, not the style's minimum.
    grid_->horizontalHeader()->setMinimumSectionSize(8);
    grid_->setAcceptDrops(true);
    if (TQueryModel *docs = dm_.ViewJPKDokumenty()) {
        auto *columns = new TWysylkaColumns(this);
        columns->font = gridFont;
        columns->setSourceModel(docs);
        grid_->setModel(columns);
        for (const TColumnSpec &c : kColumns)
            grid_->setColumnFieldName(docs->columnIndex(QLatin1String(c.field)), QLatin1String(c.field));
    }
    // Every column sorts but the company's name.
    connect(
        grid_, &TVantelDBGrid::OnBeforeTitleClick, this,
        [](TVantelDBGrid *grid, int column, bool &allow) {
            allow = grid->FieldName(column) != QLatin1String("F_NAZWA_SKR");
        },
        Qt::DirectConnection);
    if (QAbstractItemModel *m = grid_->model()) {
        // The list is shared: another view may re-read it.
        connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            if (const int id = CurrentDocument())
                keptId_ = id;
        });
        connect(m, &QAbstractItemModel::modelReset, this, [this] {
            SetupColumns();
            if (!adjusting_) {
                SelectDocument(keptId_);
                ShowOrHideList();
            }
        });
        connect(m, &QAbstractItemModel::rowsInserted, this, [this] { GridResize(); });
        connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { GridResize(); });
        connect(m, &QAbstractItemModel::layoutChanged, this, [this] { GridResize(); });
    }
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!adjusting_)
            ShowDocumentDetails();
    });
    connect(grid_, &QAbstractItemView::clicked, this, &TfrmWysylka::dbgDokumentyCellClick);
    pnlGrid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    new TGridDragStarter(grid_, kDragMime, [this] { return CurrentDocument(); });
    SetupColumns();
}

void TfrmWysylka::buildButtons() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelPrzyciski"));
    bar->setFixedHeight(40);
    Look::fill(bar, Look::ButtonShadow);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 1, 0, 0);
    przyciski_ = new QWidget(bar);
    przyciski_->setObjectName(QStringLiteral("Przyciski"));
    bl->addWidget(przyciski_);
    auto *pl = new QHBoxLayout(przyciski_);
    pl->setContentsMargins(8, 5, 8, 5);
    pl->setSpacing(5);
    const auto add = [&](const QString &name, const QString &caption, int width) {
        TVantelButton *b = makeShellButton(przyciski_, caption);
        b->setObjectName(name);
        b->setFixedSize(width, 28);
        pl->addWidget(b);
        buttons_ << b;
        return b;
    };
    TVantelButton *wyslij = add(QStringLiteral("btnWyslij"), QStringLiteral("Wyślij zaznaczone"), 128);
    wyslij->setHint(QStringLiteral("Wysyła zaznaczone dokumenty do bramki Ministerstwa Finansów"));
    testowa_ = new QCheckBox(QStringLiteral("Wysyłka Testowa"), przyciski_);
    testowa_->setObjectName(QStringLiteral("checkWysylkaTestowa"));
    testowa_->setChecked(false);
    QPalette tp = testowa_->palette();
    tp.setColor(QPalette::WindowText, Qt::red);
    testowa_->setPalette(tp);
    QFont tf = testowa_->font();
    tf.setBold(true);
    testowa_->setFont(tf);
    pl->addWidget(testowa_);
    pl->addSpacing(4);
    add(QStringLiteral("btnUPO"), QStringLiteral("UPO"), 58);
    add(QStringLiteral("btnPokaz"), QStringLiteral("Pokaż"), 66);
    add(QStringLiteral("btnZaznacz"), QStringLiteral("Zaznacz"), 74);
    add(QStringLiteral("btnOdznacz"), QStringLiteral("Odznacz"), 74);
    add(QStringLiteral("btnUsun"), QStringLiteral("Usuń"), 60);
    add(QStringLiteral("btnDrukuj"), QStringLiteral("Drukuj"), 66);
    TVantelButton *eksport = add(QStringLiteral("btnEksportuj"), QStringLiteral("Eksportuj"), 76);
    eksport->setHint(QStringLiteral("Zapisuje wybrany dokument jako plik JPK"));
    eksport->hide(); // wired and shown at the first show

    auto *progress = new QWidget(przyciski_);
    progress->setObjectName(QStringLiteral("Postep"));
    auto *prl = new QVBoxLayout(progress);
    prl->setContentsMargins(6, 0, 0, 0);
    prl->setSpacing(1);
    progressLabel_ = new QLabel(progress);
    progressLabel_->setObjectName(QStringLiteral("lblPostep"));
    progressLabel_->setTextFormat(Qt::PlainText);
    QFont pf(QStringLiteral("Tahoma"));
    pf.setPixelSize(11);
    progressLabel_->setFont(pf);
    progressLabel_->setMinimumWidth(60);
    progressLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progressBar_ = new QProgressBar(progress);
    progressBar_->setObjectName(QStringLiteral("pbPostep"));
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    prl->addWidget(progressLabel_);
    prl->addWidget(progressBar_);
    progress->hide();
    pl->addWidget(progress, 1);
    layout()->addWidget(bar);
    connect(wyslij, &TVantelButton::OnClick, this, &TfrmWysylka::WyslijDoUrzeduSelected);
}

QAction *TfrmWysylka::addItem(QMenu *menu, const QString &name, const QString &caption, const QString &hint,
                              void (TfrmWysylka::*slot)()) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    return a;
}

void TfrmWysylka::buildMenus() {
    const auto dropDown = [this](const QString &buttonName, const QString &menuName) {
        auto *menu = new QMenu(this);
        menu->setObjectName(menuName);
        menu->setToolTipsVisible(true);
        TVantelButton *b = button(buttonName);
        b->setDropDownMenu(menu);
        b->setDropDownMenuOnly(true);
        return menu;
    };
    struct Item {
        const char *name;
        const char *caption;
        const char *hint;
        void (TfrmWysylka::*slot)();
        bool work; // refused while work runs
    };
    const Item upo[] = {{"PobierzUPO", "Pobierz UPO wybranego dokumentu",
                         "Pobiera i pokazuje UPO wybranego dokumentu", &TfrmWysylka::PobierzUPO, true},
                        {"PobierzUPOSelected", "Sprawdź UPO zaznaczonych dokumentów",
                         "Sprawdza stan UPO zaznaczonych dokumentów", &TfrmWysylka::PobierzUPOSelected,
                         true}};
    const Item pokaz[] = {{"PokazSprzedaz", "Pokaż listę dokumentów sprzedaży (dostawy)",
                           "Pokazuje wiersze sprzedaży wybranego dokumentu",
                           &TfrmWysylka::PokazJakoListeDokumentowSprzedazy, false},
                          {"PokazZakupy", "Pokaż listę dokumentów zakupów (nabycia)",
                           "Pokazuje wiersze zakupów wybranego dokumentu",
                           &TfrmWysylka::PokazJakoListeDokumentowZakupu, false}};
    const Item zaznacz[] = {{"ZaznaczAll", "Zaznacz wszystkie dokumenty", "Zaznacza wszystkie dokumenty",
                             &TfrmWysylka::ZaznaczAll, true},
                            {"ZaznaczNiewyslane", "Zaznacz niewysłane dokumenty",
                             "Zaznacza dokumenty niewysłane", &TfrmWysylka::ZaznaczNiewyslane, true},
                            {"ZaznaczWyslane", "Zaznacz wysłane dokumenty", "Zaznacza dokumenty już wysłane",
                             &TfrmWysylka::ZaznaczWyslane, true}};
    const Item odznacz[] = {{"OdznaczAll", "Odznacz wszystkie dokumenty", "Odznacza wszystkie dokumenty",
                             &TfrmWysylka::OdznaczAll, true},
                            {"OdznaczNiewyslane", "Odznacz niewysłane dokumenty",
                             "Odznacza dokumenty niewysłane", &TfrmWysylka::OdznaczNiewyslane, true},
                            {"OdznaczWyslane", "Odznacz wysłane dokumenty", "Odznacza dokumenty już wysłane",
                             &TfrmWysylka::OdznaczWyslane, true}};
    const Item usun[] = {
        {"DeleteDoc", "Usuń wybrany dokument", "Usuwa wybrany dokument z bazy danych",
         &TfrmWysylka::DeleteDoc, true},
        {"DeleteSelectedDoc", "Usuń zaznaczone dokumenty", "Usuwa zaznaczone dokumenty z bazy danych",
         &TfrmWysylka::DeleteSelectedDoc, true},
        {"DelMessages", "Usuń komunikaty", "Czyści okienko komunikatów", &TfrmWysylka::DelMessages, false}};
    const Item drukuj[] = {{"PrintMessages", "Drukuj komunikaty", "Drukuje zawartość okna komunikatów",
                            &TfrmWysylka::PrintMessages, false},
                           {"PrintHeaders", "Drukuj dane nagłówkowe", "Drukuje dane wybranego dokumentu",
                            &TfrmWysylka::PrintHeaders, false}};

    const auto fillMenu = [this](QMenu *menu, const auto &items, const QString &suffix) {
        for (const Item &i : items) {
            QAction *a = addItem(menu, QLatin1String(i.name) + suffix, QString::fromUtf8(i.caption),
                                 QString::fromUtf8(i.hint), i.slot);
            if (i.work)
                workActions_ << a;
        }
    };
    fillMenu(dropDown(QStringLiteral("btnUPO"), QStringLiteral("UPOMenu")), upo, QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnPokaz"), QStringLiteral("PokazMenu")), pokaz, QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnZaznacz"), QStringLiteral("ZaznaczMenu")), zaznacz,
             QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnOdznacz"), QStringLiteral("OdznaczMenu")), odznacz,
             QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnUsun"), QStringLiteral("UsunMenu")), usun, QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnDrukuj"), QStringLiteral("DrukujMenu")), drukuj,
             QStringLiteral("1"));

    // The list's menu repeats them; the grid opens it itself.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("AllPopupMenu"));
    popup_->setToolTipsVisible(true);
    workActions_ << addItem(popup_, QStringLiteral("WyslijZaznaczone2"),
                            QStringLiteral("Wyślij zaznaczone dokumenty"),
                            QStringLiteral("Wysyła zaznaczone dokumenty do bramki Ministerstwa Finansów"),
                            &TfrmWysylka::WyslijDoUrzeduSelected);
    popup_->addSeparator();
    fillMenu(popup_, upo, QStringLiteral("2"));
    popup_->addSeparator();
    fillMenu(popup_, pokaz, QStringLiteral("2"));
    popup_->addSeparator();
    fillMenu(popup_, zaznacz, QStringLiteral("2"));
    popup_->addSeparator();
    fillMenu(popup_, odznacz, QStringLiteral("2"));
    popup_->addSeparator();
    fillMenu(popup_, usun, QStringLiteral("2"));
    popup_->addSeparator();
    fillMenu(popup_, drukuj, QStringLiteral("2"));
    popup_->addSeparator();
    QAction *eksport =
        addItem(popup_, QStringLiteral("EksportujDoPliku"), QStringLiteral("Eksportuj do pliku"),
                QStringLiteral("Zapisuje wybrany dokument jako plik JPK"), nullptr);
    eksport->setVisible(false); // wired and shown at the first show
    workActions_ << eksport;
    grid_->setPopupMenu(popup_);

    drawMenu_ = new TVantelDrawMenu(this);
    drawMenu_->setObjectName(QStringLiteral("VantelDrawMenu1"));
    drawMenu_->setProgramLook();
}

void TfrmWysylka::InitColor() {
    Look::fill(this, Look::DarkGreen);
    Look::fill(przyciski_, Qt::white);
    Look::fill(komunikaty_, QColor(247, 247, 247));
    Look::fill(panelLewy_, QColor(247, 247, 247));
    Look::fill(parser_, Look::Light);
    Look::fill(parserContent_, Look::Light);
    Look::fill(panelKosz_, Qt::white);
    const QString handle = QStringLiteral("QSplitter::handle { background: rgb(70,187,81); }");
    for (QSplitter *s : {splitter1_, splitter2_, splitter3_})
        s->setStyleSheet(handle);
    for (TVantelButton *b : std::as_const(buttons_))
        paintShellButton(b);
}

TVantelButton *TfrmWysylka::button(const QString &name) const {
    for (TVantelButton *b : buttons_)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QAction *TfrmWysylka::menuItem(const QString &name) const {
    return findChild<QAction *>(name);
}

QString TfrmWysylka::progressText() const {
    return progressLabel_->parentWidget()->isVisible() || thread_ ? progressLabel_->text() : QString();
}

// ---- showing ------------------------------------------------------------------

void TfrmWysylka::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (FirstShow) {
        FormShow();
        FirstShow = false;
    }
    RefreshList();
    filtrSend_->FilterRefresh();
}

void TfrmWysylka::FormShow() {
    InitColor();
    if (auto *columns = dynamic_cast<TWysylkaColumns *>(grid_->SourceModel())) {
        columns->markTitle = true;
        grid_->horizontalHeader()->viewport()->update();
    }
    // The export: the button and the list's item.
    TVantelButton *eksport = button(QStringLiteral("btnEksportuj"));
    connect(eksport, &TVantelButton::OnClick, this, &TfrmWysylka::ExportDoPliku);
    eksport->show();
    eksport->setEnabled(!isBusy());
    QAction *item = menuItem(QStringLiteral("EksportujDoPliku"));
    connect(item, &QAction::triggered, this, &TfrmWysylka::ExportDoPliku);
    item->setVisible(true);
    item->setEnabled(!isBusy());
    // A close of the program during work waits for its end.
    if (QWidget *w = window(); w && w != this)
        w->installEventFilter(this);
}

void TfrmWysylka::RefreshList() {
    if (TQueryModel *docs = dm_.ViewJPKDokumenty()) {
        if (const int id = CurrentDocument())
            keptId_ = id;
        adjusting_ = true;
        docs->refresh();
        adjusting_ = false;
    }
    SelectDocument(keptId_);
    ShowOrHideList();
}

void TfrmWysylka::SelectLastDocument() {
    RefreshList();
    filtrSend_->FilterRefresh();
    QAbstractItemModel *view = grid_->model();
    int last = 0;
    for (int r = 0; view && r < view->rowCount(); ++r)
        last = qMax(last, RowValue(r, QStringLiteral("D_ID")).toInt());
    if (last > 0)
        SelectDocument(last);
    ShowOrHideList();
    FocusGrid();
}

void TfrmWysylka::SetupColumns() {
    QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    QHeaderView *h = grid_->horizontalHeader();
    QList<int> shown;
    for (const TColumnSpec &c : kColumns)
        shown << grid_->IndexOfColumn(QLatin1String(c.field));
    for (int c = 0; c < m->columnCount(); ++c)
        grid_->setColumnHidden(c, !shown.contains(c));
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i] >= 0 && h->visualIndex(shown[i]) != i)
            h->moveSection(h->visualIndex(shown[i]), i);
    GridResize();
}

// The shares are of the room the rows have: the panel less the record
// pointer column, and less the scroll bar when there is one.
void TfrmWysylka::GridResize() {
    const QAbstractItemModel *m = grid_->model();
    if (!m)
        return;
    const int w = grid_->viewport()->width() > 0 ? grid_->viewport()->width()
                  : m->rowCount() < 2            ? pnlGrid_->width()
                                                 : pnlGrid_->width() - 35;
    for (const TColumnSpec &c : kColumns)
        if (const int column = grid_->IndexOfColumn(QLatin1String(c.field)); column >= 0)
            grid_->setColumnWidth(column, int(std::lround(w * c.share)));
}

void TfrmWysylka::ApplyProportions() {
    adjusting_ = true;
    const int logHeight = int(height() * s1Procent_);
    splitter1_->setSizes({logHeight, qMax(0, splitter1_->height() - logHeight - splitter1_->handleWidth())});
    const int rightWidth = int(width() * s2Procent_);
    splitter2_->setSizes({qMax(0, splitter2_->width() - rightWidth - splitter2_->handleWidth()), rightWidth});
    const int binHeight = int(height() * s3Procent_);
    splitter3_->setSizes({qMax(0, splitter3_->height() - binHeight - splitter3_->handleWidth()), binHeight});
    adjusting_ = false;
}

void TfrmWysylka::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (QLayout *l = layout())
        l->activate();
    ApplyProportions();
}

bool TfrmWysylka::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Close && watched == window() && watched != this && thread_) {
        // The program closes once the document in hand is done.
        closeRequested_ = true;
        job_->requestStop();
        ShowProgress(QStringLiteral("Zamknięcie po bieżącym dokumencie..."), 0, 0);
        event->ignore();
        return true;
    }
    if ((watched == pnlGrid_ || watched == grid_->viewport()) && event->type() == QEvent::Resize) {
        GridResize();
    } else if (watched == grid_->viewport()) {
        if (event->type() == QEvent::DragEnter) {
            // The list takes every drag (and does nothing with it).
            static_cast<QDragEnterEvent *>(event)->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- rows -------------------------------------------------------------------------

QVariant TfrmWysylka::RowValue(int viewRow, const QString &field) const {
    QAbstractItemModel *view = grid_->model();
    const int column = grid_->IndexOfColumn(field);
    if (!view || viewRow < 0 || viewRow >= view->rowCount() || column < 0 || !grid_->SourceModel())
        return {};
    return grid_->SourceModel()->data(grid_->SourceIndex(view->index(viewRow, column)), Qt::EditRole);
}

QVariant TfrmWysylka::CurrentValue(const QString &field) const {
    const QModelIndex cur = grid_->currentIndex();
    return cur.isValid() ? RowValue(cur.row(), field) : QVariant();
}

int TfrmWysylka::CurrentDocument() const {
    return CurrentValue(QStringLiteral("D_ID")).toInt();
}

bool TfrmWysylka::SelectDocument(int id) {
    QAbstractItemModel *view = grid_->model();
    if (!view || view->rowCount() == 0)
        return false;
    int row = -1;
    for (int r = 0; id > 0 && r < view->rowCount(); ++r)
        if (RowValue(r, QStringLiteral("D_ID")).toInt() == id) {
            row = r;
            break;
        }
    const bool found = row >= 0;
    if (!found) {
        const QModelIndex cur = grid_->currentIndex();
        row = cur.isValid() ? cur.row() : 0;
    }
    const int column = grid_->IndexOfColumn(QStringLiteral("F_NAZWA_SKR"));
    const QModelIndex target = view->index(row, column >= 0 ? column : 0);
    adjusting_ = true;
    grid_->setCurrentIndex(target);
    grid_->scrollTo(target);
    adjusting_ = false;
    keptId_ = CurrentDocument();
    ShowDocumentDetails();
    return found;
}

void TfrmWysylka::ShowOrHideList() {
    const bool rows = grid_->model() && grid_->model()->rowCount() > 0;
    pnlGrid_->setVisible(rows);
    parserContent_->setVisible(rows);
    if (!rows)
        detailHTML_.clear();
}

bool TfrmWysylka::ListHasRows() {
    if (grid_->model() && grid_->model()->rowCount() > 0)
        return true;
    RM->ClsWriteErr(kMsgNoRows);
    return false;
}

QList<int> TfrmWysylka::MarkedRows() const {
    QList<int> rows;
    const QAbstractItemModel *view = grid_->model();
    for (int r = 0; view && r < view->rowCount(); ++r)
        if (RowValue(r, QStringLiteral("D_CZY_ZAZNACZONO")).toInt() == 1)
            rows << r;
    return rows;
}

QList<int> TfrmWysylka::MarkedDocuments() const {
    QList<int> ids;
    for (int r : MarkedRows())
        ids << RowValue(r, QStringLiteral("D_ID")).toInt();
    return ids;
}

bool TfrmWysylka::AnySelected() const {
    return !MarkedDocuments().isEmpty();
}

bool TfrmWysylka::AnySelectedSent() const {
    for (int r : MarkedRows())
        if (!RowValue(r, QStringLiteral("D_REF_WYSYLKI")).toString().trimmed().isEmpty())
            return true;
    return false;
}

void TfrmWysylka::EndBatch(int remembered) {
    keptId_ = remembered;
    RefreshList();
    RM->WriteMessageBox(QString(), false);
    RM->WriteMessageBox(kBlanks14 + kMsgDone, false);
    FocusGrid();
}

void TfrmWysylka::FocusGrid() {
    if (grid_->isVisible() && grid_->isEnabled())
        grid_->setFocus();
}

// ---- details ----------------------------------------------------------------------

void TfrmWysylka::allClick() {
    ShowDocumentDetails();
}

QString TfrmWysylka::WrapHtml(const QString &fragment) {
    return TXmlTransormer::WrapPage(TWysylkaDB(dm_.Connection()).StyleHtml(), fragment);
}

QString TfrmWysylka::BuildSendInfoHtml(int row) {
    const QDateTime when = RowValue(row, QStringLiteral("D_DATA_WYSYLKI")).toDateTime();
    const bool sent = when.isValid();
    const QString test =
        sent ? (RowValue(row, QStringLiteral("D_CZY_TESTOWA")).toString().trimmed() == QLatin1String("1")
                    ? QStringLiteral("Tak")
                    : QStringLiteral("Nie"))
             : QString();
    const std::pair<const char *, QString> fields[] = {
        {"isSend", sent ? QStringLiteral("Tak") : QStringLiteral("Nie")},
        {"DateAndTimeSend", sent ? when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString()},
        {"nRef", RowValue(row, QStringLiteral("D_REF_WYSYLKI")).toString().trimmed()},
        {"isTest", test},
    };
    QSqlRecord record;
    for (const auto &[name, value] : fields) {
        QSqlField field(QLatin1String(name), QMetaType(QMetaType::QString));
        field.setValue(value);
        record.append(field);
    }
    const int id = RowValue(row, QStringLiteral("D_ID")).toInt();
    TXmlUnLoaderDBToDOM unloader(id, dm_.Connection());
    return XmlTransormer->TransformXMLToHTML(unloader.GetDomSendInfo(record), XSLDoc.get());
}

void TfrmWysylka::ShowDocumentDetails() {
    const QModelIndex cur = grid_->currentIndex();
    if (!grid_->model() || grid_->model()->rowCount() == 0 || !cur.isValid()) {
        ShowOrHideList();
        return;
    }
    ShowOrHideList();
    const int id = RowValue(cur.row(), QStringLiteral("D_ID")).toInt();
    if (rbInfo_->isChecked()) {
        detailHTML_ = BuildSendInfoHtml(cur.row());
    } else {
        const TWysylkaDB::TFragment kind = fRbNaglowek->isChecked() ? TWysylkaDB::fgNaglowek
                                           : fRbSumy->isChecked()   ? TWysylkaDB::fgSumy
                                                                    : TWysylkaDB::fgVat7;
        detailHTML_ = WrapHtml(TWysylkaDB(dm_.Connection()).FragmentHtml(kind, id));
    }
    viewer_->ViewHTML(detailHTML_);
}

// ---- marks ----------------------------------------------------------------------

bool TfrmWysylka::RefuseWhileBusy() const {
    if (thread_)
        QApplication::beep();
    return thread_ != nullptr;
}

// The marks are the table's, not the list's: a filter that shows nothing
// (only marked documents, none marked yet) must not lock them.
void TfrmWysylka::Mark(int command) {
    if (RefuseWhileBusy())
        return;
    TWysylkaDB db(dm_.Connection());
    if (!db.Mark(TWysylkaDB::TMark(command)))
        RM->ClsWriteErr(db.errorText());
    RefreshList();
    FocusGrid();
}

void TfrmWysylka::ZaznaczAll() {
    Mark(TWysylkaDB::ZaznaczAll);
}
void TfrmWysylka::ZaznaczNiewyslane() {
    Mark(TWysylkaDB::ZaznaczNiewyslane);
}
void TfrmWysylka::ZaznaczWyslane() {
    Mark(TWysylkaDB::ZaznaczWyslane);
}
void TfrmWysylka::OdznaczAll() {
    Mark(TWysylkaDB::OdznaczAll);
}
void TfrmWysylka::OdznaczNiewyslane() {
    Mark(TWysylkaDB::OdznaczNiewyslane);
}
void TfrmWysylka::OdznaczWyslane() {
    Mark(TWysylkaDB::OdznaczWyslane);
}

void TfrmWysylka::dbgDokumentyCellClick(const QModelIndex &index) {
    if (!index.isValid() || grid_->FieldName(index.column()) != QLatin1String("D_CZY_ZAZNACZONO"))
        return;
    if (RefuseWhileBusy())
        return;
    ToggleSelection(RowValue(index.row(), QStringLiteral("D_ID")).toInt());
}

void TfrmWysylka::ToggleSelection(int id) {
    if (id <= 0)
        return;
    TWysylkaDB db(dm_.Connection());
    if (!db.ToggleMark(id))
        RM->ClsWriteErr(db.errorText());
    keptId_ = id;
    RefreshList();
}

// ---- lists, printing ------------------------------------------------------------

void TfrmWysylka::PokazJakoListeDokumentowSprzedazy() {
    if (!ListHasRows())
        return;
    TShowSaleList::ShowDocument(CurrentDocument(), this);
    FocusGrid();
}

void TfrmWysylka::PokazJakoListeDokumentowZakupu() {
    if (!ListHasRows())
        return;
    TShowPurchaseList::ShowDocument(CurrentDocument(), this);
    FocusGrid();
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
    if (viewer_->isVisible() && parserContent_->isVisible())
        viewer_->Print();
    else
        GetMessage(kMsgNoData, this);
}

// ---- deleting ---------------------------------------------------------------------

void TfrmWysylka::DeleteDoc() {
    if (RefuseWhileBusy() || !ListHasRows())
        return;
    const int id = CurrentDocument();
    if (!CurrentValue(QStringLiteral("D_REF_WYSYLKI")).toString().trimmed().isEmpty()) {
        RM->ClsWriteErr(kMsgCannotDeleteOne);
        return;
    }
    if (!GetDecision(kAskDeleteOne, this)) {
        FocusGrid();
        return;
    }
    // The next row becomes current.
    const QModelIndex cur = grid_->currentIndex();
    const int count = grid_->model()->rowCount();
    const int next = cur.row() + 1 < count ? RowValue(cur.row() + 1, QStringLiteral("D_ID")).toInt()
                                           : RowValue(cur.row() - 1, QStringLiteral("D_ID")).toInt();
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
    SelectDocument(keptId_);
    filtrSend_->FilterRefresh();
    if (!grid_->model() || grid_->model()->rowCount() == 0) {
        ShowOrHideList();
        if (result == TWysylkaDB::drDeleted)
            RM->ClearAndHideMessageWindow();
    } else {
        ShowOrHideList();
        FocusGrid();
    }
}

void TfrmWysylka::DeleteSelectedDoc() {
    if (RefuseWhileBusy() || !ListHasRows())
        return;
    if (AnySelectedSent()) {
        RM->ClsWriteErr(kMsgCannotDeleteMany);
        return;
    }
    const QList<int> ids = MarkedDocuments();
    if (ids.isEmpty()) {
        GetMessage(kMsgNoMarkedInfo, this);
        return;
    }
    if (!GetDecision(kAskDeleteMany, this)) {
        FocusGrid();
        return;
    }
    TWysylkaDB db(dm_.Connection());
    const TWysylkaDB::TDeleteResult result = db.DeleteDocuments(ids);
    if (result == TWysylkaDB::drHasSent)
        RM->ClsWriteErr(kMsgCannotDeleteMany);
    else if (result == TWysylkaDB::drFailed)
        RM->ClsWriteErr(db.errorText());
    RefreshList();
    filtrSend_->FilterRefresh();
    if (!grid_->model() || grid_->model()->rowCount() == 0) {
        ShowOrHideList();
        if (result == TWysylkaDB::drDeleted)
            RM->ClearAndHideMessageWindow();
    } else {
        FocusGrid();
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

// ---- work on the view's thread -------------------------------------------------------

void TfrmWysylka::ShowProgress(const QString &text, int done, int total) {
    progressLabel_->setText(text);
    progressLabel_->setToolTip(text);
    progressBar_->setRange(0, qMax(0, total));
    progressBar_->setValue(qMax(0, done));
    progressLabel_->parentWidget()->show();
}

void TfrmWysylka::SetBusy(bool busy) {
    // The drop-down buttons still open: their refused items are greyed.
    for (const char *name : {"btnWyslij", "btnEksportuj"})
        if (TVantelButton *b = button(QLatin1String(name)))
            b->setEnabled(!busy);
    for (QAction *a : std::as_const(workActions_))
        a->setEnabled(!busy);
    testowa_->setEnabled(!busy);
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
        progressLabel_->parentWidget()->hide();
    }
}

void TfrmWysylka::StartJob(TBatchJob *job, std::function<void()> done) {
    job_ = job;
    fJobDone = std::move(done);
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("Wysylka"));
    job->moveToThread(thread_);
    connect(thread_, &QThread::started, job, &TBatchJob::run);
    connect(job, &TBatchJob::progress, this, &TfrmWysylka::JobProgress);
    connect(job, &TBatchJob::lines, this, &TfrmWysylka::WriteLines);
    jobError_.clear();
    connect(job, &TBatchJob::failed, this, [this](const QString &message) {
        jobError_ = message;
        RM->WriteMessageBoldError(kBlanks14 + Consts::MarkErr + QLatin1Char(' ') + message, false);
    });
    connect(job, &TBatchJob::finished, this, &TfrmWysylka::JobFinished);
    SetBusy(true);
    thread_->start();
}

void TfrmWysylka::JobProgress(int number, int count, int id) {
    ShowProgress(fJobTitle ? fJobTitle(number, count, id) : QString(), number - 1, count);
}

void TfrmWysylka::JobFinished() {
    if (!thread_)
        return;
    thread_->quit();
    thread_->wait();
    delete job_;
    job_ = nullptr;
    delete thread_;
    thread_ = nullptr;
    SetBusy(false);
    RM->RemoveLine(kMsgWorking); // the work is over: only its outcome stays
    const std::function<void()> done = std::move(fJobDone);
    fJobDone = nullptr;
    if (done)
        done();
    emit jobFinished();
    if (closeRequested_) {
        closeRequested_ = false;
        QPointer<QWidget> w = window();
        QTimer::singleShot(0, w, [w] {
            if (w)
                w->close();
        });
    }
}

void TfrmWysylka::WriteLines(const QList<TLogLine> &lines) {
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
    if (RefuseWhileBusy() || !ListHasRows())
        return;
    const QList<int> ids = MarkedDocuments();
    if (ids.isEmpty()) {
        RM->ClsWriteErr(kMsgNoMarked);
        FocusGrid();
        return;
    }
    const bool test = testowa_->isChecked();
    if (AnySelectedSent()) {
        GetMessage(kMsgSentInBatch, this);
        FocusGrid();
        return;
    }
    RM->ClearAndShowMessageWindow();
    RM->WriteMessageBox(kBlanks14 + kMsgWorking, false);
    const int remembered = CurrentDocument();

    QPointer<TfrmWysylka> self(this);
    auto *batch = new TSendBatch(dm_.Connection().connectionName(), TGatewaySettings::load(*PathInit()), ids,
                                 test, [self](const QString &text) {
                                     NormalCursor normal;
                                     return GetDecision(text, self.data());
                                 });
    // The certificate is chosen here, before the batch goes to its thread.
    {
        NormalCursor normal;
        batch->Pipeline().ChooseCertificate();
    }
    connect(batch, &TSendBatch::stageStarted, this, [this](int stage) {
        const QString text = progressLabel_->text().section(QStringLiteral(", etap"), 0, 0);
        ShowProgress(text + QStringLiteral(", etap %1/5").arg(stage), progressBar_->value(),
                     progressBar_->maximum());
    });
    fJobTitle = [](int number, int count, int id) {
        return QStringLiteral("Wysyłka %1 z %2 (nr %3)").arg(number).arg(count).arg(id);
    };
    ShowProgress(fJobTitle(1, int(ids.size()), ids.first()), 0, int(ids.size()));
    StartJob(batch, [this, remembered] { EndBatch(remembered); });
}

// ---- receipts -------------------------------------------------------------------------

void TfrmWysylka::PobierzUPO() {
    if (RefuseWhileBusy() || !ListHasRows())
        return;
    RM->ClearAndShowMessageWindow();
    const QList<TUpoBatch::TItem> items{{CurrentDocument(),
                                         CurrentValue(QStringLiteral("D_REF_WYSYLKI")).toString().trimmed(),
                                         CurrentValue(QStringLiteral("D_CZY_TESTOWA")).toInt() == 1}};
    auto *batch =
        new TUpoBatch(dm_.Connection().connectionName(), TGatewaySettings::load(*PathInit()), items, true);
    auto answer = std::make_shared<QString>();
    connect(batch, &TUpoBatch::checked, this, [this, answer](int, const QString &code, const QString &text) {
        UpoCode = code;
        *answer = text;
    });
    UpoCode.clear();
    fJobTitle = [](int, int, int id) { return QStringLiteral("Sprawdzanie UPO (nr %1)").arg(id); };
    const int id = items.first().id;
    StartJob(batch, [this, answer, id] {
        keptId_ = id;
        // Whatever ended the check, the list shows what is stored now.
        RefreshList();
        if (UpoCode == QLatin1String("200")) {
            const QString firm = CurrentValue(QStringLiteral("F_NAZWA_SKR")).toString().trimmed();
            TfrmShowUPO::ShowUpoWindow(this, dm_.Connection(), *answer, firm);
        }
        FocusGrid();
        // An error of the gateway's library ended the check: said in a
        // window too, with the list and the cursor already restored.
        if (!jobError_.isEmpty())
            GetMessage(jobError_, this);
    });
}

void TfrmWysylka::PobierzUPOSelected() {
    if (RefuseWhileBusy() || !ListHasRows())
        return;
    QList<TUpoBatch::TItem> items;
    for (int r : MarkedRows())
        items.append({RowValue(r, QStringLiteral("D_ID")).toInt(),
                      RowValue(r, QStringLiteral("D_REF_WYSYLKI")).toString().trimmed(),
                      RowValue(r, QStringLiteral("D_CZY_TESTOWA")).toInt() == 1});
    if (items.isEmpty()) {
        RM->ClsWriteErr(kMsgNoMarked);
        FocusGrid();
        return;
    }
    RM->ClearAndShowMessageWindow();
    RM->WriteMessageBox(kBlanks14 + kMsgWorking, false);
    const int remembered = CurrentDocument();
    auto *batch =
        new TUpoBatch(dm_.Connection().connectionName(), TGatewaySettings::load(*PathInit()), items, true);
    fJobTitle = [](int number, int count, int id) {
        return QStringLiteral("UPO %1 z %2 (nr %3)").arg(number).arg(count).arg(id);
    };
    StartJob(batch, [this, remembered] {
        EndBatch(remembered);
        if (!jobError_.isEmpty())
            GetMessage(jobError_, this);
    });
}

// ---- export --------------------------------------------------------------------------

void TfrmWysylka::ExportDoPliku() {
    if (RefuseWhileBusy() || !ListHasRows())
        return;
    const int id = CurrentDocument();
    const QString chosen = TDialogs::current().saveFile(this, QStringLiteral("Eksportuj do pliku"),
                                                        exportFolder_, QStringLiteral("Plik XML (*.xml)"));
    if (chosen.trimmed().isEmpty())
        return;
    const QString target = TExportJob::TargetFileName(chosen);
    exportFolder_ = QFileInfo(target).absolutePath();
    RM->ClearAndShowMessageWindow();
    RM->WriteMessageBox(kBlanks14 + kMsgWorking, false);
    auto *job = new TExportJob(dm_.Connection().connectionName(), id, target);
    fJobTitle = [](int, int, int id) { return QStringLiteral("Eksport (nr %1)").arg(id); };
    // The job is gone when done() runs: its outcome is kept first.
    auto outcome = std::make_shared<std::pair<bool, QString>>(false, QString());
    connect(
        job, &TBatchJob::finished, this,
        [job, outcome] {
            *outcome = {job->Succeeded(), job->ErrorText()};
        },
        Qt::DirectConnection);
    StartJob(job, [this, outcome] {
        if (outcome->first) {
            RM->ClsWriteOK(kMsgExportOK);
        } else {
            RM->ClsWriteErr(kMsgExportFailed);
            if (!outcome->second.isEmpty())
                RM->WriteMessageBox(QStringList{outcome->second}, false);
        }
        FocusGrid();
    });
}
