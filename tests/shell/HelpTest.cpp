/*
 * Checks the shipped help text and the window that shows it. The raw HTML is searched for anchors
 * and links, then the same file is loaded into the window to see that the expected topics survive
 * as visible text. A missing file must give a message in the page.
 */
#include "app/ShowHelp.h"
#include "uikit/PictureButton.h"
#include "uikit/PictureLabel.h"
#include "uikit/TitleStrip.h"

#include "common/TestHome.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

QString helpFile() {
    return TestHome::sourceDir() + QStringLiteral("data/help/help.html");
}

TEST(Help, GuideCoversTheProgramAndItsLinksResolve) {
    QFile f(helpFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    QSet<QString> names;
    // All anchors are gathered before any link is checked, because a link may point further down
    // the page.
    for (const auto &m : QRegularExpression(QStringLiteral("<a name=\"([^\"]+)\"")).globalMatch(html))
        names.insert(m.captured(1));
    int links = 0;
    for (const auto &m : QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html)) {
        ++links;
        EXPECT_TRUE(names.contains(m.captured(1))) << m.captured(1).toStdString();
    }
    // Without this, a pattern that matched nothing would let the link check pass with no link
    // tested.
    EXPECT_GT(links, 5);

    TShowHelp help;
    help.load(helpFile());
    // Searches the rendered text, so a topic that stands only in a tag or attribute does not
    // count.
    const QString text = help.WebBrowser1()->toPlainText();
    for (const char *topic : {"Scalanie", "Sprawdź", "Wysyłka Testowa", "Urzędowe Poświadczenie Odbioru",
                              "TALIRON.GDB", "Kompaktuj bazę danych", "numer referencyjny"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic;
}

TEST(Help, WindowAndMissingFile) {
    TShowHelp help;
    EXPECT_EQ(help.size(), QSize(1022, 698));
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Taliron"));
    EXPECT_TRUE(help.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(help.WebBrowser1()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(help.WebBrowser1()->contextMenuPolicy(), Qt::NoContextMenu);
    help.load(QStringLiteral("/nonexistent/help.html"));
    EXPECT_TRUE(help.WebBrowser1()->toPlainText().contains(QStringLiteral("Nie znaleziono pliku pomocy")));
    help.show();
    // Goes through the title strip's own button, which proves that it is wired to close the
    // window.
    help.NamePanel()->JvCloseButton()->click();
    EXPECT_FALSE(help.isVisible());
}
} // namespace
