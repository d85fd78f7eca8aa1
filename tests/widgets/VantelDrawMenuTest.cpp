/*
 * Compares item sizes and pixels with values worked out from the menu font and the gradient
 * colours set in the fixture. The drawing tests measure an item, paint it into an off-screen image
 * of that height and read single pixels or whole images, so no window is needed. The window tests
 * pop up real menus, where the style installed on a menu decides item geometry and painting. That
 * style arrives when the owner is shown, through an explicit Apply, or through AssignMenuEvents
 * for a single menu.
 */
#include "widgets/VantelDrawMenu.h"
#include "widgets/VantelGraphics.h"

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct MenuFixture : ::testing::Test {
    // Members initialise in declaration order, so owner has to stay first and menu ahead of the
    // two actions added to it.
    QWidget owner;
    TVantelDrawMenu *draw = new TVantelDrawMenu(&owner);
    QMenu *menu = new QMenu(&owner);
    QAction *plain = menu->addAction("Wyczyść");
    QAction *hinted = menu->addAction("Dodaj grupę");

    MenuFixture() {
        hinted->setStatusTip("Dodaje nową pustą grupę");
        // The order is start and end for a normal item, then start and end for a selected one.
        draw->setGradientColors(
            {QColor(250, 250, 250), QColor(150, 100, 50), QColor(255, 255, 0), QColor(0, 0, 255)});
    }

    // The height comes from MeasureItem, so the image is exactly one item tall, while the width is
    // the caller's choice. The black fill gives unpainted pixels a fixed value, which lets two
    // images be compared as a whole.
    QImage item(QAction *a, bool selected, int width = 200) {
        const QSize s = draw->MeasureItem(menu, a);
        QImage img(width, s.height(), QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        draw->DrawItem(&p, menu, a, img.rect(), selected);
        return img;
    }

    // Captions are measured in the bold form of the menu font, and hints in the plain one.
    int captionH() const {
        QFont f = menu->font();
        f.setBold(true);
        return QFontMetrics(f).height();
    }
};

} // namespace

TEST_F(MenuFixture, MeasureItem) {
    const int bold = captionH();
    const QFontMetrics fm(menu->font());
    EXPECT_EQ(draw->MeasureItem(menu, plain).height(), bold + 8);
    EXPECT_EQ(draw->MeasureItem(menu, hinted).height(), bold + fm.height() + 8);
    EXPECT_GE(draw->MeasureItem(menu, hinted).width(), fm.horizontalAdvance("Dodaje nową pustą grupę"));

    QAction *separator = menu->addSeparator();
    EXPECT_EQ(draw->MeasureItem(menu, separator), QSize(6, 3));

    // The submenu repeats the caption of the plain item, so the 15 extra pixels can only come from
    // its being a submenu. The width is read before any action has an icon.
    const int before = draw->MeasureItem(menu, plain).width();
    QMenu *sub = menu->addMenu("Wyczyść");
    EXPECT_EQ(draw->MeasureItem(menu, sub->menuAction()).width(), before + 15);
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    hinted->setIcon(QIcon(pm));
    // The icon sits on the other action, yet this item widens too, because the gutter is reserved
    // for the whole menu once one of its items has a picture.
    EXPECT_EQ(draw->MeasureItem(menu, plain).width(), before + TVantelDrawMenu::GutterWidth);

    // Long hints wrap into more lines.
    hinted->setStatusTip(QString("słowo ").repeated(80).trimmed());
    EXPECT_GT(draw->MeasureItem(menu, hinted).height(), bold + 2 * fm.height() + 8);
}

TEST_F(MenuFixture, ItemWithoutHintIsOneGradientBand) {
    const QImage img = item(plain, false);
    // Three pixels from the right edge, the sample column lies clear of the short caption and
    // shows only the gradient.
    const int h = img.height(), x = img.width() - 3;
    for (int y : {0, h / 2, h - 2})
        EXPECT_EQ(img.pixelColor(x, y), GradientStep(QColor(250, 250, 250), QColor(150, 100, 50), y, h)) << y;
}

TEST_F(MenuFixture, HintBandRunsTheOtherWay) {
    const QImage img = item(hinted, false);
    // The caption band is the bold height plus 4 rows. It ends in the colour the hint band starts
    // with, so rows band - 1 and band match.
    const int band = captionH() + 4, x = img.width() - 3;
    EXPECT_EQ(img.pixelColor(x, 0), QColor(250, 250, 250));
    EXPECT_EQ(img.pixelColor(x, band - 1), QColor(150, 100, 50));
    EXPECT_EQ(img.pixelColor(x, band), QColor(150, 100, 50));
    // The second gradient counts its rows from the top of the hint band. With a band of 20 and an
    // image 40 high, row 38 is step 18 of 20.
    const int hintRows = img.height() - band;
    EXPECT_EQ(img.pixelColor(x, img.height() - 2),
              GradientStep(QColor(150, 100, 50), QColor(250, 250, 250), hintRows - 2, hintRows));
}

TEST_F(MenuFixture, SelectedItemHighlightedUnlessDisabled) {
    const QImage normal = item(plain, false);
    const QImage selected = item(plain, true);
    // Row 0 belongs to the frame, so the gradient is read from row 1.
    EXPECT_EQ(selected.pixelColor(selected.width() / 2, 1),
              GradientStep(QColor(255, 255, 0), QColor(0, 0, 255), 1, selected.height()));
    // The selection frame.
    EXPECT_EQ(selected.pixelColor(selected.width() / 2, 0), draw->DrawingColors().Selected);
    // Disabling wins over selection: the whole image must equal the unselected one, frame
    // included.
    plain->setEnabled(false);
    EXPECT_EQ(item(plain, true), item(plain, false));
    EXPECT_NE(item(plain, false), normal); // the caption turns to the disabled colour
}

