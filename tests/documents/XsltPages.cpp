// Pictures of every page the style sheets make, as the program's viewer
// shows them: taliron-xslt-pages OUTDIR [WIDTH...]; or the time each sheet
// takes on a large file: taliron-xslt-pages --time ROWS. (default widths 430 and
// 800, the preview panel and a wide window). Writes NAME.html and
// NAME-WIDTH[-PART].png per page.
#include "XsltTestSupport.h"

#include "documents/XmlTransormer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
    if (args.at(1) == QLatin1String("--time") && args.size() > 2) {
        // taliron-xslt-pages --time ROWS [SHEET...]: how long each sheet
        // takes on a file of ROWS sale rows and ROWS / 2 purchase rows.
        TXmlDocument big;
        QElapsedTimer clock;
        clock.start();
        big.loadXML(xslttest::largeJpk(args.at(2).toInt()));
        QTextStream(stdout) << "parse: " << clock.restart() << " ms\n";
        QList<QStringList> runs = {{QStringLiteral("jpk-head.xsl")},
                                   {QStringLiteral("jpk-sum-control.xsl")},
                                   {QStringLiteral("vat7-head.xsl"), QStringLiteral("vat7-sale.xsl"),
                                    QStringLiteral("vat7-purchase.xsl")},
                                   {QStringLiteral("jpk-list-doc-sale.xsl")},
                                   {QStringLiteral("jpk-list-doc-purchase.xsl")},
                                   {QStringLiteral("tree-view.xsl")}};
        // Sheets named after ROWS replace the program's.
        if (args.size() > 3) {
            runs.clear();
            for (int i = 3; i < args.size(); ++i)
                runs << QStringList{QFileInfo(args.at(i)).absoluteFilePath()};
        }
        TXmlTransormer transformer;
        for (const QStringList &run : runs) {
            QStringList sheets;
            for (const QString &s : run)
                sheets << (QFileInfo(s).isAbsolute() ? s : xslttest::sheet(s));
            clock.restart();
            const QString html = transformer.TransformXMLToHTML(big, sheets);
            const qint64 transformMs = clock.restart();
            QTextBrowser browser;
            browser.resize(800, 600);
            browser.setHtml(html);
            browser.document()->setTextWidth(780);
            browser.document()->size();
            QTextStream(stdout) << run.join(QLatin1Char('+')) << ": transform " << transformMs << " ms, "
                                << html.size() / 1024 << " KiB, layout " << clock.elapsed() << " ms\n";
        }
        return 0;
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
