/*
 * Builds the send view's button strip and menus and connects them to slots of the view, which does
 * the actual work. The buttons come first, because the menus find them by object name and register
 * their items with the progress widget created beside them. One set of item tables fills both the
 * drop-down menus and the list's popup, so a command added to a table appears in both. Items
 * flagged as work are guarded by the progress widget. Export is built hidden and unconnected, and
 * showExport brings it to life.
 */
#include "submission_ui/WysylkaCommands.h"

#include "submission_ui/frmWysylka.h"
#include "uikit/Look.h"
#include "uikit/ShellButton.h"
#include "uikit/WorkProgress.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDrawMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>

// The view is the QObject parent and so owns this object. The order of the two calls matters:
// buildMenus uses buttons_ and progress_, which buildButtons sets.
TWysylkaCommands::TWysylkaCommands(TfrmWysylka *view) : QObject(view), view_(view) {
    buildButtons();
    buildMenus();
}

void TWysylkaCommands::buildButtons() {
    bar_ = new QWidget(view_);
    QWidget *bar = bar_;
    bar->setObjectName(QStringLiteral("PanelPrzyciski"));
    bar->setFixedHeight(40);
    Look::fill(bar, Look::ButtonShadow);
    auto *bl = new QHBoxLayout(bar);
    // The top margin of 1 leaves a one-pixel line of the bar's darker colour above the inner
    // panel. Of the 40 pixels, 39 remain for that panel, and its margins of 5 and 5 leave 29 for
    // buttons 28 high.
    bl->setContentsMargins(0, 1, 0, 0);
    przyciski_ = new QWidget(bar);
    przyciski_->setObjectName(QStringLiteral("Przyciski"));
    bl->addWidget(przyciski_);
    auto *pl = new QHBoxLayout(przyciski_);
    pl->setContentsMargins(8, 5, 8, 5);
    pl->setSpacing(5);
    // Appends at the right end, so the order of the calls is the order on screen. The object name
    // is also the key by which button() finds the button later; renaming one here means renaming
    // it in buildMenus or showExport too.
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
    add(QStringLiteral("btnPodpis"), QStringLiteral("Podpis"), 66)
        ->setHint(QStringLiteral("Inne sposoby podpisu: dane autoryzujące, profil zaufany"));
    testowa_ = new QCheckBox(QStringLiteral("Wysyłka Testowa"), przyciski_);
    testowa_->setObjectName(QStringLiteral("checkWysylkaTestowa"));
    // A new view starts with test sending off; the choice is not restored from anywhere here.
    testowa_->setChecked(false);
    QPalette tp = testowa_->palette();
    tp.setColor(QPalette::WindowText, Qt::red);
    testowa_->setPalette(tp);
    QFont tf = testowa_->font();
    tf.setBold(true);
    testowa_->setFont(tf);
    pl->addWidget(testowa_);
    pl->addSpacing(4);
    // From here to btnKorekta the buttons get no click handler: buildMenus gives them a menu that
    // opens in place of a click. The same goes for btnPodpis above.
    add(QStringLiteral("btnUPO"), QStringLiteral("UPO"), 58);
    add(QStringLiteral("btnPokaz"), QStringLiteral("Pokaż"), 66);
    add(QStringLiteral("btnZaznacz"), QStringLiteral("Zaznacz"), 74);
    add(QStringLiteral("btnOdznacz"), QStringLiteral("Odznacz"), 74);
    add(QStringLiteral("btnUsun"), QStringLiteral("Usuń"), 60);
    add(QStringLiteral("btnDrukuj"), QStringLiteral("Drukuj"), 66);
    add(QStringLiteral("btnKorekta"), QStringLiteral("Korekta"), 74);
    TVantelButton *eksport = add(QStringLiteral("btnEksportuj"), QStringLiteral("Eksportuj"), 76);
    eksport->setHint(QStringLiteral("Zapisuje wybrany dokument jako plik JPK"));
    eksport->hide(); // wired and shown at the first show

    // The commands that would change documents or start other work wait
    // for the work in hand; the drop-down buttons still open, their refused
    // items greyed.
    progress_ = new TWorkProgress(przyciski_);
    // The stretch of 1 gives the progress widget the width that the fixed-size buttons leave over.
    pl->addWidget(progress_, 1);
    for (TVantelButton *b : {wyslij, eksport})
        progress_->guard(b);
    // Keeps the choice between test and real sending from being switched while work is running.
    progress_->guard(testowa_);
    connect(wyslij, &TVantelButton::OnClick, view_, &TfrmWysylka::WyslijDoUrzeduSelected);
}

