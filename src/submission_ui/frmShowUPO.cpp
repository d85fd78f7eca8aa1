/*
 * Shows an official receipt of a sent document in a frameless dialog and prints it. ShowUpoWindow
 * is the short way in: it creates the window, sets the test state, then ShowUPO parses the answer,
 * fills the labels and runs the dialog. The labels are found by object name and also serve as the
 * store for printing: FillReport reads their texts back into named report memos, from which
 * PrintReport builds the report. Fill therefore has to come before printing.
 */
#include "submission_ui/frmShowUPO.h"

#include "printing/UpoReport.h"
#include "printing_ui/frmDeklaracjaNowaDruk.h"
#include "submission/UpoDocument.h"
#include "uikit/ButtonStrip.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/MessageDialog.h"
#include "uikit/ShellButton.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Taliron - Urzędowe Poświadczenie Odbioru");
const QString kHeadCaption = QStringLiteral("NAZWA PEŁNA PODMIOTU, KTÓREMU DORĘCZONO DOKUMENT ELEKTRONICZNY");
const QString kInfoCaption = QStringLiteral("INFORMACJE O DOKUMENCIE");
const QString kRegistered =
    QStringLiteral("Dokument został zarejestrowany w systemie teleinformatycznym Ministerstwa Finansów");
// The ministry's name with its "ó" still written as a character reference; Fill compares the
// parsed name with this exact text.
const QString kMinistryEntity = QStringLiteral("Ministerstwo Finans&#xF3;w");

// Label -> the report memo it feeds.
const std::pair<const char *, const char *> kMemos[] = {
    {"lblIdentzfikator", "memIdentCRD"},
    {"lblNazwaPodmiotu", "memNazwaPodmiotu"},
    {"lblSkrot1", "memSkrot"},
    {"lblSkrot2", "memSkrot2"},
    {"lblNazwa", "memLogika"},
    {"lbldnia", "memDataICzas"},
    {"lblStempel", "memStempelCzasu"},
    {"lblNIP1", "memIdent1"},
    {"lblNIP2", "memIdent2"},
    {"lblUrzadSkarbowy", "memUS"},
    {"lblOpisDeklaracji", "memOpisDeklaracji"},
    {"lblPodatnik", "memPodatnik"},
};

// Sizes are in pixels, so the text keeps its proportion to the fixed panel heights. The style hint
// asks for another sans-serif face where Tahoma is not installed.
QFont tahoma(int pixels, bool bold = false) {
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// White text needs a dark panel behind it; the panel's colour is not set here but in InitColor.
TVantelPanel *headingPanel(QWidget *parent, const QString &name, const QString &caption) {
    auto *p = new TVantelPanel(parent);
    p->setObjectName(name);
    p->setBevelOuter(TVantelPanel::bvNone);
    p->setCaption(caption);
    p->setFontColor(Qt::white);
    p->setFont(tahoma(12, true));
    p->setFixedHeight(24);
    // A title panel drags the window like the title strip.
    p->setCanMove(true);
    p->setMovesWindow(true);
    return p;
}

} // namespace

