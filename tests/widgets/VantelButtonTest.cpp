/*
 * Drives TVantelButton with synthetic mouse, key, enter and leave events and judges it in two
 * ways: by pixels of the grabbed widget, and by spies counting OnClick and QAction::triggered. The
 * painting tests sample through shot() and faceAt() and tell the states apart by the colours in
 * Colours. Tests of menus, focus, dialog keys and accelerators show a host window first, because
 * those depend on a window being on the screen. No state is shared: each test builds its own
 * buttons.
 */
#include "widgets/VantelButton.h"
#include "widgets/VantelGraphics.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

QImage shot(QWidget &w) {
    return w.grab().toImage();
}

// A colour sample away from the bevel and the centred caption.
QColor faceAt(QWidget &w, int y) {
    // Each call renders the button anew, so the sample reflects whatever was set just before it
    // and no repaint has to be awaited.
    return shot(w).pixelColor(2, y);
}

// Four clearly different colours, so that one sampled pixel tells which state painted the face.
// apply() also turns Ctl3D off; with the bevel on, the outermost rows and columns would not show
// the face, and tests read rows 0 and 24.
struct Colours {
    QColor face{200, 0, 0}, hot{0, 200, 0}, selected{0, 0, 200}, disabled{90, 90, 90};
    void apply(TVantelButton &b) const {
        b.setColorFace(face);
        b.setHotColorFace(hot);
        b.setSelectedColorFace(selected);
        b.setDisabledColorFace(disabled);
        b.setCtl3D(false);
    }
};

} // namespace

TEST(VantelButton, SolidOrGradientFaceByState) {
    TVantelButton b;
    b.resize(80, 25);
    Colours c;
    c.apply(b);
    // Gradient end none: a flat solid face.
    EXPECT_EQ(faceAt(b, 1), c.face);
    EXPECT_EQ(faceAt(b, 23), c.face);

    // With a gradient end: top to bottom, line by line.
    b.setColorGrad(QColor(0, 0, 0));
    // Height 25 means rows 0 to 24. The expected colour comes from GradientStep itself, so this
    // loop proves only that row y is step y of 25; the inverted samples below pin the two end
    // colours as plain values.
    for (int y : {0, 7, 12, 24})
        EXPECT_EQ(faceAt(b, y), GradientStep(c.face, QColor(0, 0, 0), y, 25)) << y;
    b.setInvertColors(true);
    EXPECT_EQ(faceAt(b, 0), QColor(0, 0, 0));
    EXPECT_EQ(faceAt(b, 24), c.face);
    b.setInvertColors(false);
    // An invalid colour switches the gradient off again, so the state checks below compare with
    // flat colours.
    b.setColorGrad(QColor());

    b.setChecked(true);
    EXPECT_EQ(faceAt(b, 12), c.selected);
    // Disabled wins over checked.
    b.setEnabled(false);
    EXPECT_EQ(faceAt(b, 12), c.disabled);
    b.setEnabled(true);
    b.setChecked(false);

    // The button is never shown, so no real pointer can enter it; the event is handed to it
    // directly.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.State(), TVantelButton::bsHot);
    EXPECT_EQ(faceAt(b, 12), c.hot);
    // Switching hot tracking off while the pointer is still inside drops the hot face without
    // waiting for a leave event.
    b.setHotTrack(false);
    EXPECT_EQ(faceAt(b, 12), c.face);
    b.setHotTrack(true);
    // A press outranks hot and shows the same face as a checked button.
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(faceAt(b, 12), c.selected);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    EXPECT_EQ(faceAt(b, 12), c.face);
}

TEST(VantelButton, Bevel) {
    TVantelButton b;
    b.resize(40, 20);
    // Ctl3D is left at its default here, unlike in Colours::apply, so the bevel shows: white in
    // column 0, grey in column 39, the last of 40.
    b.setColorFace(QColor(100, 100, 100));
    const QImage flat = shot(b);
    EXPECT_EQ(flat.pixelColor(0, 10), QColor(Qt::white));
    EXPECT_EQ(flat.pixelColor(39, 10), QColor(128, 128, 128));
    // A gradient end takes the place of the bevel: rows 0 and 19 now show the two pure end
    // colours, with no edge line over them.
    b.setColorGrad(QColor(10, 20, 30));
    const QImage grad = shot(b);
    EXPECT_EQ(grad.pixelColor(10, 0), QColor(100, 100, 100));
    EXPECT_EQ(grad.pixelColor(10, 19), QColor(10, 20, 30));
}