// Adds one action to a menu, which owns it. The hint serves as status tip and as tooltip; the
// latter appears only in menus with setToolTipsVisible on. A null slot leaves the action
// unconnected, which the export item relies on until showExport.
QAction *TWysylkaCommands::addItem(QMenu *menu, const QString &name, const QString &caption,
                                   const QString &hint, void (TfrmWysylka::*slot)()) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (slot)
        connect(a, &QAction::triggered, view_, slot);
    return a;
}

void TWysylkaCommands::buildMenus() {
    // The button name must match one given in buildButtons exactly, since the button found is used
    // at once.
    const auto dropDown = [this](const QString &buttonName, const QString &menuName) {
        auto *menu = new QMenu(view_);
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
        // A pointer to a member of the view, so an item can only name a slot that takes no
        // arguments and returns nothing.
        void (TfrmWysylka::*slot)();
        bool work; // refused while work runs
    };
    const Item upo[] = {{"PobierzUPO", "Pobierz UPO wybranego dokumentu",
                         "Pobiera i pokazuje UPO wybranego dokumentu", &TfrmWysylka::PobierzUPO, true},
                        {"PobierzUPOSelected", "Sprawdź UPO zaznaczonych dokumentów",
                         "Sprawdza stan UPO zaznaczonych dokumentów", &TfrmWysylka::PobierzUPOSelected,
                         true}};
    const Item podpis[] = {
        {"WyslijDanymiAutoryzujacymi", "Podpisz danymi autoryzującymi",
         "Wysyła zaznaczone dokumenty z danymi autoryzującymi zamiast podpisu (podatnik będący osobą "
         "fizyczną)",
         &TfrmWysylka::WyslijDanymiAutoryzujacymi, true},
        {"EksportujDoPodpisu", "Eksportuj do podpisu",
         "Zapisuje niepodpisane metadane wybranego dokumentu do podpisania profilem zaufanym",
         &TfrmWysylka::EksportujDoPodpisu, true},
        {"ImportujPodpisany", "Importuj podpisany",
         "Wczytuje plik podpisany profilem zaufanym i wysyła wybrany dokument",
         &TfrmWysylka::ImportujPodpisany, true},
        {"PorzucPodpis", "Porzuć wysyłkę do podpisu",
         "Porzuca wysyłkę wybranego dokumentu, która czeka na podpis profilem zaufanym",
         &TfrmWysylka::PorzucPodpis, true}};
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
    // Clearing the messages is the one entry here that does not count as work, so it stays
    // available while a batch runs. The printing items below, the sales and purchase lists above
    // and the list of rows without a KSeF number are left free in the same way.
    const Item usun[] = {
        {"DeleteDoc", "Usuń wybrany dokument", "Usuwa wybrany dokument z bazy danych",
         &TfrmWysylka::DeleteDoc, true},
        {"DeleteSelectedDoc", "Usuń zaznaczone dokumenty", "Usuwa zaznaczone dokumenty z bazy danych",
         &TfrmWysylka::DeleteSelectedDoc, true},
        {"DelMessages", "Usuń komunikaty", "Czyści okienko komunikatów", &TfrmWysylka::DelMessages, false}};
    const Item drukuj[] = {{"PrintMessages", "Drukuj komunikaty", "Drukuje zawartość okna komunikatów",
                            &TfrmWysylka::PrintMessages, false},
                           {"PrintHeaders", "Drukuj dane nagłówkowe", "Drukuje dane wybranego dokumentu",
                            &TfrmWysylka::PrintHeaders, false},
                           {"PrintDeclaration", "Drukuj deklarację VAT-7",
                            "Drukuje deklarację VAT-7 lub VAT-7K wybranego dokumentu JPK_V7 na stronach A4 "
                            "(podgląd, PDF)",
                            &TfrmWysylka::PrintDeclaration, false}};

    const Item korekta[] = {
        {"Korekta", "Korekta wybranego dokumentu...",
         "Tworzy korektę złożonego dokumentu JPK_V7 (CelZlozenia 2): ewidencja, deklaracja lub obie",
         &TfrmWysylka::Korekta, true},
        {"WierszeBezKSeF", "Wiersze bez numeru KSeF (firma i okres wybranego dokumentu)",
         "Pokazuje złożone wiersze DI i OFF bez numeru KSeF, które musi objąć korekta",
         &TfrmWysylka::WierszeBezKSeF, false}};

    // The tables differ in length, so they are taken as auto references, which keep the array size
    // that the loop needs. The suffix keeps object names apart between the two uses of a table:
    // PobierzUPO becomes PobierzUPO1 under the button and PobierzUPO2 in the popup. A guarded
    // command must be guarded in both places, which happens here because each use creates its own
    // action.
    const auto fillMenu = [this](QMenu *menu, const auto &items, const QString &suffix) {
        for (const Item &i : items) {
            QAction *a = addItem(menu, QLatin1String(i.name) + suffix, QString::fromUtf8(i.caption),
                                 QString::fromUtf8(i.hint), i.slot);
            if (i.work)
                progress_->guard(a);
        }
    };
    fillMenu(dropDown(QStringLiteral("btnPodpis"), QStringLiteral("PodpisMenu")), podpis,
             QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnUPO"), QStringLiteral("UPOMenu")), upo, QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnPokaz"), QStringLiteral("PokazMenu")), pokaz, QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnZaznacz"), QStringLiteral("ZaznaczMenu")), zaznacz,
             QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnOdznacz"), QStringLiteral("OdznaczMenu")), odznacz,
             QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnUsun"), QStringLiteral("UsunMenu")), usun, QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnDrukuj"), QStringLiteral("DrukujMenu")), drukuj,
             QStringLiteral("1"));
    fillMenu(dropDown(QStringLiteral("btnKorekta"), QStringLiteral("KorektaMenu")), korekta,
             QStringLiteral("1"));

    // The list's menu repeats them; the grid opens it itself.
    popup_ = new QMenu(view_);
    popup_->setObjectName(QStringLiteral("AllPopupMenu"));
    popup_->setToolTipsVisible(true);
    // Sending has a plain button and no drop-down table, so its popup entry is added by hand, with
    // the same slot and its own guard.
    progress_->guard(addItem(popup_, QStringLiteral("WyslijZaznaczone2"),
                             QStringLiteral("Wyślij zaznaczone dokumenty"),
                             QStringLiteral("Wysyła zaznaczone dokumenty do bramki Ministerstwa Finansów"),
                             &TfrmWysylka::WyslijDoUrzeduSelected));
    fillMenu(popup_, podpis, QStringLiteral("2"));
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
    fillMenu(popup_, korekta, QStringLiteral("2"));
    popup_->addSeparator();
    // No slot yet: like the button, this item is connected in showExport.
    eksportItem_ = addItem(popup_, QStringLiteral("EksportujDoPliku"), QStringLiteral("Eksportuj do pliku"),
                           QStringLiteral("Zapisuje wybrany dokument jako plik JPK"), nullptr);
    eksportItem_->setVisible(false); // wired and shown at the first show
    // Guarded while still hidden, so showExport has only the current state to set and no
    // registration to make.
    progress_->guard(eksportItem_);

    drawMenu_ = new TVantelDrawMenu(view_);
    drawMenu_->setObjectName(QStringLiteral("VantelDrawMenu1"));
    drawMenu_->setProgramLook();
}