// The window has no system frame, so the title strip built below supplies the caption and the
// close button.
TfrmShowUPO::TfrmShowUPO(QSqlDatabase db, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), db_(std::move(db)) {
    setObjectName(QStringLiteral("frmShowUPO"));
    setWindowTitle(kTitle);
    setModal(true);
    resize(760, 600);
    setMinimumSize(600, 520);

    auto *layout = new QVBoxLayout(this);
    // The one-pixel margin leaves the dialog's own dark green fill visible as a thin border round
    // the contents.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    namePanel_ = new TTitleStrip(kTitle, true, this);
    layout->addWidget(namePanel_);
    connect(namePanel_, &TTitleStrip::closeClicked, this, &TfrmShowUPO::WindowClose);

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("pnlContent"));
    auto *body = new QVBoxLayout(content_);
    body->setContentsMargins(12, 10, 12, 10);
    body->setSpacing(6);

    // The same wording goes into the printed report, as both take it from TUpoReport::TestMark().
    // The label stays hidden until setTest(true).
    testMark_ = new QLabel(TUpoReport::TestMark(), content_);
    testMark_->setObjectName(QStringLiteral("lblTestowa"));
    testMark_->setFont(tahoma(13, true));
    testMark_->setAlignment(Qt::AlignCenter);
    testMark_->setWordWrap(true);
    testMark_->setStyleSheet(QStringLiteral("color: white; background: rgb(200, 0, 0); padding: 4px;"));
    testMark_->hide();
    body->addWidget(testMark_);
    headPanel_ = headingPanel(content_, QStringLiteral("pnlNazwaPodmiotu"), kHeadCaption);
    body->addWidget(headPanel_);
    // Built by hand instead of through addField because its caption is the heading panel above it;
    // that is why it enters itself in captions_ below.
    auto *entity = new QLabel(content_);
    entity->setObjectName(QStringLiteral("lblNazwaPodmiotu"));
    entity->setFont(tahoma(15, true));
    entity->setAlignment(Qt::AlignCenter);
    // The name comes from the parsed answer, so it is shown literally and not read as rich text.
    entity->setTextFormat(Qt::PlainText);
    entity->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(entity);
    captions_.insert(entity->objectName(), kHeadCaption);

    infoPanel_ = headingPanel(content_, QStringLiteral("pnlInformacje"), kInfoCaption);
    body->addWidget(infoPanel_);
    auto *registered = new QLabel(kRegistered, content_);
    registered->setObjectName(QStringLiteral("lblZarejestrowano"));
    registered->setFont(tahoma(12, true));
    registered->setAlignment(Qt::AlignCenter);
    registered->setWordWrap(true);
    body->addWidget(registered);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Each field takes two grid rows, the caption in row and the value in row + 1, so row moves on
    // by 2 after each line of fields: the first pair fills rows 0 and 1, the next starts at 2.
    int row = 0;
    // The last argument is the key by which Fill and FillReport find the label. It must match
    // their tables letter for letter, unusual spellings included; a name without a label is passed
    // over there without a message.
    addField(grid, row, 0, QStringLiteral("Podatnik"), QStringLiteral("lblPodatnik"));
    addField(grid, row, 1, QStringLiteral("Opis deklaracji"), QStringLiteral("lblOpisDeklaracji"));
    row += 2;
    addField(grid, row, 0, QStringLiteral("Identyfikator dokumentu:"), QStringLiteral("lblIdentzfikator"));
    addField(grid, row, 1, QStringLiteral("Dnia (data, czas)"), QStringLiteral("lbldnia"));
    row += 2;
    // For a field over both columns. It captures row by reference and advances it itself, so no
    // row += 2 follows its calls.
    const auto wide = [&](const QString &caption, const QString &name) {
        addField(grid, row, 0, caption, name, 2);
        row += 2;
    };
    wide(QStringLiteral("Skrót złożonego dokumentu - identyczny z wartością użytą do podpisu dokumentu"),
         QStringLiteral("lblSkrot1"));
    wide(QStringLiteral(
             "Skrót dokumentu w postaci otrzymanej przez system (łącznie z podpisem elektronicznym)"),
         QStringLiteral("lblSkrot2"));
    wide(QStringLiteral("Dokument zweryfikowano pod względem zgodności ze strukturą logiczną:"),
         QStringLiteral("lblNazwa"));
    addField(grid, row, 0,
             QStringLiteral("Identyfikator podatkowy podmiotu występującego jako pierwszy na dokumencie"),
             QStringLiteral("lblNIP1"));
    addField(grid, row, 1,
             QStringLiteral("Identyfikator podatkowy podmiotu występującego jako drugi na dokumencie"),
             QStringLiteral("lblNIP2"));
    row += 2;
    wide(QStringLiteral("Urząd skarbowy, do którego został złożony dokument:"),
         QStringLiteral("lblUrzadSkarbowy"));
    wide(QStringLiteral("Stempel czasu:"), QStringLiteral("lblStempel"));
    body->addLayout(grid);
    // The stretch takes up spare height, keeping the fields together at the top when the window is
    // enlarged.
    body->addStretch(1);
    layout->addWidget(content_, 1);

    auto *strip = new TButtonStrip(this, 40, TButtonStrip::Place::Right);
    buttonPanel_ = strip;
    print_ = strip->add(QStringLiteral("Wydruk"), QStringLiteral("ButtonPrint"));
    close_ = strip->add(QStringLiteral("Zamknij"), QStringLiteral("ButtonClose"));
    close_->setCancel(true);
    layout->addWidget(buttonPanel_);
    connect(print_, &TVantelButton::OnClick, this, &TfrmShowUPO::ButtonPrintClick);
    connect(close_, &TVantelButton::OnClick, this, &TfrmShowUPO::WindowClose);
    // Comes last because it colours the panels and buttons through members that must already be
    // set.
    InitColor();
}

