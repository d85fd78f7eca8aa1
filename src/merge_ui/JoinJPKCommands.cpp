/*
 * Builds the command surface of the merge view: a bar with a progress line above nine buttons,
 * drop-down menus for six of those buttons, and a popup menu that repeats many of the same
 * commands. No command is carried out here; each click or menu item is connected straight to a
 * slot of TJoinJPK, so a button and a popup item with the same slot behave alike. The buttons are
 * made first and the menus then find them by object name, which makes those names part of the
 * wiring. The widgets and menus belong to the view's object tree, and the members here only point
 * into it.
 */
#include "merge_ui/JoinJPKCommands.h"

#include "merge_ui/JoinJPK.h"
#include "uikit/Look.h"
#include "uikit/ShellButton.h"
#include "uikit/WorkProgress.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelDrawMenu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

TJoinJPKCommands::TJoinJPKCommands(TJoinJPK *view) : QObject(view), view_(view) {
    // The buttons must exist before the menus: buildMenus() looks them up under view_ by object
    // name and uses the result at once.
    buildButtons();
    buildMenus();
}

// Creates the bar and fills buttons_ in screen order, then connects the three buttons that act on
// a plain click. The other six get their action from the menus attached in buildMenus().
void TJoinJPKCommands::buildButtons() {
    // Being a child of view_ is what lets view_->findChild() reach the buttons later. The bar is
    // not put into a layout of the view here.
    bar_ = new QWidget(view_);
    QWidget *bar = bar_;
    bar->setObjectName(QStringLiteral("PanelPrzyciski"));
    // The fixed vertical policy holds the bar to the height its layout asks for. With both rows
    // shown that is 1 + 26 + 1 + 38 + 1 = 67 pixels; with the progress line hidden, a box layout
    // skips it and its spacing, leaving 1 + 38 + 1 = 40.
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *bl = new QVBoxLayout(bar);
    bl->setContentsMargins(1, 1, 1, 1);
    bl->setSpacing(1);
    // The progress line takes a row of its own above the buttons while
    // work runs: at 1024 pixels the buttons leave it no room for its text.
    progress_ = new TWorkProgress(bar);
    progress_->setFixedHeight(26);
    Look::fill(progress_, Qt::white);
    bl->addWidget(progress_);
    przyciski_ = new QWidget(bar);
    przyciski_->setObjectName(QStringLiteral("Przyciski"));
    // The height is the 28 pixels of a button plus the 5 pixel margins above and below; change
    // these numbers together.
    przyciski_->setFixedHeight(38);
    bl->addWidget(przyciski_);
    auto *pl = new QHBoxLayout(przyciski_);
    pl->setContentsMargins(8, 5, 8, 5);
    pl->setSpacing(6);
    // The order here is both the order on screen and the index in buttons_, and it does not follow
    // the numbers in the names: "VantelButton8" stands at index 1 and "VantelButton9" at index 8.
    // A new entry put before the end shifts the indexes used below, and one put at the end changes
    // what last() returns.
    const QList<QPair<QString, QString>> captions = {
        {QStringLiteral("VantelButton1"), QStringLiteral("Dodaj")},
        {QStringLiteral("VantelButton8"), QStringLiteral("Drukuj")},
        {QStringLiteral("VantelButton3"), QStringLiteral("Usuń")},
        {QStringLiteral("VantelButton2"), QStringLiteral("Rozwiń")},
        {QStringLiteral("VantelButton4"), QStringLiteral("Zwiń")},
        {QStringLiteral("VantelButton5"), QStringLiteral("Pokaż")},
        {QStringLiteral("VantelButton6"), QStringLiteral("Sprawdź")},
        {QStringLiteral("VantelButton7"), QStringLiteral("Scal")},
        {QStringLiteral("VantelButton9"), QStringLiteral("Scal wszystkie")},
    };
    for (const auto &[name, caption] : captions) {
        TVantelButton *b = makeShellButton(przyciski_, caption);
        b->setObjectName(name);
        // The width is the caption's text width plus 24 pixels, but at least 88: a 50 pixel
        // caption gives 74 and so 88, a 90 pixel one gives 114. It is measured once, with the font
        // the button has at this moment.
        b->setFixedSize(qMax(88, b->fontMetrics().horizontalAdvance(caption) + 24), 28);
        pl->addWidget(b);
        buttons_ << b;
    }
    // The last entry of the list is "Scal wszystkie", so the hint belongs to that button.
    buttons_.last()->setHint(QStringLiteral("Scala po kolei wszystkie grupy z plikami JPK"));
    // The stretch takes up the spare width, so the buttons stay together at the left.
    pl->addStretch(1);
    // Only the buttons are passed to guard() here, not the menu actions. std::as_const keeps the
    // loop from detaching the list.
    for (TVantelButton *b : std::as_const(buttons_))
        progress_->guard(b);
    // Indexes 6, 7 and 8 are "Sprawdź", "Scal" and "Scal wszystkie" in the captions list.
    connect(buttons_.at(6), &TVantelButton::OnClick, view_, &TJoinJPK::sprawdzClick);
    connect(buttons_.at(7), &TVantelButton::OnClick, view_, &TJoinJPK::JoinXML);
    connect(buttons_.at(8), &TVantelButton::OnClick, view_, &TJoinJPK::JoinAllXML);
}

