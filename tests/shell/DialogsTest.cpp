/*
 * Checks the message and question windows, first as widgets on their own, then through GetMessage
 * and GetDecision, and last with scripted dialogs in their place. The real calls block until the
 * window closes, so a timer set beforehand acts on the window from inside that wait. Within a
 * TDialogsScope the same calls are answered and recorded by its script; scopes nest, and the
 * innermost one is in force until it ends.
 */
#include "uikit/Dialogs.h"
#include "uikit/Komunikat.h"
#include "uikit/Potwierdzenie.h"
#include "uikit/ScriptedDialogs.h"

#include "widgets/VantelButton.h"
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(Dialogs, LineRules) {
    struct Case {
        QString msg;
        QStringList lines;
    };
    // A message of one line, even an empty one, gets two blank lines above it; a longer one gets a
    // single blank line. So "a\r\n\r\nb" becomes four lines: the added blank, a, its own blank
    // line, b.
    const QList<Case> cases = {
        {QStringLiteral("Jedna linia"), {QString(), QString(), QStringLiteral("Jedna linia")}},
        {QStringLiteral("Pierwsza\r\nDruga"),
         {QString(), QStringLiteral("Pierwsza"), QStringLiteral("Druga")}},
        {QStringLiteral("a\r\n\r\nb"), {QString(), QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QString(), {QString(), QString(), QString()}},
    };
    for (const Case &c : cases) {
        TKomunikat k;
        k.showMessages(c.msg);
        EXPECT_EQ(k.lines(), c.lines) << c.msg.toStdString();
        // The text box must show the same lines, blank ones included, joined by a plain \n
        // although the message came with \r\n.
        EXPECT_EQ(k.RichEdit1()->toPlainText(), c.lines.join(QLatin1Char('\n')));
        TPotwierdzenie p;
        p.showMessages(c.msg);
        EXPECT_EQ(p.lines(), c.lines) << c.msg.toStdString();
    }
}

TEST(Dialogs, WindowsLookAndText) {
    TKomunikat k;
    EXPECT_EQ(k.size(), QSize(298, 198));
    EXPECT_EQ(k.ok()->Caption(), QStringLiteral("Zamknij"));
    // The text takes no keyboard focus, so keys are left to the window and its button.
    EXPECT_EQ(k.RichEdit1()->focusPolicy(), Qt::NoFocus);
    TPotwierdzenie p;
    EXPECT_EQ(p.size(), QSize(298, 177));
    EXPECT_EQ(p.ok()->Caption(), QStringLiteral("Tak"));
    EXPECT_EQ(p.cancel()->Caption(), QStringLiteral("Nie"));
    EXPECT_TRUE(p.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
}

// A message opens over the middle of its owner's window; an owner not
// shown, or one off every screen, leaves it in the middle of the screen.
TEST(Dialogs, MessageCentredOnItsOwner) {
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(desk.left() + 100, desk.top() + 80, 500, 400);
    owner.show();
    // The frame's position is dependable only once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The second pass hides the owner without moving it, so only its visibility decides which
    // centre is expected.
    for (bool shown : {true, false}) {
        owner.setVisible(shown);
        TKomunikat k(&owner);
        k.show();
        const QPoint expected = shown ? owner.frameGeometry().center() : desk.center();
        // Allows four pixels in all, across and down together, for rounding when the centres are
        // worked out.
        EXPECT_LE((k.frameGeometry().center() - expected).manhattanLength(), 4) << shown;
        k.close();
    }
    // Puts the owner beyond the bottom right corner of the primary screen; the message must then
    // lie wholly inside that screen's usable area.
    owner.move(desk.right() + 2000, desk.bottom() + 2000);
    owner.show();
    TKomunikat k(&owner);
    k.show();
    EXPECT_TRUE(desk.contains(k.frameGeometry())) << k.x() << "," << k.y();
}

// Runs GetDecision with the real window and acts on it once it is up.
bool decideWith(const std::function<void(QWidget *)> &act) {
    // Queued before the question opens, because GetDecision does not return until it is answered;
    // its own event loop fires the timer. The lambda returns void, as ASSERT_NE requires.
    QTimer::singleShot(0, [act] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
    return GetDecision(QStringLiteral("Czy na pewno?"));
}

// Escape, closing the window and "Nie" all count as no; only the "Tak" button, clicked or pressed
// with Space, gives yes.
TEST(Dialogs, RealQuestionAnswers) {
    EXPECT_FALSE(decideWith([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }));
    EXPECT_FALSE(decideWith([](QWidget *w) { w->close(); }));
    EXPECT_FALSE(decideWith([](QWidget *w) { static_cast<TPotwierdzenie *>(w)->cancel()->Click(); }));
    EXPECT_TRUE(decideWith([](QWidget *w) { static_cast<TPotwierdzenie *>(w)->ok()->Click(); }));
    EXPECT_TRUE(decideWith([](QWidget *w) {
        auto *p = static_cast<TPotwierdzenie *>(w);
        EXPECT_EQ(p->lines().last(), QStringLiteral("Czy na pewno?"));
        QTest::keyClick(p->ok(), Qt::Key_Space);
    }));
}

TEST(Dialogs, RealMessageCloses) {
    QTimer::singleShot(0, [] {
        auto *k = qobject_cast<TKomunikat *>(QApplication::activeModalWidget());
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->lines(), (QStringList{QString(), QString(), QStringLiteral("Zapisano")}));
        // The key goes to the window itself, not to its button, so Return has to work wherever the
        // focus is.
        QTest::keyClick(k, Qt::Key_Return);
    });
    GetMessage(QStringLiteral("Zapisano"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Dialogs, ScriptedAnswersAndScopes) {
    TScriptedDialogs outer;
    TDialogsScope s1(&outer);
    // One answer for two later questions: the first takes it, the second falls back to the
    // default.
    outer.answers = {true};
    {
        TScriptedDialogs inner;
        inner.defaultAnswer = true;
        TDialogsScope s2(&inner);
        // The inner script has no answers listed, so its defaultAnswer decides.
        EXPECT_TRUE(GetDecision(QStringLiteral("w środku")));
        GetMessage(QStringLiteral("komunikat"));
        EXPECT_EQ(inner.questions, QStringList{QStringLiteral("w środku")});
        EXPECT_EQ(inner.messages, QStringList{QStringLiteral("komunikat")});
    }
    // The inner scope has ended, and its question has not used up the outer script's answer.
    EXPECT_TRUE(GetDecision(QStringLiteral("pierwsze")));
    EXPECT_FALSE(GetDecision(QStringLiteral("drugie"))); // script used up: default no
    EXPECT_EQ(outer.questions, (QStringList{QStringLiteral("pierwsze"), QStringLiteral("drugie")}));
    // Each entry is the selection for one file dialog: the first call takes both paths, and the
    // next finds nothing left and returns an empty name.
    outer.files = {{QStringLiteral("/a.xml"), QStringLiteral("/b.xml")}};
    EXPECT_EQ(TDialogs::current().openFiles(nullptr, QStringLiteral("Wybierz"), QString(), QString()).size(),
              2);
    EXPECT_TRUE(
        TDialogs::current().openFile(nullptr, QStringLiteral("Wybierz"), QString(), QString()).isEmpty());
}
} // namespace
