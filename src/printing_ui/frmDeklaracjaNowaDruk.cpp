/*
 * Builds the modal window for print options, then turns the chosen paper, orientation and margins
 * into one prepared report for the printer or the preview. Reports have to be added before the
 * first show, because the margin panels are built once, at that moment, from the list as it then
 * stands. Stored options are read after the panels exist, and the destructor writes them back
 * however the window was closed. Printing and preview both rebuild the prepared report from the
 * unchanged originals, so options can be altered and tried again in between.
 */
#include "printing_ui/frmDeklaracjaNowaDruk.h"

#include "printing_ui/DrukPanelStrona.h"
#include "printing_ui/ReportPrinter.h"
#include "printing_ui/frmDrukPodglad.h"

#include "shell/PathInit.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/MessageDialog.h"
#include "uikit/ShellButton.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// One row of the paper list. The row's position serves as the combo box index, the item data and
// the stored setting, so reordering the rows would change the meaning of a settings file already
// written.
struct TPaper {
    const char *text;
    int width, height; // mm
    int windowsCode;
    QPageSize::PageSizeId id;
};
// Shown in this order; A4 is the default.
const TPaper kPapers[] = {
    {"A3  297 x 420 mm", 297, 420, 8, QPageSize::A3},
    {"A4  210 x 297 mm", 210, 297, 9, QPageSize::A4},
};

// Serves as the window's object name and as the group in the settings file; the shared margins use
// it with a suffix. A different text would leave the options stored so far unread.
const QString kSection = QStringLiteral("frmDeklaracjaNowaDruk");
// Limit in pixels for the scrolled area; taller content is reached with the vertical scroll bar.
constexpr int kMaxContent = 608;
// Height in pixels reckoned for one margin panel when the margins group is sized.
constexpr int kPanelHeight = 40;

// A height of 0 leaves the group to its layout; a positive one fixes it in pixels.
QGroupBox *group(QWidget *parent, const QString &title, const QString &name, int height) {
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(name);
    if (height > 0)
        g->setFixedHeight(height);
    return g;
}

// Gives each button its list position as id, so checkedId() can be stored as it is and checkIndex
// can find the same button again.
QButtonGroup *radioGroup(QGroupBox *box, const QStringList &texts, int checked) {
    auto *bg = new QButtonGroup(box);
    auto *l = new QVBoxLayout(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto *rb = new QRadioButton(texts.at(i), box);
        bg->addButton(rb, i);
        l->addWidget(rb);
    }
    // Needs a valid position in texts: button() returns null for an unknown id, and the result is
    // used directly.
    bg->button(checked)->setChecked(true);
    return bg;
}

// The sheet beside the orientation choice.
QPixmap sheetPicture(bool portrait) {
    // The two sizes are each other's sides swapped. With the 4 spare pixels for the outline the
    // picture is 42 x 54 or 54 x 42, and both fit the 60 x 56 label.
    const QSize s = portrait ? QSize(38, 50) : QSize(50, 38);
    QPixmap pm(s + QSize(4, 4));
    // A new pixmap has undefined content, so it is cleared before the sheet is drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1.5, 1.5, s.width(), s.height());
    const double fold = 9;
    QPolygonF sheet;
    // Five points instead of four: the top right corner is cut off diagonally, 9 pixels along each
    // side, and the second polygon below fills that cut as the folded corner.
    sheet << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
          << r.bottomRight() << r.bottomLeft();
    p.setPen(QPen(Look::DarkGreen, 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(sheet);
    p.setBrush(Look::Light);
    p.drawPolygon(QPolygonF() << QPointF(r.right() - fold, r.top())
                              << QPointF(r.right() - fold, r.top() + fold)
                              << QPointF(r.right(), r.top() + fold));
    p.setPen(QPen(Look::Green, 2));
    // Lines of text, 6 pixels apart and ending short of the lower edge. Upright they run from 15.5
    // to 45.5, which makes six; lying down they end at 33.5, which makes four.
    for (double y = r.top() + 14; y < r.bottom() - 5; y += 6)
        p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - 6, y));
    return pm;
}

