/*
 * Covers the message panel: how text is indented, coloured, wrapped and ordered, and how it is
 * copied, printed, cleared and removed. A table of cases writes to a new panel and compares every
 * line with its text, boldness and colour. Separate tests then look at wrapping, the work line,
 * visibility, the clipboard, printing and the popup menu. A list of strings is formatted line by
 * line, while a single plain string goes in as it is.
 */
#include "shell/Consts.h"
#include "uikit/RitchEditMessages.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {
// The two indents tell the kinds of line apart: five spaces before a line with a mark, nine before
// an explanation without one.
const QString S5 = QStringLiteral("     ");
const QString S9 = QStringLiteral("         ");
const QColor Green(0, 128, 0), Red(255, 0, 0), Grey(128, 128, 128), Blue(0, 0, 255), Black(0, 0, 0);

// One scenario: what to write and the whole content expected afterwards. The name goes into the
// failure messages.
struct LogCase {
    const char *name;
    std::function<void(TRitchEditMessages &)> write;
    QStringList lines;
    // Colour of each bold line, by line number; other lines are plain black.
    QList<QPair<int, QColor>> bold;
};

class MessageLogCases : public ::testing::TestWithParam<LogCase> {};

// Compares the text first and then walks over every line, so a line that is bold but not listed in
// the case fails as well.
TEST_P(MessageLogCases, WritesTheExpectedLines) {
    const LogCase &c = GetParam();
    TRitchEditMessages log;
    c.write(log);
    EXPECT_EQ(log.lines(), c.lines) << c.name << "\n" << log.lines().join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < log.lines().size(); ++i) {
        // Black and not bold unless the case lists this line number, which makes spacer lines
        // count as plain.
        QColor colour = Black;
        bool bold = false;
        for (const auto &b : c.bold)
            if (b.first == i) {
                colour = b.second;
                bold = true;
            }
        EXPECT_EQ(log.lineBold(i), bold) << c.name << " line " << i;
        if (!log.lines()[i].trimmed().isEmpty()) {
            EXPECT_EQ(log.lineColor(i), colour) << c.name << " line " << i;
        }
    }
    EXPECT_TRUE(log.isMessageWindowVisible());
}

const QString Err = Consts::MarkErr, OK = Consts::MarkOK, Miss = Consts::MarkMissing, Warn = Consts::MarkWarn;

