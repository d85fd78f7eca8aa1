#include "widgets/ComboCompletion.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A filter's company box: "Firma" (all), then the names, two of them equal.
struct TypedCombo : ::testing::Test {
    QComboBox combo;
    QSignalSpy chosen{&combo, &QComboBox::activated};

    TypedCombo() {
        combo.setPlaceholderText("Firma");
        combo.addItems({"Firma", "Hurtownia Łącz", "Zakład Usług Różnych", "Firma Testowa", "Firma Testowa"});
        TComboCompletion::attach(&combo);
        combo.show();
        combo.activateWindow();
        combo.lineEdit()->setFocus();
    }

    void type(const QString &text) {
        combo.lineEdit()->clear();
        combo.lineEdit()->insert(text); // as typed: the completer follows the edit
    }
    // Leaves the field as a tab to the next one would.
    void leave() { emit combo.lineEdit()->editingFinished(); }
    int lastChosen() const { return chosen.isEmpty() ? -2 : chosen.last().at(0).toInt(); }
};

TEST_F(TypedCombo, TypingOffersTheEntriesHoldingTheTextInAnyCase) {
    EXPECT_TRUE(combo.isEditable());
    EXPECT_EQ(combo.lineEdit()->placeholderText(), "Firma");
    type("usł");
    QCompleter *c = combo.completer();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->completionCount(), 1);
    EXPECT_EQ(c->currentCompletion(), "Zakład Usług Różnych");

    // Taking the offered entry chooses it as a click in the list would.
    c->popup()->setCurrentIndex(c->completionModel()->index(0, 0));
    QTest::keyClick(c->popup(), Qt::Key_Return);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(lastChosen(), 2);

    // The second of two equal names stays the second.
    type("testowa");
    EXPECT_EQ(c->completionCount(), 2);
    c->popup()->setCurrentIndex(c->completionModel()->index(1, 0));
    QTest::keyClick(c->popup(), Qt::Key_Return);
    EXPECT_EQ(combo.currentIndex(), 4);
    EXPECT_EQ(lastChosen(), 4);
}

TEST_F(TypedCombo, LeavingTheFieldSettlesOnAnEntry) {
    struct Case {
        QString typed;
        int index; // the entry chosen after leaving
        QString shown;
    };
    combo.setCurrentIndex(1);
    for (const Case &c : {Case{"hurtownia łącz", 1, "Hurtownia Łącz"},    // whole name, other case
                          Case{"różn", 2, "Zakład Usług Różnych"},        // the one entry holding it
                          Case{"nic takiego", 2, "Zakład Usług Różnych"}, // no entry: the previous one
                          Case{"", 0, ""}}) {                             // empty: all, its placeholder shown
        type(c.typed);
        combo.completer()->popup()->hide();
        leave();
        EXPECT_EQ(combo.currentIndex(), c.index) << c.typed.toStdString();
        EXPECT_EQ(combo.lineEdit()->text(), c.shown) << c.typed.toStdString();
    }
    EXPECT_EQ(lastChosen(), 0);
}

} // namespace