// Booleans are kept as 1 and 0; "true" and "false" are read too.
bool readBool(QSettings &s, const QString &key, bool def) {
    // A missing key reads as an empty text and gives the default. Of the numbers 0 is false and
    // others are true, so "2" counts as true, while a text such as "abc" falls back to the
    // default.
    const QString v = s.value(key).toString().trimmed();
    if (v.isEmpty())
        return def;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : def;
}

// Gives the default for a missing key, an empty text or anything that is not a whole number, such
// as "7.5". The range is not checked here; callers or the widgets do that.
int readInt(QSettings &s, const QString &key, int def) {
    bool ok = false;
    const int n = s.value(key).toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

// An id without a button changes nothing, so a stored 5 in a group of three leaves the present
// choice standing.
void checkIndex(QButtonGroup *g, int i) {
    if (QAbstractButton *b = g->button(i))
        b->setChecked(true);
}
} // namespace

// Creates the widgets first, hides the groups not offered, and calls FormCreate last, because that
// fills and reads widgets made here. Nothing is read from the settings file yet.
TfrmDeklaracjaNowaDruk::TfrmDeklaracjaNowaDruk(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Wydruk"));
    setModal(true);
    Look::fill(this, Look::DarkGreen);

    auto *layout = new QVBoxLayout(this);
    // The free pixel at the left, right and bottom shows the window's own fill as a thin frame.
    // The bottom one is the + 1 in the height that FormShow works out.
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(0);
    namePanel_ = new TTitleStrip(QStringLiteral("Taliron"), false, this);
    layout->addWidget(namePanel_);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the view. With the horizontal bar switched off,
    // anything wider would be cut off with no way to scroll to it.
    scrollBox_->setWidgetResizable(true);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("pnlZawartosc"));
    Look::fill(content_, Qt::white);
    contentLayout_ = new QVBoxLayout(content_);
    // Narrow sides: a page's margin edits (at 316, 80 wide) fit beside the
    // scroll bar of the margins group.
    contentLayout_->setContentsMargins(3, 8, 3, 8);
    contentLayout_->setSpacing(6);
    scrollBox_->setWidget(content_);
    layout->addWidget(scrollBox_, 1);

    gbRodzajPapieru_ =
        group(content_, QStringLiteral("Rodzaj papieru"), QStringLiteral("gbRodzajPapieru"), 0);
    rgRodzajPapieru_ = radioGroup(
        gbRodzajPapieru_, {QStringLiteral("Oryginalny  formularz"), QStringLiteral("Czysta kartka")}, 1);
    gbJakoscDruku_ = group(content_, QStringLiteral("Jakość wydruku"), QStringLiteral("gbJakoscDruku"), 0);
    rgJakoscDruku_ =
        radioGroup(gbJakoscDruku_,
                   {QStringLiteral("Pełny wydruk (odcienie szarości)"),
                    QStringLiteral("Oszczędny wydruk (bez odcieni szarości)"), QStringLiteral("Tylko dane")},
                   0);

    auto *gbRozmiar =
        group(content_, QStringLiteral("Rozmiar papieru"), QStringLiteral("gbRozmiarPapieru"), 58);
    auto *lr = new QVBoxLayout(gbRozmiar);
    cbRozmiarPapieru_ = new QComboBox(gbRozmiar);
    cbRozmiarPapieru_->setObjectName(QStringLiteral("cbRozmiarPapieru"));
    lr->addWidget(cbRozmiarPapieru_);

    auto *gbOrientacja = group(content_, QStringLiteral("Orientacja"), QStringLiteral("gbOrientacja"), 84);
    auto *lo = new QHBoxLayout(gbOrientacja);
    auto *radios = new QVBoxLayout;
    rbPionowa_ = new QRadioButton(QStringLiteral("Pionowa"), gbOrientacja);
    rbPionowa_->setObjectName(QStringLiteral("rbPionowa"));
    rbPozioma_ = new QRadioButton(QStringLiteral("Pozioma"), gbOrientacja);
    rbPozioma_->setObjectName(QStringLiteral("rbPozioma"));
    radios->addWidget(rbPionowa_);
    radios->addWidget(rbPozioma_);
    lo->addLayout(radios, 1);
    imgOrientacja_ = new QLabel(gbOrientacja);
    imgOrientacja_->setObjectName(QStringLiteral("imgOrientacja"));
    imgOrientacja_->setFixedSize(60, 56);
    imgOrientacja_->setAlignment(Qt::AlignCenter);
    lo->addWidget(imgOrientacja_);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing either one toggles this one.
    connect(rbPionowa_, &QRadioButton::toggled, this, &TfrmDeklaracjaNowaDruk::UstawObrazekOrientacji);

    gbMarginesy_ = group(content_, QStringLiteral("Marginesy"), QStringLiteral("gbMarginesy"), 64);
    // The scroll area inside this group is not in a layout; eventFilter places it whenever the
    // group is resized.
    gbMarginesy_->installEventFilter(this);
    sbMarginesy_ = new QScrollArea(gbMarginesy_);
    sbMarginesy_->setObjectName(QStringLiteral("sbMarginesy"));
    sbMarginesy_->setFrameShape(QFrame::NoFrame);
    sbMarginesy_->setWidgetResizable(true);
    sbMarginesy_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    marginesyPanel_ = new QWidget;
    Look::fill(marginesyPanel_, Qt::white);
    marginesyLayout_ = new QVBoxLayout(marginesyPanel_);
    marginesyLayout_->setContentsMargins(0, 0, 0, 0);
    marginesyLayout_->setSpacing(0);
    // The stretch has to stay the last item: it pushes the panels to the top, and ZbudujMarginesy
    // inserts each one just before it.
    marginesyLayout_->addStretch(1);
    sbMarginesy_->setWidget(marginesyPanel_);

    gbOprawa_ = group(content_, QStringLiteral("Margines na oprawę"), QStringLiteral("gbOprawa"), 0);
    auto *lp = new QHBoxLayout(gbOprawa_);
    lp->addWidget(new QLabel(QStringLiteral("Lewy:"), gbOprawa_));
    edOprawaLewo_ = new QSpinBox(gbOprawa_);
    edOprawaLewo_->setRange(0, 100);
    edOprawaLewo_->setValue(10);
    lp->addWidget(edOprawaLewo_);
    lp->addWidget(new QLabel(QStringLiteral("Górny:"), gbOprawa_));
    edOprawaGora_ = new QSpinBox(gbOprawa_);
    edOprawaGora_->setRange(0, 100);
    edOprawaGora_->setValue(10);
    lp->addWidget(edOprawaGora_);

    gbDataWydruku_ = group(content_, QStringLiteral("Data wydruku"), QStringLiteral("gbDataWydruku"), 0);
    auto *ld = new QHBoxLayout(gbDataWydruku_);
    cbDataWydruku_ = new QCheckBox(gbDataWydruku_);
    edDataWydruku_ = new QDateEdit(gbDataWydruku_);
    edDataWydruku_->setCalendarPopup(true);
    ld->addWidget(cbDataWydruku_);
    ld->addWidget(edDataWydruku_, 1);
    // Reacts to changes only; FormCreate sets the matching state at the start.
    connect(cbDataWydruku_, &QCheckBox::toggled, edDataWydruku_, &QWidget::setEnabled);

    gbSzarosci_ = group(content_, QStringLiteral("Stosuj szarości"), QStringLiteral("gbSzarosci"), 0);
    auto *ls = new QHBoxLayout(gbSzarosci_);
    cbSzarosci_ = new QCheckBox(QStringLiteral("Stosuj szarości"), gbSzarosci_);
    cbSzarosci_->setChecked(true);
    ls->addWidget(cbSzarosci_);

    gbKomentarz_ = group(content_, QStringLiteral("Własny komentarz"), QStringLiteral("gbKomentarz"), 0);
    auto *lk = new QHBoxLayout(gbKomentarz_);
    edKomentarz_ = new QLineEdit(gbKomentarz_);
    edKomentarz_->setMaxLength(120);
    lk->addWidget(edKomentarz_);

    gbOpcjeDodatkowe_ =
        group(content_, QStringLiteral("Opcje dodatkowe"), QStringLiteral("gbOpcjeDodatkowe"), 0);

    for (QGroupBox *g : {gbRodzajPapieru_, gbJakoscDruku_, gbRozmiar, gbOrientacja, gbMarginesy_, gbOprawa_,
                         gbDataWydruku_, gbSzarosci_, gbKomentarz_, gbOpcjeDodatkowe_})
        contentLayout_->addWidget(g);
    contentLayout_->addStretch(1);
    // What this program does not offer stays hidden, its values kept.
    for (QGroupBox *g : {gbRodzajPapieru_, gbJakoscDruku_, gbOprawa_, gbDataWydruku_, gbSzarosci_,
                         gbKomentarz_, gbOpcjeDodatkowe_})
        g->hide();

    pnlPrzyciski_ = new QWidget(this);
    pnlPrzyciski_->setObjectName(QStringLiteral("pnlPrzyciski"));
    pnlPrzyciski_->setFixedHeight(40);
    Look::fill(pnlPrzyciski_, Look::Light);
    auto *lb = new QHBoxLayout(pnlPrzyciski_);
    lb->setContentsMargins(8, 7, 8, 7);
    lb->setSpacing(8);
    btn2Stronny_ = makeShellButton(pnlPrzyciski_, QStringLiteral("2-stronny"));
    btn2Stronny_->setObjectName(QStringLiteral("btn2Stronny"));
    btn2Stronny_->hide();
    btnPodglad_ = makeShellButton(pnlPrzyciski_, QStringLiteral("Podgląd"));
    btnPodglad_->setObjectName(QStringLiteral("btnPodglad"));
    btnDrukuj_ = makeShellButton(pnlPrzyciski_, QStringLiteral("Drukuj"));
    btnDrukuj_->setObjectName(QStringLiteral("btnDrukuj"));
    btnDrukuj_->setDefault(true);
    btnZamknij_ = makeShellButton(pnlPrzyciski_, QStringLiteral("Zamknij"));
    btnZamknij_->setObjectName(QStringLiteral("btnZamknij"));
    btnZamknij_->setCancel(true);
    btnZamknij_->setModalResult(mrCancel);
    lb->addWidget(btn2Stronny_);
    lb->addWidget(btnPodglad_);
    lb->addStretch(1);
    lb->addWidget(btnDrukuj_);
    lb->addWidget(btnZamknij_);
    layout->addWidget(pnlPrzyciski_);
    connect(btnPodglad_, &TVantelButton::OnClick, this, &TfrmDeklaracjaNowaDruk::PokazPodglad);
    connect(btnDrukuj_, &TVantelButton::OnClick, this, &TfrmDeklaracjaNowaDruk::DrukujRaport);

    // Comes last because it needs the combo box, the date field and the orientation picture to
    // exist.
    FormCreate();
}