// The tests are called case0, case1 and so on, because GoogleTest allows only letters, digits and
// underscores in a parameter name and the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Log, MessageLogCases,
    ::testing::Values(LogCase{"ClsWriteOK replaces earlier content",
                              [](TRitchEditMessages &l) {
                                  // Fills the panel in both modes, append and insert, so that
                                  // ClsWriteOK has something to clear. Only its own spacer and
                                  // line may remain, indented by fifteen spaces.
                                  l.WriteMessageBox(QStringLiteral("stara treść"), false);
                                  l.WriteMessageBoldError(QStringLiteral("stary błąd"), true);
                                  l.ClsWriteOK(QStringLiteral("Gotowe"));
                              },
                              {QString(), QString(15, QLatin1Char(' ')) + OK + QStringLiteral(" Gotowe")},
                              {{1, Green}}},
                      LogCase{
                          "ClsWriteErr",
                          [](TRitchEditMessages &l) { l.ClsWriteErr(QStringLiteral("Brak pliku")); },
                          {QString(), QString(15, QLatin1Char(' ')) + Err + QStringLiteral(" Brak pliku")},
                          {{1, Red}}},
                      LogCase{"marked list in insert mode reads last line first, each under a spacer",
                              [](TRitchEditMessages &l) {
                                  // With true, each entry goes in at the top, so the list comes
                                  // out reversed: trzeci, drugi, pierwszy. The spacer is a single
                                  // space here, but an empty line in append mode.
                                  l.WriteMessageBox(QStringList{Err + QStringLiteral(" pierwszy"),
                                                                OK + QStringLiteral(" drugi"),
                                                                Miss + QStringLiteral(" trzeci")},
                                                    true);
                              },
                              {QStringLiteral(" "), S5 + Miss + QStringLiteral(" trzeci"),
                               QStringLiteral(" "), S5 + OK + QStringLiteral(" drugi"), QStringLiteral(" "),
                               S5 + Err + QStringLiteral(" pierwszy")},
                              {{1, Grey}, {3, Green}, {5, Red}}},
                      LogCase{"marked list in append mode keeps its order",
                              [](TRitchEditMessages &l) {
                                  // The mark decides the colour wherever it stands in the line:
                                  // Err is at the start of the first entry, Warn at the end of the
                                  // second.
                                  l.WriteMessageBox(
                                      QStringList{Err + QStringLiteral(" a"), QStringLiteral("plik") + Warn},
                                      false);
                              },
                              {QString(), S5 + Err + QStringLiteral(" a"), QString(),
                               S5 + QStringLiteral("plik") + Warn},
                              {{1, Red}, {3, Blue}}},
                      LogCase{"the error mark wins over the others",
                              [](TRitchEditMessages &l) {
                                  // All the marks but one are in this line and the error mark is
                                  // not first, so the colour follows a fixed precedence and not
                                  // the position.
                                  l.WriteMessageBox(QStringList{OK + QStringLiteral(" i ") + Err + Warn},
                                                    false);
                              },
                              {QString(), S5 + OK + QStringLiteral(" i ") + Err + Warn},
                              {{1, Red}}},
                      LogCase{"success wins over missing file and warning",
                              [](TRitchEditMessages &l) {
                                  l.WriteMessageBox(QStringList{Miss + Warn + OK}, false);
                              },
                              {QString(), S5 + Miss + Warn + OK},
                              {{1, Green}}},
                      LogCase{"a path in curly braces is removed",
                              [](TRitchEditMessages &l) {
                                  // Only the braces and what lies between them go. The spaces on
                                  // both sides stay, which is why two of them stand in "Plik
                                  // jest". The rule holds for marked lines and explanations alike.
                                  l.WriteMessageBox(
                                      QStringList{
                                          OK + QStringLiteral(" Plik {/home/jan/JPK 01.xml} jest poprawny"),
                                          QStringLiteral("Wyjaśnienie {C:\\x.xml} koniec")},
                                      false);
                              },
                              {QString(), S5 + OK + QStringLiteral(" Plik  jest poprawny"),
                               S9 + QStringLiteral("Wyjaśnienie  koniec")},
                              {{1, Green}}},
                      LogCase{"an opening brace without a closing one stays",
                              [](TRitchEditMessages &l) {
                                  // The closing brace comes before the opening one, so they do not
                                  // form a pair and the text stays whole.
                                  l.WriteMessageBox(QStringList{QStringLiteral("Znak } i { bez zamknięcia")},
                                                    false);
                              },
                              {S9 + QStringLiteral("Znak } i { bez zamknięcia")},
                              {}},
                      LogCase{"braces spanning lines join them",
                              [](TRitchEditMessages &l) {
                                  // The line break lies between the braces and is removed with the
                                  // path, so two entries become one line.
                                  l.WriteMessageBox(
                                      QStringList{QStringLiteral("przed {x"), QStringLiteral("y} po")},
                                      false);
                              },
                              {S9 + QStringLiteral("przed  po")},
                              {}},
                      LogCase{"an empty message still gets its spacer and indent",
                              [](TRitchEditMessages &l) { l.WriteMessageBoldOK(QString(), false); },
                              {QString(), S5},
                              {{1, Green}}},
                      LogCase{"plain text goes to the top without spacer or indent",
                              [](TRitchEditMessages &l) {
                                  l.WriteMessageBoldWarning(QStringLiteral("uwaga"), false);
                                  // A plain string is inserted as one block: its two lines keep
                                  // their order above the earlier warning, with no spacer and no
                                  // indent.
                                  l.WriteMessageBox(QStringLiteral("linia 1\r\nlinia 2"), true);
                              },
                              {QStringLiteral("linia 1"), QStringLiteral("linia 2"), QString(),
                               S5 + QStringLiteral("uwaga")},
                              {{3, Blue}}},
                      LogCase{"explanations in insert mode keep their wrapped order",
                              [](TRitchEditMessages &l) {
                                  // The second entry goes above the first, but its own pieces are
                                  // not reversed: the 90 letters stand before "koniec". The long
                                  // word has no place to break, so it exceeds the column limit.
                                  l.WriteMessageBox(
                                      QStringList{QStringLiteral("pierwsza"),
                                                  QString(90, QLatin1Char('a')) + QStringLiteral(" koniec")},
                                      true);
                              },
                              {S9 + QString(90, QLatin1Char('a')), S9 + QStringLiteral("koniec"),
                               S9 + QStringLiteral("pierwsza")},
                              {}}),
    [](const ::testing::TestParamInfo<LogCase> &info) { return "case" + std::to_string(info.index); });

