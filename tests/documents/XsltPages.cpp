// Pictures of every page the style sheets make, as the program's viewer
// shows them: taliron-xslt-pages OUTDIR [WIDTH...] (default widths 430 and
// 800, the preview panel and a wide window). Writes NAME.html and
// NAME-WIDTH.png per page.
#include "XsltTestSupport.h"

#include "documents/XmlTransormer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
    for (const auto &page : xslttest::pages()) {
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
            browser.resize(w, qMin(h, 6000));
            browser.grab().save(out + QStringLiteral("/%1-%2.png").arg(page.name).arg(w));
        }
        QTextStream(stdout) << page.name << "\n";
    }
    return 0;
}