// The options can still be read from the widgets here, since child widgets are deleted later, by
// the base class destructor.
TfrmDeklaracjaNowaDruk::~TfrmDeklaracjaNowaDruk() {
    ZapiszUstawienia();
}

// Sets the values that hold until FormShow reads the stored ones.
void TfrmDeklaracjaNowaDruk::FormCreate() {
    for (int i = 0; i < int(std::size(kPapers)); ++i)
        cbRozmiarPapieru_->addItem(QString::fromLatin1(kPapers[i].text), i);
    // Row 1 of kPapers is A4.
    cbRozmiarPapieru_->setCurrentIndex(1);
    FDuplexStronaWierzch = true;
    FDuplexKolejnoscPierwsza = true;
    edDataWydruku_->setDate(QDate::currentDate());
    // The checkbox signals only when it changes, so its initial state has to be carried over by
    // hand.
    edDataWydruku_->setEnabled(cbDataWydruku_->isChecked());
    rbPionowa_->setChecked(true);
    UstawObrazekOrientacji();
    setFixedWidth(420);
}

// The file name is joined on directly, so the folder must end with a separator; the fallback adds
// its own. The preview window builds the same path for itself, and the two have to stay in step.
QString TfrmDeklaracjaNowaDruk::SettingsFile() const {
    const QString dir = TPathInit::instance() ? TPathInit::instance()->dataFolder()
                                              : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return dir + QStringLiteral("ust_druku.ini");
}