TEST_F(MenuFixture, SeparatorBands) {
    QAction *separator = menu->addSeparator();
    QImage img(50, 3, QImage::Format_RGB32);
    QPainter p(&img);
    draw->DrawItem(&p, menu, separator, img.rect(), false);
    // Ending the painter finishes the drawing before the pixels are read.
    p.end();
    const auto d = draw->DrawingColors();
    EXPECT_EQ(img.pixelColor(10, 0), d.Gutter);
    EXPECT_EQ(img.pixelColor(10, 1), d.SeparatorBack);
    EXPECT_EQ(img.pixelColor(10, 2), QColor(250, 250, 250));
}

TEST_F(MenuFixture, OwnerShowSwitchesPopupMenusOfTheChosenKind) {
    QMenuBar *bar = new QMenuBar(&owner);
    QMenu *barMenu = bar->addMenu("Plik");
    QMenu *sub = menu->addMenu("Więcej");
    draw->setProgramLook(); // popup menus only
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // Style pointers are compared: a popup menu and its submenu share one style, while the menu
    // under the menu bar keeps the style of the owner.
    EXPECT_EQ(menu->style(), sub->style());
    EXPECT_NE(menu->style(), owner.style());
    EXPECT_EQ(barMenu->style(), owner.style());

    // Submenus added later follow.
    QMenu *later = menu->addMenu("Później");
    EXPECT_EQ(later->style(), menu->style());

    // The menu's items take the measured heights.
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_EQ(menu->actionGeometry(hinted).height(), draw->MeasureItem(menu, hinted).height());
    EXPECT_EQ(menu->actionGeometry(plain).height(), draw->MeasureItem(menu, plain).height());
    const QImage shot = menu->grab().toImage();
    const QRect r = menu->actionGeometry(plain);
    // The value 1453588 reads as red 20, green 46, blue 22. The sample is taken near the right
    // edge, away from the caption.
    EXPECT_EQ(shot.pixelColor(r.right() - 20, r.top() + 1), VantelColor(1453588));
    menu->hide();
}

TEST(VantelDrawMenu, MenusOutliveTheirPainter) {
    QMenu menu;
    menu.addAction("a");
    {
        QWidget owner;
        TVantelDrawMenu draw(&owner);
        // The menu is no child of owner and outlives both objects of this block, so what it paints
        // with later must not depend on either. The grab below forces a paint after they are gone.
        draw.AssignMenuEvents(&menu);
        EXPECT_NE(menu.style(), owner.style());
    }
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.grab();
    menu.hide();
}

// Both lines of every item lie inside the item the menu gives it, 4 pixels
// in from either side, whatever else the menu holds (pictures, submenus,
// hints longer or shorter than their captions, hints that wrap).
TEST_F(MenuFixture, EveryLineFitsItsItem) {
    draw->setProgramLook();
    hinted->setStatusTip(QStringLiteral("Drukuje zawartość okna komunikatów"));
    menu->addAction(QStringLiteral("Pokaż sprzedaż (dostawy)"));
    menu->addAction(QStringLiteral("Usuń"))
        ->setStatusTip(QStringLiteral("Usuwa wybrany element z drzewa grup"));
    menu->addAction(QStringLiteral("Kompaktuj bazę danych"))
        ->setStatusTip(QStringLiteral("Kompaktuję Bazę Danych Taliron"));
    menu->addAction(QStringLiteral("Długi"))->setStatusTip(QString("słowo ").repeated(80).trimmed());
    QMenu *sub = menu->addMenu(QStringLiteral("Podmenu z długim tytułem"));
    sub->addAction(QStringLiteral("x"));
    // The owner is never shown here, so the styles are put on explicitly, after the submenu has
    // been added.
    draw->Apply();
    // The pass without pictures has to come first, since the icon set in the second stays on the
    // action.
    for (const bool pictures : {false, true}) {
        if (pictures) {
            QPixmap pm(16, 16);
            pm.fill(Qt::red);
            plain->setIcon(QIcon(pm));
        }
        menu->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QFont boldFont = menu->font();
        boldFont.setBold(true);
        const QFontMetrics bold(boldFont), fm(menu->font());
        const int left = pictures ? TVantelDrawMenu::GutterWidth + 4 : 4;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QRect r = menu->actionGeometry(a);
            // The 15 pixels of a submenu item are taken from the caption line only; the hint may
            // run to the 4 pixel margin.
            const int right = r.width() - 4 - (a->menu() ? 15 : 0);
            EXPECT_LE(left + bold.horizontalAdvance(a->text()), right) << a->text().toStdString();
            if (!a->statusTip().isEmpty()) {
                // The rectangle is tall enough that only the wrap width limits the text, and the
                // result is the space the wrapped hint really takes.
                const QRect hint = fm.boundingRect(QRect(0, 0, TVantelDrawMenu::HintWrapWidth, 100000),
                                                   Qt::TextWordWrap, a->statusTip());
                EXPECT_LE(left + hint.width(), r.width() - 4) << a->text().toStdString();
                EXPECT_LE(bold.height() + 4 + hint.height(), r.height()) << a->text().toStdString();
            }
        }
        menu->hide();
    }
}