// Puts the caption over its value and gives them the names name + "Caption" and name, so lblNIP1
// has the caption label lblNIP1Caption. The widgets belong to content_, and the returned pointer
// is for use, not for deletion.
QLabel *TfrmShowUPO::addField(QGridLayout *grid, int row, int column, const QString &caption,
                              const QString &name, int span) {
    auto *title = new QLabel(caption, content_);
    title->setObjectName(name + QStringLiteral("Caption"));
    title->setFont(tahoma(11));
    title->setWordWrap(true);
    title->setTextFormat(Qt::PlainText);
    auto *value = new QLabel(content_);
    value->setObjectName(name);
    value->setFont(tahoma(13, true));
    value->setWordWrap(true);
    // Values come from outside: never read as markup.
    value->setTextFormat(Qt::PlainText);
    // Lets the user select and copy a value, such as a long digest or reference number.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumHeight(22);
    // A framed box per field, as on the printed receipt.
    value->setStyleSheet(QStringLiteral(
        "QLabel { background: #ffffff; border: 1px solid #b4c8b6; padding: 2px 5px; margin-bottom: 4px; }"));
    grid->addWidget(title, row, column, 1, span);
    grid->addWidget(value, row + 1, column, 1, span);
    captions_.insert(name, caption);
    return value;
}

void TfrmShowUPO::InitColor() {
    Look::fill(this, Look::DarkGreen);
    namePanel_->setColor(Look::DarkGreen);
    namePanel_->NameChildPanel()->setColor(Look::Green);
    Look::fill(content_, Look::Light);
    for (TVantelPanel *p : {headPanel_, infoPanel_})
        p->setColor(Look::DarkGreen);
    Look::fill(buttonPanel_, Look::ButtonShadow);
    for (TVantelButton *b : {print_, close_})
        paintShellButton(b);
}

// Searches the whole tree below the dialog. Null means that no label has this name, and the
// callers check for it.
QLabel *TfrmShowUPO::label(const QString &objectName) const {
    return findChild<QLabel *>(objectName);
}