TEST(VantelButton, ProgressFillsItsShareOfTheWidth) {
    TVantelButton b;
    b.resize(100, 25);
    Colours c;
    c.apply(b);
    const QColor fill(250, 250, 0);
    b.setProgressColorFace(fill);

    // Half of 100 pixels is columns 0 to 49, so 49 is the last filled one and 50 the first in the
    // face colour. Row 3 keeps clear of the caption.
    b.setProgress(50);
    QImage img = shot(b);
    EXPECT_EQ(img.pixelColor(2, 3), fill);
    EXPECT_EQ(img.pixelColor(49, 3), fill);
    EXPECT_EQ(img.pixelColor(50, 3), c.face);

    // Values over 100 are clamped, not refused: the bar fills up to the last column, 99.
    b.setProgress(150);
    EXPECT_EQ(b.Progress(), 100);
    img = shot(b);
    EXPECT_EQ(img.pixelColor(99, 3), fill);

    // Shrunk by half the corner radius on every side.
    b.setRoundCorner(8);
    // Radius 8 gives a margin of 4. Row 3 is face and row 4 is fill; column 95 is the last filled
    // one, because 100 - 4 = 96 is already outside.
    img = shot(b);
    EXPECT_EQ(img.pixelColor(50, 3), c.face);
    EXPECT_EQ(img.pixelColor(50, 4), fill);
    EXPECT_EQ(img.pixelColor(95, 12), fill);
    EXPECT_EQ(img.pixelColor(96, 12), c.face);
}

// The menu must be visible as soon as each call returns, so it has to open without blocking; a
// nested menu loop would hold up the test. The default item is set on purpose: on a split button a
// click runs it, here it must not.
TEST(VantelButton, DropDownOnlyNeverFiresOnClick) {
    QWidget host;
    auto *b = new TVantelButton("Dodaj", &host);
    b->resize(90, 25);
    QMenu menu;
    QAction *item = menu.addAction("Dodaj grupę");
    menu.setDefaultAction(item);
    QSignalSpy itemSpy(item, &QAction::triggered);
    b->setDropDownMenu(&menu);
    b->setDropDownMenuOnly(true);
    b->setModalResult(mrOk);
    QSignalSpy clicks(b, &TVantelButton::OnClick);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Hides the menu after each check, so that the next way in has to open it anew.
    auto expectMenuOpened = [&](const char *how) {
        EXPECT_TRUE(menu.isVisible()) << how;
        menu.hide();
    };
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 12));
    expectMenuOpened("left part");
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(85, 12));
    expectMenuOpened("arrow");
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
    expectMenuOpened("space");
    QTest::keyClick(b, Qt::Key_Return);
    expectMenuOpened("enter");
    b->Click();
    expectMenuOpened("Click");
    b->ClickDropDown();
    expectMenuOpened("ClickDropDown");

    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(itemSpy.count(), 0); // the default item is not run either

    // Without a menu a drop-down-only button does nothing at all.
    b->setDropDownMenu(nullptr);
    b->Click();
    EXPECT_EQ(clicks.count(), 0);
}

// A button bar at the bottom of the screen opens its menus above the
// buttons, never over them.
TEST(VantelButton, DropDownOpensAboveWhenTheScreenEndsBelow) {
    QWidget host;
    auto *b = new TVantelButton("Dodaj", &host);
    b->resize(90, 25);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The available area leaves out task bars and docks, and it is taken from the button's own
    // screen.
    const QRect area = b->screen()->availableGeometry();
    const QSize menu(180, 70);
    host.move(area.left() + 20, area.top() + 100);
    EXPECT_EQ(b->DropDownPosition(menu), b->mapToGlobal(QPoint(0, 25)));
    // About 15 pixels remain under the 25-pixel button, too few for a menu 70 high. Its top
    // therefore goes 70 above the button, so that its lower edge meets the button's upper one.
    host.move(area.left() + 20, area.bottom() - 40);
    EXPECT_EQ(b->DropDownPosition(menu), b->mapToGlobal(QPoint(0, -70)));
}