// A report added after the first show gets no margin panel. It would still be printed, with the
// margins it came with.
int TfrmDeklaracjaNowaDruk::DodajRaport(const TReport &ARaport) {
    FRaporty.append(ARaport);
    return int(FRaporty.size());
}

// FormShow runs at the first show only. A second run would add the margin panels again and replace
// the user's choices with the stored ones.
void TfrmDeklaracjaNowaDruk::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// The order matters: the panels decide the height, the height fixes the window size, and the
// stored options are read once the widgets they go into are there.
void TfrmDeklaracjaNowaDruk::FormShow() {
    if (FRaporty.isEmpty()) {
        // Nothing to print: say so and close once the window is up.
        QMetaObject::invokeMethod(
            this,
            [this] {
                GetMessage(QStringLiteral("Nie przekazano raportu do druku."), this);
                reject();
            },
            Qt::QueuedConnection);
        // Without reports neither the panels nor the stored options are needed. The queued call is
        // tied to this window and is dropped if the window is destroyed first.
        return;
    }
    // isHidden() asks about the group itself, whereas isVisible() would also depend on the windows
    // and panels around it.
    if (!gbMarginesy_->isHidden())
        ZbudujMarginesy();

    // The content area is as high as what it shows, at most kMaxContent.
    content_->adjustSize();
    // Taken after ZbudujMarginesy has fixed the height of the margins group, which is part of this
    // hint.
    const int contentHeight = qMin(kMaxContent, contentLayout_->sizeHint().height());
    scrollBox_->setFixedHeight(contentHeight);
    // Title strip, content and button bar stacked, plus the bottom frame pixel. With content 300
    // high and the bar of 40 that is the strip's height plus 341.
    setFixedSize(420, namePanel_->height() + contentHeight + pnlPrzyciski_->height() + 1);

    CzytajUstawienia();
    if (FRaporty.size() > 1)
        setWindowTitle(QStringLiteral("Wydruk kompletu deklaracji"));
    // Centred on the main window, like every print request.
    QWidget *main = TDialogs::defaultOwner(nullptr);
    // Done after the size is fixed, since the middle depends on it. The parent stands in when
    // there is no main window.
    centreOn(this, main ? main : parentWidget());
}