// Looks up the office's name by its code. Should several rows share a code, the one with the
// lowest ID is taken. A closed database, an empty code, a failed query or an unknown code all give
// an empty string, so the receipt still opens with that field blank.
QString TfrmShowUPO::GetNazwaUrzedu(const QString &kodUrzedu) const {
    if (!db_.isOpen() || kodUrzedu.isEmpty())
        return QString();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT NAZWA_EDEK FROM SLO_US WHERE NUMER_EDEK = ? ORDER BY ID"));
    q.addBindValue(kodUrzedu);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

// Parses the answer and writes each value to the label named beside it. Both texts are only read
// here; the test state is separate and set by setTest.
void TfrmShowUPO::Fill(const QString &ATextUPO, const QString &AFirm) {
    TUpoDocument upo;
    upo.loadAnswer(ATextUPO);
    QString entity = upo.NazwaPodmiotuPrzyjmujacego();
    // The labels show plain text, where the character reference would appear as typed, so this one
    // known name is replaced by its readable form. Other names pass unchanged.
    if (entity == kMinistryEntity)
        entity = QStringLiteral("Ministerstwo Finansów");
    const std::pair<const char *, QString> values[] = {
        {"lblIdentzfikator", upo.field(QStringLiteral("NumerReferencyjny"))},
        {"lblNazwaPodmiotu", entity},
        {"lblSkrot1", upo.field(QStringLiteral("SkrotDokumentu"))},
        {"lblSkrot2", upo.field(QStringLiteral("SkrotZlozonejStruktury"))},
        {"lblNazwa", upo.field(QStringLiteral("NazwaStrukturyLogicznej"))},
        {"lbldnia", upo.field(QStringLiteral("DataWplyniecia"))},
        {"lblStempel", upo.StempelCzasu()},
        {"lblNIP1", upo.field(QStringLiteral("NIP1"))},
        {"lblNIP2", upo.Identyfikator2()},
        {"lblUrzadSkarbowy", GetNazwaUrzedu(upo.field(QStringLiteral("KodUrzedu")))},
        {"lblOpisDeklaracji", upo.field(QStringLiteral("KodFormularza"))},
        {"lblPodatnik", QStringLiteral("Nazwa firmy: ") + AFirm},
    };
    // Runs through the full table, so filling the window again overwrites the earlier receipt's
    // values, with empty text where the new one has none.
    for (const auto &[name, text] : values)
        if (QLabel *l = label(QLatin1String(name)))
            l->setText(text);
}

// The labels are filled first, so the window opens with its contents ready.
void TfrmShowUPO::ShowUPO(const QString &ATextUPO, const QString &AFirm) {
    Fill(ATextUPO, AFirm);
    TDialogs::current().exec(this);
}

void TfrmShowUPO::ShowUpoWindow(QWidget *owner, QSqlDatabase db, const QString &text, const QString &firm,
                                bool test) {
    // The window is a local object and is destroyed when this function returns; nothing may keep a
    // pointer to it.
    TfrmShowUPO window(std::move(db), TDialogs::defaultOwner(owner));
    // Set before the window is shown, so a test receipt carries its mark from the start.
    window.setTest(test);
    window.ShowUPO(text, firm);
}

// Keeps the state for FillReport and updates the red label and the window title together. Calling
// it with false restores the plain title.
void TfrmShowUPO::setTest(bool test) {
    test_ = test;
    testMark_->setVisible(test);
    setWindowTitle(test ? kTitle + QStringLiteral(" (bramka testowa)") : kTitle);
}

// Collects the memo texts from the labels, not from the parsed answer, so the print repeats what
// the window shows, including the "Nazwa firmy: " prefix in lblPodatnik. Before Fill has run, the
// value labels are still empty.
QMap<QString, QString> TfrmShowUPO::FillReport() const {
    QMap<QString, QString> memos;
    for (const auto &[lbl, memo] : kMemos)
        if (const QLabel *l = label(QLatin1String(lbl)))
            memos.insert(QLatin1String(memo), l->text());
    // Wraps a label's text in single quotes for the F-prefixed memos: a label reading ABC gives
    // memSkrot the text ABC and FmemSkrot the text 'ABC'. A missing label gives just the two
    // quotes.
    const auto quoted = [this](const char *lbl) -> QString {
        const QLabel *l = label(QLatin1String(lbl));
        return QLatin1Char('\'') + (l ? l->text() : QString()) + QLatin1Char('\'');
    };
    memos.insert(QStringLiteral("FmemIdentCRD"), quoted("lblIdentzfikator"));
    memos.insert(QStringLiteral("FmemSkrot"), quoted("lblSkrot1"));
    memos.insert(QStringLiteral("FmemSkrot2"), quoted("lblSkrot2"));
    // The key is absent for a production receipt, not present with an empty text.
    if (test_)
        memos.insert(QStringLiteral("memTestowa"), TUpoReport::TestMark());
    return memos;
}

void TfrmShowUPO::ButtonPrintClick() {
    PrintReport();
}

void TfrmShowUPO::PrintReport() {
    // The print options window: paper, margins, then print or preview.
    TfrmDeklaracjaNowaDruk druk(this);
    // Label texts become a memo map, the map becomes report fields, and the fields become the
    // report that the options window receives.
    druk.DodajRaport(TUpoReport::build(TUpoReportFields::fromMemos(FillReport())));
    TDialogs::current().exec(&druk);
}

void TfrmShowUPO::WindowClose() {
    // Both the title strip and "Zamknij" end here, so the dialog finishes with the Rejected
    // result; the window has no accepting path of its own.
    reject();
}

void TfrmShowUPO::showEvent(QShowEvent *event) {
    // Colours are applied again at each show, so a window shown later takes the colours Look gives
    // at that moment.
    InitColor();
    // Done before the base handler, with the parent widget as the reference for the position.
    centreOn(this, parentWidget());
    QDialog::showEvent(event);
}
