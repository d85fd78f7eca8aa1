// The pages as the program's viewer (a QTextBrowser) shows them: the common
// CSS reaches Qt's renderer, and a stored fragment wrapped with the common
// style looks exactly like the page it was cut from.
#include "XsltTestSupport.h"

#include "documents/XmlTransormer.h"

#include <QApplication>
#include <QImage>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Draws HTML pages in a QTextBrowser and judges them by their pixels. A global test environment
// owns the QApplication, which must exist before a widget is created. One test looks for exact
// colours that the style should bring to the page, the other requires two renderings to be
// identical.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so both must live as long as the
        // application; locals on the stack would dangle after SetUp returns.
        static int argc = 1;
        static char name[] = "documents_xslt_ui_test";
        static char *argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication *app_ = nullptr;
};
// Registration runs during static initialisation, before the tests start. GoogleTest takes
// ownership of the environment, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment *const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

QImage renderPage(const QString &html, int width) {
    QTextBrowser browser;
    browser.setFrameShape(QFrame::NoFrame);
    browser.setHtml(html);
    browser.resize(width, 200);
    // The width is fixed first because the height read next depends on where lines wrap. The
    // window then grows to the full document, so the grab holds the whole page and not just the
    // first 200 pixels.
    browser.document()->setTextWidth(browser.viewport()->width());
    browser.resize(width, int(browser.document()->size().height()) + 4);
    return browser.grab().toImage();
}

bool hasColour(const QImage &image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        // The cast reads four bytes per pixel, so the image must have a 32-bit format. The mask
        // drops alpha, and the match is exact: a blended shade does not count.
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) == (colour & 0xffffff))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(XmlTransormerRenderTest, CommonStyleReachesTheViewer) {
    TXmlTransormer t;
    const QString html =
        t.TransformXMLToHTML(xslttest::load(xslttest::fixture(QStringLiteral("merged-v3.xml"))),
                             QStringList{xslttest::sheet(QStringLiteral("vat7-head.xsl")),
                                         xslttest::sheet(QStringLiteral("vat7-sale.xsl")),
                                         xslttest::sheet(QStringLiteral("vat7-purchase.xsl"))});
    const QImage image = renderPage(html, 430);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(hasColour(image, qRgb(0x14, 0x2e, 0x16))) << "section strips (.tytul-sekcja-blok1)";
    EXPECT_TRUE(hasColour(image, qRgb(0x46, 0xbb, 0x51))) << "result line (.wynik)";
    EXPECT_TRUE(hasColour(image, qRgb(0xd5, 0xeb, 0xd7))) << "totals (.razem)";
    EXPECT_TRUE(hasColour(image, qRgb(0xb0, 0x14, 0x1e))) << "amounts below zero (.kwota-ujemna)";

    const QImage error = renderPage(t.ErrorPage(QStringLiteral("Nie znaleziono arkusza stylów")), 430);
    EXPECT_TRUE(hasColour(error, qRgb(0x14, 0x2e, 0x16))) << "the error page's title strip";
}

// The send view shows the stored body with the stored common style: every
// look must come from the common CSS, none from the sheet's own head.
TEST(XmlTransormerRenderTest, StoredFragmentsLookLikeTheirPages) {
    TXmlTransormer t;
    for (const xslttest::Page &page : xslttest::pages()) {
        if (!page.name.startsWith(QLatin1String("stored-")))
            continue;
        SCOPED_TRACE(page.name.toStdString());
        const QString html = t.TransformXMLToHTML(page.input(), xslttest::sheet(page.sheets.first()));
        const QString wrapped = TXmlTransormer::WrapPage(t.Style, TXmlTransormer::ExtractBody(html));
        // QImage equality covers size as well as pixels, so a page that merely grows taller fails
        // too.
        EXPECT_EQ(renderPage(wrapped, 430), renderPage(html, 430));
    }
}