// Adds one panel for each page and, when there are several reports, a heading before each report's
// pages. Two reports of 1 and 2 pages make 5 rows, of which four show: 4 * 40 + 24 = 184 pixels. A
// single report of 2 pages gets no heading and takes 104.
void TfrmDeklaracjaNowaDruk::ZbudujMarginesy() {
    int count = 0;
    for (int ri = 0; ri < FRaporty.size(); ++ri) {
        const TReport &r = FRaporty.at(ri);
        if (FRaporty.size() > 1) {
            // A heading carries number -1, which cannot match a page, because pages count from 1.
            // Its text is the first line of the report's description.
            auto *h =
                new TDrukPanelStrona(-1, ri, r.description.section(QLatin1Char('\n'), 0, 0), marginesyPanel_);
            // The list holds headings as well as page panels, in the order shown, so a position in
            // it is not a page number.
            FListaMarginesow << h;
            marginesyLayout_->insertWidget(marginesyLayout_->count() - 1, h);
            ++count;
        }
        for (int pi = 0; pi < r.pages.size(); ++pi) {
            auto *p = new TDrukPanelStrona(pi + 1, ri, QString(), marginesyPanel_);
            FListaMarginesow << p;
            marginesyLayout_->insertWidget(marginesyLayout_->count() - 1, p);
            ++count;
        }
    }
    // At most four panels show; more scroll.
    gbMarginesy_->setFixedHeight(qMin(count, 4) * kPanelHeight + 24);
}

// Finds the panel by the report's position, counted from 0, and the page number, counted from 1.
// With the common margin switched on, the shared panel answers for every page. Null means that the
// page keeps its own margins.
TDrukPanelStrona *TfrmDeklaracjaNowaDruk::PanelStrony(int raport, int numer) const {
    if (FWspolnyMargines)
        return wspolnyPanel_;
    for (TDrukPanelStrona *p : FListaMarginesow)
        if (p->Tag() == raport && p->Numer() == numer)
            return p;
    return nullptr;
}

