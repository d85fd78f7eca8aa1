// The printed declaration of stored JPK_V7 documents: the PDF taliron-cli
// writes holds every stored position's caption and, in that position's box,
// its value; a long declaration goes on over pages with nothing cut.
#include "PrintingTestSupport.h"

#include "common/TestHome.h"
#include "documents/StoredDeclaration.h"
#include "forms/DeclarationRebuild.h"
#include "forms/FormRegistry.h"
#include "printing/DeclarationReport.h"
#include "printing/PdfExport.h"
#include "shell/PathInit.h"
#include "store/dmJPK.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {
// Millimetres to points: 72 points to an inch of 25.4 mm, so 10 mm is about 28.35 points.
constexpr double kPt = 72 / 25.4;

// The words of every page with where they stand (pdftotext -bbox), in
// points.
struct Word {
    // Counted from 1, while report.pages counts from 0.
    int page;
    QRectF box;
    QString text;
};
// One expression matches both the page tags and the words, so they come in the order of the
// document and a running counter tells each word's page. If pdftotext gives no output, the list is
// empty.
QList<Word> pdfWords(const QString &file) {
    QProcess p;
    p.start("pdftotext", {"-bbox", "-enc", "UTF-8", file, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> words;
    int page = 0;
    const QRegularExpression re("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                "yMax=\"([\\d.]+)\">([^<]*)</word>");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // This alternative has no captures, so the match must not go on to be read as a word.
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        words << Word{page,
                      QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                      text};
    }
    return words;
}

// The text printed inside an object of the report (by name), read from the
// PDF: the words whose middle lies in the object's rectangle.
QString textInObject(const QList<Word> &words, const TReport &report, const QString &name) {
    // The report says where an object should be and the PDF says what was printed there. The
    // report therefore has to be laid out exactly as the one the PDF was made from.
    for (int p = 0; p < report.pages.size(); ++p)
        for (const TReportBand &band : report.pages.at(p).bands)
            for (const TReportObject &o : band.objects) {
                // The first object of that name decides; a later one with the same name is not
                // looked at.
                if (o.name != name)
                    continue;
                // An object's rectangle counts from its band, and the band from the page's
                // margins. With a left margin of 10 mm, an x of 20 mm lies 30 mm from the edge,
                // about 85 points.
                const QMarginsF m = report.pages.at(p).margins;
                const QRectF r = o.rect.translated(m.left(), m.top() + band.top);
                const QRectF pt(r.x() * kPt, r.y() * kPt, r.width() * kPt, r.height() * kPt);
                QStringList in;
                // The middle of the word is tested, not its whole box, so a word whose box sticks
                // out a little still belongs to the object. Words of several lines are joined with
                // single spaces.
                for (const Word &w : words)
                    if (w.page == p + 1 && pt.contains(w.box.center()))
                        in << w.text;
                return in.join(' ');
            }
    // Goes into the failed comparison as the text found, so a misspelt or missing object is told
    // from an empty one.
    return "(no object " + name + ")";
}

// Returns the document's number, which the command prints on its last line. The output is trimmed
// before it is split, otherwise the last piece would be the empty one after the final line break.
QString store(const TestHome &home, const QString &file) {
    QString out, err;
    EXPECT_EQ(home.runCli({"store", file}, &out, &err), 0) << out.toStdString() << err.toStdString();
    return out.trimmed().split('\n').last().trimmed();
}

QString copyFixture(const TestHome &home, const QString &fixture, const QString &name) {
    const QString file = home.file(name);
    // QFile::copy does not overwrite, so a file of that name has to be removed first.
    QFile::remove(file);
    EXPECT_TRUE(QFile::copy(TestHome::fixturesDir() + fixture, file)) << fixture.toStdString();
    // The copy takes over the fixture's permissions. A read-only fixture would give a copy that
    // distinctV7k could not write back.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file;
}

// A V7K(3) declaration with every position, each amount its own (the
// number times a thousand and seven, its sign kept), so that a value in the
// wrong box shows.
QString distinctV7k(const TestHome &home) {
    const QString file = copyFixture(home, "schema-corpus/v7k3/good-all-declaration-fields.xml", "v7k.xml");
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QString xml = QString::fromUtf8(f.readAll());
    f.close();
    const TFormDescription *form = TFormRegistry::byKey("JPK_V7K(3)");
    for (const TFormDescription::Position &p : form->declaration.positions) {
        // Flags and texts keep the fixture's values, since a made-up number need not be valid for
        // them.
        if (!TDeclarationRebuild::isAmount(p.type))
            continue;
        // The sign is captured on its own so that it survives the change: in P_19 any amount
        // becomes 19007, and a negative one -19007.
        const QRegularExpression re("<" + p.name + ">(-?)\\d+</" + p.name + ">");
        // The expression has a single group, so Qt takes the \1 as that group even though digits
        // follow it directly.
        xml.replace(re, "<" + p.name + ">\\1" + QString::number(p.name.mid(2).toInt() * 1000 + 7) + "</" +
                            p.name + ">");
    }
    // Truncate drops the old text, so nothing of it is left behind should the new one be shorter.
    // The file is closed when f goes out of scope, before the caller gets the name.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(xml.toUtf8());
    return file;
}

struct Case {
    const char *what;
    const char *form;
    // A plain function pointer, called once the case's own home exists; lambdas without captures
    // and distinctV7k both convert to it.
    QString (*file)(const TestHome &);
    QMap<QString, QString> shown; // other boxes: object -> text
};

// Every position the database keeps for the document is in the PDF: its
// caption, and in its box its number and value as the form prints it; the
// header's NIP and period and the DI/OFF counts too.
TEST(DeclarationPdf, EveryStoredPositionWithItsCaptionInItsBox) {
    if (!popplerPresent())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed: scripts/install-deps.sh installs it";
    const Case cases[] = {
        {"V7M(3) fixture",
         "JPK_V7M(3)",
         [](const TestHome &h) { return copyFixture(h, "documents/v7m3.xml", "v7m3.xml"); },
         {{"valHeaderNIP", "5261040828"},
          {"valHeaderOkres", "02"},
          {"valHeaderRok", "2026"},
          {"valDI_sprzedaz", "1"},
          {"valDI_zakup", "0"},
          {"valOFF_sprzedaz", "0"},
          {"valOFF_zakup", "1"},
          {"valPelnaNazwa", "Hurtownia Łącz & Syn Sp. z o.o."},
          {"valKodUrzedu", "1471 – PIERWSZY MAZOWIECKI URZĄD SKARBOWY W WARSZAWIE"},
          {"valCelZlozenia", "1 – złożenie deklaracji"}}},
        {"V7K(3), every position",
         "JPK_V7K(3)",
         distinctV7k,
         {{"valHeaderNIP", "5252248481"},
          {"valHeaderOkres", "1"}, // the quarter
          {"valHeaderRok", "2026"},
          {"valDI_sprzedaz", "1"},
          {"valOFF_zakup", "0"},
          {"valTelefon", "+48 22 123 45 67"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A home for each case, so the document stored by one is not in the database of the next.
        TestHome home(TestHome::Db::Upgraded);
        const QString id = store(home, c.file(home));
        const QString pdf = home.file("deklaracja.pdf");
        QString out, err;
        ASSERT_EQ(home.runCli({"render", "--pdf", pdf, id, "decl"}, &out, &err), 0) << err.toStdString();
        EXPECT_TRUE(out.contains("Zapisano wydruk deklaracji")) << out.toStdString();

        // The command has finished by now, so the test opens the same home and reads back what was
        // stored.
        TPathInit paths(home.path());
        TdmJPK dm;
        const TDeclarationSheet sheet = TStoredDeclaration(dm.Connection()).read(id.toInt());
        // Built here from the same stored document as the PDF, to learn the rectangles of the
        // boxes. The page count is compared first, because the rectangles mean nothing if the two
        // differ.
        const TReport report = TDeclarationReport::build(sheet);
        ASSERT_EQ(pdfPages(pdf), report.pages.size());
        const QList<Word> words = pdfWords(pdf);
        // Runs of white space become one space, so a caption broken over lines is still found.
        const QString text = pdfText(pdf).simplified();

        const TFormDescription *form = TFormRegistry::byKey(c.form);
        QSqlQuery q(dm.Connection());
        ASSERT_TRUE(q.exec("SELECT * FROM JPK_V7_DEKLARACJE WHERE ID_DOKUMENTU = " + id) && q.next());
        const QSqlRecord r = q.record();
        int checked = 0;
        for (const TFormDescription::Position &p : form->declaration.positions) {
            const int i = r.indexOf(p.name.toUpper());
            // A position without a column, or with NULL in it, was not stored, so no box is
            // expected for it.
            if (i < 0 || r.isNull(i))
                continue;
            SCOPED_TRACE(p.name.toStdString() + " = " + r.value(i).toString().toStdString());
            ++checked;
            EXPECT_TRUE(text.contains(p.caption)) << p.caption.toStdString();
            TDeclarationSheet::Box box;
            // The kind decides how valueText writes the value, so it is worked out from the
            // position's type: amounts first, then flags, and the rest as text.
            box.kind = TDeclarationRebuild::isAmount(p.type)    ? TDeclarationSheet::Kind::Amount
                       : p.type == TFormDescription::Type::Flag ? TDeclarationSheet::Kind::Flag
                                                                : TDeclarationSheet::Kind::Text;
            box.value = r.value(i).toString();
            const QString shown = textInObject(words, report, "box" + p.name);
            // The box starts with the number from the name: P_19 gives "19. ". A name without P_
            // gets no number.
            const QString number = p.name.startsWith("P_") ? p.name.mid(2) + ". " : QString();
            // A flag's box also holds a printed X, which pdftotext returns as a word of its own.
            const QString tick = box.kind == TDeclarationSheet::Kind::Flag ? "X " : "";
            // Both sides are simplified, so a value wrapped inside its box, or one with special
            // spaces in it, compares equal.
            EXPECT_EQ(shown.simplified(),
                      QString(number + tick + TDeclarationReport::valueText(box)).simplified());
        }
        // Without this the loop could skip every position and the test would pass with nothing
        // checked.
        EXPECT_GE(checked, 10);
        for (auto it = c.shown.cbegin(); it != c.shown.cend(); ++it)
            EXPECT_EQ(textInObject(words, report, it.key()), it.value()) << it.key().toStdString();
        for (int p = 1; p <= report.pages.size(); ++p)
            EXPECT_TRUE(text.contains(QString("Strona %1 z %2").arg(p).arg(report.pages.size())));
    }
}

// A declaration too long for a page: every line is whole on one page
// inside the printable height, lines never overlap, a section going on
// says so with its title and columns, and the reasons of a correction
// (ORD-ZU, near the most the schema allows) come out word for word.
TEST(DeclarationPdf, ALongDeclarationBreaksAcrossPagesCleanly) {
    const TFormDescription *form = TFormRegistry::byKey("JPK_V7M(3)");
    QMap<QString, QString> positions;
    // Every position is filled, the amounts with 18 digits and a minus sign, to press on the width
    // of the boxes and the number of lines at once.
    for (const TFormDescription::Position &p : form->declaration.positions)
        positions.insert(p.name, TDeclarationRebuild::isAmount(p.type) ? "-123456789012345678"
                                 : p.type == TFormDescription::Type::Flag
                                     ? "1"
                                     : "Podatek dochodowy od osób prawnych");
    QStringList words;
    // Each turn adds a numbered word and a filler, so lost or swapped text shows by its number.
    // Turns 0, 7, 14 and so on put a line break inside the filler.
    for (int i = 0; words.join(' ').size() < 3400; ++i)
        words << QString("słowo%1").arg(i) << (i % 7 == 0 ? "zażółć,\ngęślą" : "jaźń");
    positions["P_ORDZU"] = words.join(' ');
    TDeclarationSheet::Header h{
        {"NIP", "5261040828"},
        {"PELNANAZWA", QString("Przedsiębiorstwo Wielobranżowe ").repeated(7).trimmed()},
        {"KODURZEDU", "1471"},
        {"CELZLOZENIA", "2"},
        {"ROK", "2026"},
        {"MIESIAC", "3"},
        {"EMAIL", "biuro@example.pl"}};
    const TDeclarationSheet sheet =
        TDeclarationSheet::of(*form, h, positions, {{"DI", {3, 4}}, {"OFF", {5, 6}}}, 77);
    const TReport report = TDeclarationReport::build(sheet);
    // With three pages at least one is a middle page, which both continues a section and is itself
    // continued.
    ASSERT_GE(report.pages.size(), 3);

    const double bottom = 277 - 7; // above the footer
    int continued = 0;
    for (int p = 0; p < report.pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        QList<QRectF> lines;
        bool footer = false;
        for (const TReportBand &band : report.pages.at(p).bands)
            for (const TReportObject &o : band.objects) {
                // The page number is checked for its text and then left out, as it belongs below
                // the limit the other objects must keep to.
                if (o.name == "memStrona") {
                    footer = o.text == QString("Strona %1 z %2").arg(p + 1).arg(report.pages.size());
                    continue;
                }
                // What starts at or below the limit is part of the footer. What starts above it
                // must also end above it, or the line would be cut.
                if (o.name == "memStopka" || o.rect.top() >= bottom)
                    continue;
                EXPECT_LE(o.rect.bottom(), bottom) << o.name.toStdString() << " " << o.text.toStdString();
                if (o.name.startsWith("cap"))
                    lines << o.rect;
                if (o.text.endsWith("(cd.)")) {
                    ++continued;
                    EXPECT_LT(o.rect.top(), 1) << "a title going on heads its page";
                }
            }
        EXPECT_TRUE(footer);
        // Each pair of lines is compared once. Neighbours may touch: 10 to 15 and 15 to 20 share
        // no height, while 10 to 15 and 14 to 20 share 1 and fail. The 0.01 leaves room for
        // rounding.
        for (int i = 0; i < lines.size(); ++i)
            for (int j = i + 1; j < lines.size(); ++j)
                EXPECT_FALSE(lines[i].intersected(lines[j]).height() > 0.01) << i << " " << j;
    }
    EXPECT_GE(continued, 1);

    // The layout has been checked by now without any outside tool; just the reading of the PDF
    // needs poppler.
    if (!popplerPresent())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed: the PDF's text is not read";
    const QString pdf = QDir::temp().filePath("taliron-long-declaration.pdf");
    QString error;
    ASSERT_TRUE(TPdfExport().exportToFile(report, pdf, &error)) << error.toStdString();
    const QString text = pdfText(pdf).simplified();
    QFile::remove(pdf);
    // Word for word and in order, the footers of the pages it crosses
    // between.
    qsizetype at = 0;
    // The search starts where the last word ended, so the repeated filler is matched at its next
    // place and not at the first one again. A word not found gives -1, which is below at.
    for (const QString &word : positions["P_ORDZU"].simplified().split(' ')) {
        const qsizetype next = text.indexOf(word, at);
        ASSERT_GE(next, at) << word.toStdString();
        // The first word comes after the whole declaration, so its distance says nothing. After
        // that, up to 199 characters may lie between two words: enough for a footer and a repeated
        // heading, but not for a lost passage.
        if (at > 0) {
            EXPECT_LT(next - at, 200)
                << "before " << word.toStdString() << ": " << text.mid(at, next - at).toStdString();
        }
        at = next + word.size();
    }
    EXPECT_TRUE(text.contains("ORD-ZU. UZASADNIENIE PRZYCZYN KOREKTY"));
    EXPECT_TRUE(text.contains("-123 456 789 012 345 678"));
    EXPECT_TRUE(text.contains(h["PELNANAZWA"]));
}

// What has no declaration to print is refused with the reason, and no file
// is written; the PDF is only for the declaration.
TEST(DeclarationPdf, TheCommandLineRefusesWhatHasNoDeclaration) {
    TestHome home(TestHome::Db::Upgraded);
    const QString jpkVat = store(home, copyFixture(home, "documents/v3-a.xml", "v3.xml"));
    const QString registers =
        store(home, copyFixture(home, "schema-corpus/v7m3/good-registers-only.xml", "registers.xml"));
    // The one document here that does have a declaration, so that its case can fail for no other
    // reason than the folder.
    const QString declaration = store(home, copyFixture(home, "documents/v7m3.xml", "v7m3.xml"));
    const QString pdf = home.file("nic.pdf");
    // The exit code tells the kind of refusal: 1 when the document is missing or has no
    // declaration, 2 when another part than the declaration is asked for, 3 when the file cannot
    // be written.
    const struct {
        QStringList args;
        int exit;
        QString says;
    } cases[] = {
        {{"render", "--pdf", pdf, jpkVat, "decl"}, 1, "nie jest dokumentem JPK_V7"},
        {{"render", "--pdf", pdf, registers, "decl"}, 1, "nie zawiera deklaracji VAT-7, tylko ewidencję"},
        {{"render", "--pdf", pdf, "9999", "decl"}, 1, "Nie ma dokumentu nr 9999 w bazie danych."},
        {{"render", "--pdf", pdf, registers, "head"}, 2, "tylko dla deklaracji"},
        // The system's reason in Polish, not the C library's English.
        {{"render", "--pdf", home.file("brak/nic.pdf"), declaration, "decl"},
         3,
         "nie ma takiego pliku ani folderu"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString out, err;
        EXPECT_EQ(home.runCli(c.args, &out, &err), c.exit);
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        // Nothing in this test may create the file, so it is checked after every case. The last
        // case writes elsewhere, into the folder "brak", which is not there.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}
} // namespace