TEST(VantelButton, SplitButtonArrowOpensMenuElsewhereClicks) {
    QWidget host;
    auto *b = new TVantelButton("Drukuj", &host);
    b->resize(90, 25);
    QMenu menu;
    QAction *first = menu.addAction("Drukuj komunikaty");
    b->setDropDownMenu(&menu);
    QSignalSpy clicks(b, &TVantelButton::OnClick);
    QSignalSpy firstSpy(first, &QAction::triggered);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // The arrow area: x > width - arrow width - 2.
    const int arrowLeft = 90 - VantelArrowDownPixmap().width() - 2;
    // The comparison is strict, so arrowLeft itself still belongs to the click part: one pixel
    // further right opens the menu, arrowLeft fires OnClick.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(arrowLeft + 1, 12));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    EXPECT_EQ(clicks.count(), 0);

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(arrowLeft, 12));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(clicks.count(), 1);

    // With a default item in the menu, a click on the main part triggers that item instead of
    // OnClick, so the click count stays at 1.
    menu.setDefaultAction(first);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(firstSpy.count(), 1);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(VantelButton, MouseAndKeyboardClicks) {
    QWidget host;
    auto *b = new TVantelButton("OK", &host);
    QSignalSpy clicks(b, &TVantelButton::OnClick);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(b->hasFocus());
    // Released outside: no click.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(clicks.count(), 1);
    // Right button: no click.
    QTest::mouseClick(b, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);

    // Space: selected while held, click on release.
    QTest::keyPress(b, Qt::Key_Space);
    EXPECT_EQ(b->State(), TVantelButton::bsSelected);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyRelease(b, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(b->State(), TVantelButton::bsNormal);

    // Return and the keypad's Enter are separate key codes in Qt, so both are pressed: 2 clicks
    // become 4.
    QTest::keyClick(b, Qt::Key_Return);
    QTest::keyClick(b, Qt::Key_Enter);
    EXPECT_EQ(clicks.count(), 4);

    // Disabling blocks the programmatic Click() too, not just user input.
    b->setEnabled(false);
    b->Click();
    EXPECT_EQ(clicks.count(), 4);
}

TEST(VantelButton, DialogKeysAndModalResult) {
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QLineEdit(&dialog);
    auto *yes = new TVantelButton("Tak", &dialog);
    auto *no = new TVantelButton("Nie", &dialog);
    layout->addWidget(edit);
    layout->addWidget(yes);
    layout->addWidget(no);
    yes->setDefault(true);
    yes->setModalResult(mrYes);
    no->setCancel(true);
    no->setModalResult(mrNo);
    QSignalSpy yesClicks(yes, &TVantelButton::OnClick);
    QSignalSpy noClicks(no, &TVantelButton::OnClick);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int result; // 0: the dialog stays open (open() resets the result to 0)
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, mrYes},  {Qt::Key_Enter, Qt::NoModifier, mrYes},
        {Qt::Key_Escape, Qt::NoModifier, mrNo},   {Qt::Key_Return, Qt::ShiftModifier, 0},
        {Qt::Key_Escape, Qt::ControlModifier, 0},
    };
    for (const Case &c : cases) {
        // open() returns at once, unlike exec(), so the loop can send the key itself.
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The focus goes back to the edit in each round, so the key reaches the Default or Cancel
        // button by way of the dialog and not through a focused button.
        edit->setFocus();
        QTest::keyClick(edit, c.key, c.mods);
        EXPECT_EQ(dialog.result(), c.result) << c.key << " " << int(c.mods);
        EXPECT_EQ(dialog.isVisible(), c.result == 0);
        dialog.hide();
    }
    // Return and Enter clicked yes, Escape clicked no. The Shift and Ctrl cases add nothing, so
    // those keys did not click at all.
    EXPECT_EQ(yesClicks.count(), 2);
    EXPECT_EQ(noClicks.count(), 1);

    // A focused button takes Enter for itself, even when it is not Default.
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    no->setFocus();
    QTest::keyClick(no, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), mrNo);
}

