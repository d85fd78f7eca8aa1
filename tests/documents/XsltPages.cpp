// Pictures of every page the style sheets make, as the program's viewer
// shows them: taliron-xslt-pages OUTDIR [WIDTH...] (default widths 430 and
// 800, the preview panel and a wide window). Writes NAME.html and
// NAME-WIDTH[-PART].png per page.
#include "XsltTestSupport.h"

#include "documents/XmlTransormer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTextBrowser>
#include <QTextStream>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: taliron-xslt-pages OUTDIR [WIDTH...]\n";
        return 2;
    }
    const QString out = args.at(1);
    QDir().mkpath(out);
    QList<int> widths;
    for (int i = 2; i < args.size(); ++i)
        widths << args.at(i).toInt();
    if (widths.isEmpty())
        widths = {430, 800};

    TXmlTransormer transformer;
    auto pages = xslttest::pages();
    // The page shown when a sheet is missing.
    pages.append({QStringLiteral("error-page"),
                  [] { return xslttest::load(xslttest::fixture(QStringLiteral("merged-v3.xml"))); },
                  {QStringLiteral("brak-arkusza.xsl")}});
    for (const auto &page : pages) {
        QStringList sheets;
        for (const QString &s : page.sheets)
            sheets << xslttest::sheet(s);
        const TXmlDocument doc = page.input();
        const QString html = transformer.TransformXMLToHTML(doc, sheets);
        QFile f(out + QLatin1Char('/') + page.name + QStringLiteral(".html"));
        if (f.open(QIODevice::WriteOnly))
            f.write(html.toUtf8());
        for (int w : widths) {
            QTextBrowser browser;
            browser.setFrameShape(QFrame::NoFrame);
            browser.setHtml(html);
            browser.resize(w, 200);
            browser.document()->setTextWidth(browser.viewport()->width());
            const int h = int(browser.document()->size().height()) + 4;
            browser.resize(w, qMin(h, 20000));
            const QPixmap whole = browser.grab();
            // Long pages in parts of at most 1000 pixels, easier to look at.
            const int parts = (whole.height() + 999) / 1000;
            for (int i = 0; i < parts; ++i) {
                const QString suffix = parts == 1 ? QString() : QStringLiteral("-%1").arg(i + 1);
                whole.copy(0, i * 1000, whole.width(), qMin(1000, whole.height() - i * 1000))
                    .save(out + QStringLiteral("/%1-%2%3.png").arg(page.name).arg(w).arg(suffix));
            }
        }
        QTextStream(stdout) << page.name << "\n";
    }
    return 0;
}