TEST(MessageLog, LongExplanationWrapsAtEightyColumns) {
    QString text;
    // Builds words of 7 and then 8 characters and stops at 206. The cut to 200 below leaves a
    // broken word, "sł", at the end.
    for (int i = 0; text.size() < 200; ++i)
        text += QStringLiteral("słowo%1 ").arg(i);
    text = text.left(200);
    TRitchEditMessages log;
    log.WriteMessageBox(QStringList{text}, false);
    const QStringList lines = log.lines();
    // 200 characters cannot fit in two lines of 80, so there must be at least three.
    ASSERT_GE(lines.size(), 3);
    QString rejoined;
    for (const QString &l : lines) {
        ASSERT_TRUE(l.startsWith(S9)) << l.toStdString();
        // The limit applies to the text after the indent of nine, so a whole line may be 89
        // characters long.
        EXPECT_LE(l.mid(9).size(), 80) << l.toStdString();
        EXPECT_FALSE(l.mid(9).startsWith(QLatin1Char(' ')));
        rejoined += l.mid(9) + QLatin1Char(' ');
    }
    // simplified() evens out the spaces lost or added at the breaks, so this compares the words
    // and their order: wrapping may not drop or repeat any.
    EXPECT_EQ(rejoined.simplified(), text.simplified());
}

// What the column rule leaves whole (a path in quotes, a verdict line)
// breaks at the panel's edge: nothing runs out of sight.
TEST(MessageLog, LongNamesStayInSight) {
    TRitchEditMessages log;
    // Narrow enough that the long path cannot fit on one row, and shown so that the layout gets a
    // real viewport width.
    log.resize(420, 200);
    log.show();
    const QString path = QStringLiteral("/home/ksiegowa/Klienci/Przedsiebiorstwo_Handlowo_Uslugowe_Cma/"
                                        "JPK_V7M_2026-03_korekta.xml");
    log.WriteMessageBox(QStringList{QStringLiteral("Nie zapisano pliku JPK \"%1\" w bazie danych").arg(path)},
                        false);
    log.WriteMessageBoldOK(Consts::MarkOK + QStringLiteral(" Scalony plik zapisano: ") + path, false);
    QTextEdit *text = log.RichEdit1();
    // The extra 1 allows for rounding, since idealWidth() is fractional and the viewport's width
    // is a whole number.
    EXPECT_LE(text->document()->idealWidth(), text->viewport()->width() + 1);
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(log.lines().join(QLatin1Char(' ')).contains(path)); // whole in its line, broken for the eye
}

TEST(MessageLog, WrapNeverBreaksInsideQuotes) {
    // 138 characters with the quotes, far over the limit and full of spaces, so an ordinary wrap
    // would break it several times.
    const QString quoted = QStringLiteral("\"") +
                           QStringLiteral("nazwa z wieloma spacjami w środku ").repeated(4) +
                           QStringLiteral("\"");
    const QString line =
        QString(60, QLatin1Char('x')) + QStringLiteral(" plik ") + quoted + QStringLiteral(" dalej");
    const QStringList pieces = TRitchEditMessages::WrapText(line).split(Consts::CRLF, Qt::SkipEmptyParts);
    bool found = false;
    for (const QString &p : pieces)
        found = found || p.contains(quoted);
    EXPECT_TRUE(found) << TRitchEditMessages::WrapText(line).toStdString();
    // The quoted part stays whole, yet the line must still break outside it; otherwise a wrap that
    // did nothing would pass.
    EXPECT_GE(pieces.size(), 2);
}

TEST(MessageLog, WrapBreaksAfterHyphenFullStopAndKeepsExistingBreaks) {
    // The hyphen is character 76, and the part up to the full stop would reach 87, past the limit
    // of 80. So the break falls after the hyphen, and the remaining 21 characters fit on one line.
    const QString line = QString(75, QLatin1Char('a')) + QStringLiteral("-bbbbbbbbbb.cccccccccc");
    EXPECT_EQ(TRitchEditMessages::WrapText(line),
              QString(75, QLatin1Char('a')) + QStringLiteral("-\r\nbbbbbbbbbb.cccccccccc"));
    EXPECT_EQ(TRitchEditMessages::WrapText(QStringLiteral("ab\r\ncd")), QStringLiteral("ab\r\ncd"));
    // Without a space, hyphen or full stop there is nowhere to break, so 120 letters come back
    // unchanged.
    EXPECT_EQ(TRitchEditMessages::WrapText(QString(120, QLatin1Char('z'))), QString(120, QLatin1Char('z')));
}