// The margin panels take the group's height less 24 pixels for its title
// and frame, whatever the style: four panels fit exactly.
bool TfrmDeklaracjaNowaDruk::eventFilter(QObject *watched, QEvent *event) {
    // Two pages give a group 104 high and an area of 80, exactly two panels. The group's own
    // handling of the event still follows, because the event is passed on.
    if (watched == gbMarginesy_ && event->type() == QEvent::Resize)
        sbMarginesy_->setGeometry(1, 20, gbMarginesy_->width() - 2, gbMarginesy_->height() - 24);
    return QDialog::eventFilter(watched, event);
}

void TfrmDeklaracjaNowaDruk::UstawObrazekOrientacji() {
    imgOrientacja_->setPixmap(sheetPicture(rbPionowa_->isChecked()));
}

// Values that are missing or unusable fall back to a default or leave the widget as it was, so a
// damaged or absent file still gives a working window.
void TfrmDeklaracjaNowaDruk::CzytajUstawienia() {
    QSettings s(SettingsFile(), QSettings::IniFormat);
    s.beginGroup(kSection);
    checkIndex(rgRodzajPapieru_, readInt(s, QStringLiteral("RodzajPapieru"), 1));
    checkIndex(rgJakoscDruku_, readInt(s, QStringLiteral("JakoscDruku"), 0));
    // A position outside the list is ignored: a stored 5 leaves A4 chosen.
    const int size = readInt(s, QStringLiteral("RozmiarPapieru"), 1);
    if (size >= 0 && size < cbRozmiarPapieru_->count())
        cbRozmiarPapieru_->setCurrentIndex(size);
    // The wanted button is checked in both cases, because the checked button of an exclusive pair
    // cannot be cleared with setChecked(false).
    if (readBool(s, QStringLiteral("Orientacja"), true))
        rbPionowa_->setChecked(true);
    else
        rbPozioma_->setChecked(true);
    // This group and the next three are read only when they are offered; otherwise their fields
    // keep the values set while the window was built.
    if (!gbOprawa_->isHidden()) {
        edOprawaLewo_->setValue(readInt(s, QStringLiteral("MarginesOprawaLewo"), 10));
        edOprawaGora_->setValue(readInt(s, QStringLiteral("MarginesOprawaGora"), 10));
    }
    if (!gbDataWydruku_->isHidden())
        cbDataWydruku_->setChecked(readBool(s, QStringLiteral("DataDruku"), false));
    if (!gbSzarosci_->isHidden())
        cbSzarosci_->setChecked(readBool(s, QStringLiteral("Szarosci"), true));
    if (!gbKomentarz_->isHidden())
        edKomentarz_->setText(s.value(QStringLiteral("Komentarz")).toString());
    FDuplexZDrukarki = readBool(s, QStringLiteral("DuplexZDrukarki"), false);
    FDuplexStronaWierzch = readBool(s, QStringLiteral("DuplexStronaWierzch"), false);
    FDuplexKolejnoscPierwsza = readBool(s, QStringLiteral("DuplexKolejnoscPierwsza"), false);
    s.endGroup();
    // The shared margins have a group of their own in the file, and the first group must be closed
    // before this one is opened, or it would be nested inside.
    if (FWspolnyMargines && wspolnyPanel_) {
        s.beginGroup(kSection + QStringLiteral("_Wspolne"));
        wspolnyPanel_->setLewo(readInt(s, QStringLiteral("Lewo"), 10));
        wspolnyPanel_->setGora(readInt(s, QStringLiteral("Gora"), 10));
        s.endGroup();
    }
}