// Paints the inner panel and the buttons; the outer bar keeps the fill it got when it was built.
// std::as_const stops the loop from detaching the shared list.
void TWysylkaCommands::InitColor() {
    Look::fill(przyciski_, Qt::white);
    for (TVantelButton *b : std::as_const(buttons_))
        paintShellButton(b);
}

// An exact, case-sensitive match on the object name; null if there is none. The list is short
// enough for a plain search.
TVantelButton *TWysylkaCommands::button(const QString &name) const {
    for (TVantelButton *b : buttons_)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

// To be called once for a view: the connections are not unique, so a second call would make one
// click export twice. It needs the button and the popup item, hence a finished constructor.
void TWysylkaCommands::showExport() {
    TVantelButton *eksport = button(QStringLiteral("btnEksportuj"));
    connect(eksport, &TVantelButton::OnClick, view_, &TfrmWysylka::ExportDoPliku);
    eksport->show();
    // If work is already running when export appears, the button starts greyed instead of offering
    // a command that would be refused. The popup item below is set by the same test, so the two
    // agree.
    eksport->setEnabled(!progress_->isBusy());
    connect(eksportItem_, &QAction::triggered, view_, &TfrmWysylka::ExportDoPliku);
    eksportItem_->setVisible(true);
    eksportItem_->setEnabled(!progress_->isBusy());
}