TEST(VantelButton, AcceleratorClicks) {
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *edit = new QLineEdit(&host);
    auto *b = new TVantelButton("&Zapisz", &host);
    layout->addWidget(edit);
    layout->addWidget(b);
    QSignalSpy clicks(b, &TVantelButton::OnClick);
    host.show();
    host.activateWindow();
    // Shortcuts fire only in the active window, so being exposed is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    // A new caption must drop the old accelerator as well as add the new one: Alt+Z leaves the
    // count at 1, Alt+P raises it to 2.
    b->setCaption("Za&pisz");
    QTest::keyClick(edit, Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(edit, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(VantelButton, ActionLinkKeepsCheckedInStep) {
    // Declared before the button and the host, so the action outlives the button linked to it.
    QAction action("Pokaż");
    action.setCheckable(true);
    auto b = std::make_unique<TVantelButton>();
    b->setAction(&action);
    EXPECT_EQ(b->Caption(), "Pokaż");
    action.setChecked(true);
    EXPECT_TRUE(b->Checked());
    action.setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    action.setEnabled(true);
    EXPECT_FALSE(b->isVisible()); // a button not yet placed does not pop up as a window

    QWidget host;
    // setParent makes the host the owner, so the unique_ptr has to let go first; otherwise both
    // would delete the button.
    TVantelButton *placed = b.release();
    placed->setParent(&host);
    host.show();
    placed->show();
    action.setVisible(false);
    EXPECT_FALSE(placed->isVisible());
    action.setVisible(true);
    EXPECT_TRUE(placed->isVisible());

    QSignalSpy triggered(&action, &QAction::triggered);
    // The click runs through the action: it triggers once and toggles from checked to unchecked,
    // and the button follows. A second toggle by the button itself would leave the two checked.
    placed->Click();
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(placed->Checked());
}

TEST(VantelButton, FontCopiesIntoStateFonts) {
    TVantelButton b;
    QFont f = b.font();
    f.setPointSize(17);
    // One setFont reaches the hot and selected fonts as well, so hovering or pressing does not
    // change the caption's size.
    b.setFont(f);
    EXPECT_EQ(b.HotFont().pointSize(), 17);
    EXPECT_EQ(b.SelectedFont().pointSize(), 17);
    b.setFontColor(Qt::white);
    EXPECT_EQ(b.HotFontColor(), QColor(Qt::white));
    EXPECT_EQ(b.SelectedFontColor(), QColor(Qt::white));
}

// The keyboard focus shows on the program's buttons: a frame in the
// caption's colour inside the face, whatever the face and its gradient.
TEST(VantelButton, KeyboardFocusShowsOnAnyFace) {
    QWidget window;
    auto *first = new TVantelButton(QStringLiteral("Scal"), &window);
    auto *second = new TVantelButton(QStringLiteral("Sprawdź"), &window);
    second->move(0, 40);
    for (TVantelButton *b : {first, second}) {
        b->resize(88, 28);
        b->setColorFace(QColor(70, 187, 81)); // face and gradient alike, as the program's buttons
        b->setColorGrad(QColor(70, 187, 81));
        b->setFontColor(Qt::white);
    }
    window.show();
    window.activateWindow();
    // The second button takes the focus first, so that the first can be grabbed without it for
    // comparison.
    second->setFocus(Qt::TabFocusReason);
    const QImage unfocused = first->grab().toImage();
    QTest::keyClick(second, Qt::Key_Backtab); // Shift+Tab moves the focus back to the first
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
    const QImage focused = first->grab().toImage();
    // Along the frame's left edge (x 3) some pixels are the caption's
    // colour now, none before.
    int white = 0, whiteBefore = 0;
    for (int y = 4; y < 24; ++y) {
        white += focused.pixelColor(3, y) == QColor(Qt::white) ? 1 : 0;
        whiteBefore += unfocused.pixelColor(3, y) == QColor(Qt::white) ? 1 : 0;
    }
    // Of the 20 rows sampled only more than 4 need to be white, so a dotted or dashed frame passes
    // as well as a solid one.
    EXPECT_GT(white, 4);
    EXPECT_EQ(whiteBefore, 0);
}