// Adds one action to the menu, which owns it, and uses the hint for both the status tip and the
// tool tip. The slot has to be a TJoinJPK member without arguments; the checked flag of
// triggered() is dropped by the connection.
QAction *TJoinJPKCommands::addItem(QMenu *menu, const QString &name, const QString &caption,
                                   const QString &hint, void (TJoinJPK::*slot)()) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    // A null slot gives an action that is shown but connected to nothing, left to the caller
    // through the returned pointer.
    if (slot)
        connect(a, &QAction::triggered, view_, slot);
    return a;
}

// Gives six buttons their menus, then builds the popup. Object names end in 1 in the drop-downs
// and in 2 in the popup, so a command present in both can still be looked up without confusion.
void TJoinJPKCommands::buildMenus() {
    // Makes an empty menu, ties it to the named button and returns it for filling. The name must
    // be one set in buildButtons(), since the pointer found is used without a test.
    auto dropDown = [this](const QString &buttonName, const QString &menuName) {
        auto *menu = new QMenu(view_);
        menu->setObjectName(menuName);
        // QMenu does not show the tool tips of its actions by default, so without this the hints
        // set in addItem() would not appear as tool tips.
        menu->setToolTipsVisible(true);
        TVantelButton *b = view_->findChild<TVantelButton *>(buttonName);
        b->setDropDownMenu(menu);
        b->setDropDownMenuOnly(true);
        return menu;
    };
    // This menu is kept in a member, while the other drop-downs are held in local variables and
    // stay alive as children of view_.
    dodajMenu_ = dropDown(QStringLiteral("VantelButton1"), QStringLiteral("DodajMenu"));
    addItem(dodajMenu_, QStringLiteral("DodajGrupe1"), QStringLiteral("Dodaj grupę"),
            QStringLiteral("Dodaje nową pustą grupę"), &TJoinJPK::dodajGrupeClick);
    addItem(dodajMenu_, QStringLiteral("DodajPliki1"), QStringLiteral("Dodaj pliki"),
            QStringLiteral("Dodaje pliki JPK do grup"), &TJoinJPK::dodajPlikiClick);

    QMenu *drukuj = dropDown(QStringLiteral("VantelButton8"), QStringLiteral("DrukujMenu"));
    addItem(drukuj, QStringLiteral("DrukujKomunikaty1"), QStringLiteral("Drukuj komunikaty"),
            QStringLiteral("Drukuje zawartość okna komunikatów"), &TJoinJPK::PrintMessages);
    addItem(drukuj, QStringLiteral("DrukujNaglowki1"), QStringLiteral("Drukuj dane nagłówkowe"),
            QStringLiteral("Drukuje dane nagłówkowe"), &TJoinJPK::PrintHeaders);

    QMenu *usun = dropDown(QStringLiteral("VantelButton3"), QStringLiteral("UsunMenu"));
    addItem(usun, QStringLiteral("UsunWybrany1"), QStringLiteral("Usuń wybrany element"),
            QStringLiteral("Usuwa wybrany element z drzewa grup"), &TJoinJPK::usunWybranyClick);
    addItem(usun, QStringLiteral("UsunWszystko1"), QStringLiteral("Usuń wszystko"),
            QStringLiteral("Usuwa wszystkie elementy z drzewa grup"), &TJoinJPK::usunWszystkoClick);
    // Clearing the messages, like the two print commands above, is offered only in the button's
    // menu and has no item in the popup.
    addItem(usun, QStringLiteral("UsunKomunikaty1"), QStringLiteral("Usuń komunikaty"),
            QStringLiteral("Czyści okienko komunikatów"), &TJoinJPK::ClearAndHideMessageWindow);

    QMenu *rozwin = dropDown(QStringLiteral("VantelButton2"), QStringLiteral("RozwinMenu"));
    addItem(rozwin, QStringLiteral("RozwinGrupe1"), QStringLiteral("Rozwiń grupę"), QString(),
            &TJoinJPK::rozwinGrupeClick);
    addItem(rozwin, QStringLiteral("RozwinWszystko1"), QStringLiteral("Rozwiń wszystko"), QString(),
            &TJoinJPK::rozwinWszystkoClick);

    QMenu *zwin = dropDown(QStringLiteral("VantelButton4"), QStringLiteral("ZwinMenu"));
    addItem(zwin, QStringLiteral("ZwinGrupe1"), QStringLiteral("Zwiń grupę"), QString(),
            &TJoinJPK::zwinGrupeClick);
    addItem(zwin, QStringLiteral("ZwinWszystko1"), QStringLiteral("Zwiń wszystko"), QString(),
            &TJoinJPK::zwinWszystkoClick);

    QMenu *pokaz = dropDown(QStringLiteral("VantelButton5"), QStringLiteral("PokazMenu"));
    addItem(pokaz, QStringLiteral("PokazSprzedaz1"), QStringLiteral("Pokaż sprzedaż (dostawy)"), QString(),
            &TJoinJPK::PokazJakoListeDokumentowSprzedazy);
    addItem(pokaz, QStringLiteral("PokazZakupy1"), QStringLiteral("Pokaż zakupy (nabycia)"), QString(),
            &TJoinJPK::PokazJakoListeDokumentowZakupow);
    addItem(pokaz, QStringLiteral("PokazStrukture1"), QStringLiteral("Pokaż strukturę XML"), QString(),
            &TJoinJPK::PokazJakoTree);
    addItem(pokaz, QStringLiteral("PokazXML1"), QStringLiteral("Pokaż XML"), QString(),
            &TJoinJPK::PokazJakoXML);

    // The popup is not tied to a button. It joins the tree commands with checking and merging,
    // which on the bar are plain buttons.
    popup_ = new QMenu(view_);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    popup_->setToolTipsVisible(true);
    addItem(popup_, QStringLiteral("DodajPliki2"), QStringLiteral("Dodaj pliki"),
            QStringLiteral("Dodaje pliki do drzewa grup"), &TJoinJPK::dodajPlikiClick);
    addItem(popup_, QStringLiteral("DodajGrupe2"), QStringLiteral("Dodaj grupę"),
            QStringLiteral("Dodaje pustą grupę do drzewa grup"), &TJoinJPK::dodajGrupeClick);
    // Renaming has no button or drop-down item, so among these commands only the popup offers it.
    addItem(popup_, QStringLiteral("ZmienNazwe2"), QStringLiteral("Zmień nazwę grupy"),
            QStringLiteral("Nadaje wybranej grupie nazwę (klawisz F2)"), &TJoinJPK::zmienNazweClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("RozwinGrupe2"), QStringLiteral("Rozwiń grupę"),
            QStringLiteral("Rozwija wybraną grupę"), &TJoinJPK::rozwinGrupeClick);
    addItem(popup_, QStringLiteral("RozwinWszystko2"), QStringLiteral("Rozwiń wszystko"),
            QStringLiteral("Rozwija wszystkie grupy"), &TJoinJPK::rozwinWszystkoClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("UsunZaznaczony2"), QStringLiteral("Usuń zaznaczony element"),
            QStringLiteral("Usuwa zaznaczony element z drzewa grup"), &TJoinJPK::usunWybranyClick);
    addItem(popup_, QStringLiteral("UsunWszystko2"), QStringLiteral("Usuń wszystko"),
            QStringLiteral("Usuwa wszystkie elementy z drzewa"), &TJoinJPK::usunWszystkoClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("ZwinGrupe2"), QStringLiteral("Zwiń grupę"),
            QStringLiteral("Zwija wybraną grupę"), &TJoinJPK::zwinGrupeClick);
    addItem(popup_, QStringLiteral("ZwinWszystko2"), QStringLiteral("Zwiń wszystko"),
            QStringLiteral("Zwija wszystkie grupy"), &TJoinJPK::zwinWszystkoClick);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("PokazSprzedaz2"), QStringLiteral("Pokaż sprzedaż"),
            QStringLiteral("Pokazuje listę dokumentów sprzedaży"),
            &TJoinJPK::PokazJakoListeDokumentowSprzedazy);
    addItem(popup_, QStringLiteral("PokazZakupy2"), QStringLiteral("Pokaż zakupy"),
            QStringLiteral("Pokazuje listę dokumentów zakupów"), &TJoinJPK::PokazJakoListeDokumentowZakupow);
    addItem(popup_, QStringLiteral("PokazStrukture2"), QStringLiteral("Pokaż strukturę XML"),
            QStringLiteral("Prezentuje hierarchię XML"), &TJoinJPK::PokazJakoTree);
    addItem(popup_, QStringLiteral("PokazXML2"), QStringLiteral("Pokaż XML"),
            QStringLiteral("Pokazuje zawartość XML"), &TJoinJPK::PokazJakoXML);
    popup_->addSeparator();
    addItem(popup_, QStringLiteral("Sprawdz2"), QStringLiteral("Sprawdź"),
            QStringLiteral("Sprawdza wybrany element z drzewa"), &TJoinJPK::sprawdzClick);
    popup_->addSeparator();
    // Uses the same slot as the "Scal" button, just as the next item shares its slot with "Scal
    // wszystkie".
    addItem(popup_, QStringLiteral("ScalGrupe2"), QStringLiteral("Scal grupę"),
            QStringLiteral("Scala wybraną grupę plików JPK"), &TJoinJPK::JoinXML);
    addItem(popup_, QStringLiteral("ScalWszystkie2"), QStringLiteral("Scal wszystkie"),
            QStringLiteral("Scala po kolei wszystkie grupy z plikami JPK"), &TJoinJPK::JoinAllXML);

    drawMenu_ = new TVantelDrawMenu(view_);
    drawMenu_->setObjectName(QStringLiteral("VantelDrawMenu1"));
    drawMenu_->setProgramLook();
}

// Paints only the row of buttons; the progress line got its white fill in buildButtons(). It
// relies on przyciski_, which exists once the constructor has run.
void TJoinJPKCommands::InitColor() {
    Look::fill(przyciski_, Qt::white, true);
}