void TfrmDeklaracjaNowaDruk::ZapiszUstawienia() {
    QSettings s(SettingsFile(), QSettings::IniFormat);
    s.beginGroup(kSection);
    s.setValue(QStringLiteral("RodzajPapieru"), rgRodzajPapieru_->checkedId());
    s.setValue(QStringLiteral("JakoscDruku"), rgJakoscDruku_->checkedId());
    s.setValue(QStringLiteral("RozmiarPapieru"), cbRozmiarPapieru_->currentIndex());
    // Stored as a number: QSettings would write a bool as "true" or "false".
    s.setValue(QStringLiteral("Orientacja"), int(rbPionowa_->isChecked()));
    s.setValue(QStringLiteral("MarginesOprawaLewo"), edOprawaLewo_->value());
    s.setValue(QStringLiteral("MarginesOprawaGora"), edOprawaGora_->value());
    s.setValue(QStringLiteral("DataDruku"), int(cbDataWydruku_->isChecked()));
    s.setValue(QStringLiteral("Szarosci"), int(cbSzarosci_->isChecked()));
    const QString comment = edKomentarz_->text().trimmed();
    // An empty text is not written, so a comment already in the file survives while its group is
    // hidden and its field was never filled.
    if (!comment.isEmpty())
        s.setValue(QStringLiteral("Komentarz"), comment);
    s.setValue(QStringLiteral("DuplexZDrukarki"), int(FDuplexZDrukarki));
    s.setValue(QStringLiteral("DuplexStronaWierzch"), int(FDuplexStronaWierzch));
    s.setValue(QStringLiteral("DuplexKolejnoscPierwsza"), int(FDuplexKolejnoscPierwsza));
    s.endGroup();
    if (FWspolnyMargines && wspolnyPanel_) {
        s.beginGroup(kSection + QStringLiteral("_Wspolne"));
        s.setValue(QStringLiteral("Lewo"), wspolnyPanel_->Lewo());
        s.setValue(QStringLiteral("Gora"), wspolnyPanel_->Gora());
        s.endGroup();
    }
    s.sync();
}

// Works on copies and joins them into one report, so FRaporty keeps the original pages and margins
// for the next run.
void TfrmDeklaracjaNowaDruk::PrzygotujRaport() {
    // Starting from an empty report keeps the pages of an earlier preview from being added to this
    // one.
    FPrepRaport = TReport();
    // The row is kept within the table. With nothing selected the data reads as 0, which is the
    // first row.
    const TPaper &paper =
        kPapers[qBound(0, cbRozmiarPapieru_->currentData().toInt(), int(std::size(kPapers)) - 1)];
    for (int ri = 0; ri < FRaporty.size(); ++ri) {
        TReport copy = FRaporty.at(ri);
        for (int pi = 0; pi < copy.pages.size(); ++pi) {
            TReportPage &page = copy.pages[pi];
            page.paper = paper.id;
            // The user's choice is set first, for each page; the two pages named below then
            // override it.
            page.orientation = rbPionowa_->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape;
            // The second pages of these forms are printed across.
            if (page.name == QLatin1String("Page2VATZD") || page.name == QLatin1String("Page2VAT26"))
                page.orientation = QPageLayout::Landscape;
            // Only the left and top margins come from the panel; right and bottom stay as the
            // report has them.
            if (TDrukPanelStrona *m = PanelStrony(ri, pi + 1)) {
                page.margins.setLeft(m->Lewo());
                page.margins.setTop(m->Gora());
            }
        }
        FPrepRaport.appendPrepared(copy);
    }
    // Several reports share one general name. value(0) gives an empty report when the list is
    // empty, so this slot can also be called with no reports added.
    FPrepRaport.name = FRaporty.size() > 1 ? QStringLiteral("Zestaw dokumentów") : FRaporty.value(0).name;
    FPrepRaport.description = FRaporty.size() > 1 ? FPrepRaport.name : FRaporty.value(0).description;
}

// Cancelling the range dialog leaves this window open with its options, so the user can change
// them and try again.
void TfrmDeklaracjaNowaDruk::DrukujRaport() {
    if (FRaporty.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setCollateCopies(true);
    // Has to run before the document name is set, because that name comes from the prepared
    // report.
    PrzygotujRaport();
    printer.setDocName(FPrepRaport.name);
    if (!TDialogs::current().printRange(this, &printer, 0, 0))
        return;
    if (!TReportPrinter::print(FPrepRaport, &printer))
        GetMessage(QStringLiteral("Nie udało się wydrukować raportu."), this);
    accept();
}

// The options window stays open behind the preview. The preview gets the report before it is run,
// and as a local object it is gone before its parent.
void TfrmDeklaracjaNowaDruk::PokazPodglad() {
    if (FRaporty.isEmpty())
        return;
    PrzygotujRaport();
    TfrmDrukPodglad podglad(this);
    podglad.setReport(FPrepRaport);
    TDialogs::current().exec(&podglad);
}