// The "work in progress" line goes once the work ends, wherever it is; the
// outcome stays, without a blank line above it.
TEST(MessageLog, RemoveLineDropsTheWorkLine) {
    const QString working = QStringLiteral("Operacja w toku......Proszę czekać");
    // Tries the work line first and last. In the first case it is indented by four spaces, so
    // RemoveLine has to find it by its text although the argument has no indent.
    for (bool workFirst : {true, false}) {
        TRitchEditMessages log;
        if (workFirst)
            log.WriteMessageBox(QStringLiteral("    ") + working, false);
        log.WriteMessageBoldOK(QStringLiteral("√ Wysłano"), false);
        // Writes a blank line between two messages. It must survive, since only the blank line
        // left at the very top is dropped.
        log.WriteMessageBox(QString(), false);
        log.WriteMessageBox(QStringLiteral("Koniec"), false);
        if (!workFirst)
            log.WriteMessageBox(working, false);
        log.RemoveLine(working);
        EXPECT_EQ(log.lines(),
                  (QStringList{QStringLiteral("     √ Wysłano"), QString(), QStringLiteral("Koniec")}))
            << workFirst;
        // The remaining lines keep their formatting after the removal: the outcome is still bold
        // and the closing text still plain.
        EXPECT_TRUE(log.lineBold(0));
        EXPECT_FALSE(log.lineBold(2));
    }
    // When the work line is the only content, the log ends up with no lines at all, not with one
    // empty line.
    TRitchEditMessages alone;
    alone.WriteMessageBox(working, false);
    alone.RemoveLine(working);
    EXPECT_TRUE(alone.lines().isEmpty());
}

TEST(MessageLog, ShowHideAndFocus) {
    TRitchEditMessages log;
    EXPECT_FALSE(log.isMessageWindowVisible());
    EXPECT_EQ(log.RichEdit1()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(log.RichEdit1()->isReadOnly());
    log.WriteMessageBoldOK(QStringLiteral("x"), true);
    EXPECT_TRUE(log.isMessageWindowVisible());
    log.ClearAndHideMessageWindow();
    EXPECT_FALSE(log.isMessageWindowVisible());
    EXPECT_TRUE(log.lines().isEmpty());
    log.ClearAndShowMessageWindow();
    EXPECT_TRUE(log.isMessageWindowVisible());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(MessageLog, CopyToClipboardTakesAllTextAndLeavesNoSelection) {
    TRitchEditMessages log;
    log.WriteMessageBoldOK(QStringLiteral("pierwszy"), false);
    log.WriteMessageBox(QStringLiteral("drugi"), false);
    log.CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), log.lines().join(QLatin1Char('\n')));
    // Copying must not leave the text highlighted in the panel.
    EXPECT_FALSE(log.RichEdit1()->textCursor().hasSelection());
}

// Prints into a PDF file instead of a printer.
class PdfDialogs : public TScriptedDialogs {
public:
    QString file;
    QString docName;
    bool print(QWidget *owner, QPrinter *printer) override {
        TScriptedDialogs::print(owner, printer);
        // Read while the dialog is open, so the document title must be set on the printer before
        // the dialog is shown.
        docName = printer->docName();
        if (!file.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
        }
        return printAnswer;
    }
};

TEST(MessageLog, PrintsThroughThePrintDialog) {
    QTemporaryDir dir;
    PdfDialogs dialogs;
    TDialogsScope scope(&dialogs);
    TRitchEditMessages log;
    log.WriteMessageBoldError(QStringLiteral("błąd"), false);

    // The file name is still empty, so the printer is left as it is; the answer is no, and nothing
    // may be printed.
    log.Print(); // cancelled
    EXPECT_EQ(dialogs.printCount, 1);

    dialogs.printAnswer = true;
    dialogs.file = dir.filePath(QStringLiteral("log.pdf"));
    log.Print();
    EXPECT_EQ(dialogs.printCount, 2);
    EXPECT_EQ(dialogs.docName, QStringLiteral("Taliron Komunikaty"));
    EXPECT_GT(QFileInfo(dialogs.file).size(), 0);
}

TEST(MessageLog, PopupMenuItems) {
    TRitchEditMessages log;
    QStringList captions;
    for (QAction *a : log.KomunikatyPopupMenu()->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Usuń komunikaty"), QStringLiteral("Kopiuj do schowka"),
                                     QStringLiteral("Drukuj komunikaty")}));
    log.WriteMessageBoldOK(QStringLiteral("x"), false);
    // Triggers the first menu action, the one that removes the messages: it must empty the panel
    // and also hide it.
    log.KomunikatyPopupMenu()->actions().first()->trigger();
    EXPECT_FALSE(log.isMessageWindowVisible());
    EXPECT_TRUE(log.lines().isEmpty());
}
} // namespace
