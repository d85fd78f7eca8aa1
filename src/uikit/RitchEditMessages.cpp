/*
 * Shows a read-only log of coloured lines, or a background picture while the log is hidden. The
 * list writer joins its lines, cuts the curly parts, then sends each line to a bold writer, chosen
 * by its mark, or through WrapText as a plain explanation. Writers reveal the box, write through
 * insertLine and appendLine, then scroll to the newest end. Those two, removeLineAt and clearLog
 * keep lineCount_ in step with the document; text changed past them would break that count.
 */
#include "uikit/RitchEditMessages.h"

#include "shell/Consts.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/Pictures.h"
#include "widgets/VantelDrawMenu.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {
const QColor ColOK(0, 128, 0);
const QColor ColErr(255, 0, 0);
const QColor ColMissing(128, 128, 128);
const QColor ColWarn(0, 0, 255);

QTextCharFormat logFormat(const QColor &colour, bool bold) {
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Tahoma")});
    f.setFontPointSize(8);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setForeground(colour);
    return f;
}

// The two-character break stands first in the pattern: "a\r\nb" gives two pieces, while trying
// "\r" first would put an empty one between them. Empty text gives one empty piece, not an empty
// list.
QStringList splitLines(const QString &text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

// A list's text split back into lines: a trailing break ends the last line
// and does not start another.
QStringList listLines(const QString &text) {
    QStringList lines = splitLines(text);
    // This also turns the single empty piece of an empty text into no lines at all, so an empty
    // list writes nothing.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Hyphens and full stops count too, so an unquoted file name may be split after its dot.
bool isBreakChar(QChar c) {
    return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

bool isQuote(QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}
} // namespace

TRitchEditMessages::TRitchEditMessages(QWidget *Owner) : QWidget(Owner) {
    setObjectName(QStringLiteral("RitchEditMessages"));

    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image1"));
    image_->setAlignment(Qt::AlignCenter);

    richEdit_ = new QTextEdit(this);
    richEdit_->setObjectName(QStringLiteral("RichEdit1"));
    richEdit_->setReadOnly(true);
    richEdit_->setFrameShape(QFrame::NoFrame);
    // Lines longer than the panel (a file's path in quotes, a verdict line,
    // which the column rule leaves whole) break at its edge, anywhere if
    // they must, instead of running out of sight.
    richEdit_->setLineWrapMode(QTextEdit::WidgetWidth);
    richEdit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    richEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    richEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The log never takes the focus, so its text can never be edited.
    richEdit_->setFocusPolicy(Qt::NoFocus);
    // With text interaction off, a press and move selects nothing and is left for eventFilter to
    // turn into a drag.
    richEdit_->setTextInteractionFlags(Qt::NoTextInteraction);
    richEdit_->viewport()->setCursor(Qt::ArrowCursor);
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    richEdit_->setFont(f);
    QPalette pal = richEdit_->palette();
    pal.setColor(QPalette::Base, Look::LogBack);
    pal.setColor(QPalette::Text, Qt::black);
    richEdit_->setPalette(pal);
    richEdit_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events of a QTextEdit arrive at its viewport, so the filter has to sit there and not
    // on the box.
    richEdit_->viewport()->installEventFilter(this);
    viewport_ = richEdit_->viewport();
    richEdit_->hide();

    auto *drawMenu = new TVantelDrawMenu(this);
    drawMenu->setObjectName(QStringLiteral("VantelDrawMenu1"));
    drawMenu->setProgramLook();
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("KomunikatyPopupMenu"));
    popup_->setToolTipsVisible(true);
    auto add = [this](const char *name, const QString &caption, const QString &hint, auto slot) {
        QAction *a = popup_->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, slot);
    };
    add("MenuItem2", QStringLiteral("Usuń komunikaty"), QStringLiteral("Czyści okienko komunikatów"),
        &TRitchEditMessages::ClearAndHideMessageWindow);
    popup_->addSeparator();
    add("Kopiujdoschowka1", QStringLiteral("Kopiuj do schowka"),
        QStringLiteral("Kopiuje komunikaty do schowska"), &TRitchEditMessages::CopyToClipboard);
    popup_->addSeparator();
    add("Drukujkomunikaty1", QStringLiteral("Drukuj komunikaty"),
        QStringLiteral("Drukuj zawartość okna komunikatów"), &TRitchEditMessages::Print);
    connect(richEdit_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popup_->popup(richEdit_->viewport()->mapToGlobal(pos)); });
}

// ---- writers -------------------------------------------------------------

void TRitchEditMessages::WriteMessageBoldOK(const QString &Messages, bool Insert) {
    writeBold(Messages, Insert, ColOK);
}

void TRitchEditMessages::WriteMessageBoldError(const QString &Messages, bool Insert) {
    writeBold(Messages, Insert, ColErr);
}

void TRitchEditMessages::WriteMessageBoldNotFile(const QString &Messages, bool Insert) {
    writeBold(Messages, Insert, ColMissing);
}

void TRitchEditMessages::WriteMessageBoldWarning(const QString &Messages, bool Insert) {
    writeBold(Messages, Insert, ColWarn);
}

// Writes a spacer line, then the message in bold with five spaces before its first piece; further
// pieces of a message holding breaks get no indent. Inserting into a log that holds A gives
// spacer, message, A, with the pieces in reading order.
void TRitchEditMessages::writeBold(const QString &message, bool insert, const QColor &colour) {
    showMessageWindow();
    const QTextCharFormat plain = logFormat(Qt::black, false);
    const QStringList text = splitLines(QStringLiteral("     ") + message);
    if (insert) {
        insertLine(0, QStringLiteral(" "), plain);
        for (int i = 0; i < text.size(); ++i)
            insertLine(1 + i, text[i], logFormat(colour, true));
    } else {
        appendLine(QString(), plain);
        for (const QString &l : text)
            appendLine(l, logFormat(colour, true));
    }
    scrollToNewest(insert);
}

void TRitchEditMessages::WriteMessageBox(const QString &Messages, bool Insert) {
    showMessageWindow();
    writeLines(splitLines(Messages), Insert, logFormat(Qt::black, false));
    scrollToNewest(Insert);
}

void TRitchEditMessages::WriteMessageBox(const QStringList &Messages, bool Insert) {
    QString text;
    for (const QString &l : Messages)
        text += l + Consts::CRLF;
    // Braces are cut from the joined text, so a part may open in one line and close in a later
    // one: "a{b" and "c}d" become the single line "ad".
    const QStringList lines = listLines(RemoveCurlyParts(text));
    if (Insert)
        WriteMessageBoxInsert(lines);
    else
        WriteMessageBoxAdd(lines);
}

// Each list line is inserted at the top in turn, so the list ends up reversed: A then B leaves B
// above A. The order of the mark tests matters: a line with both an error and a success mark turns
// red.
void TRitchEditMessages::WriteMessageBoxInsert(const QStringList &Messages) {
    showMessageWindow();
    for (const QString &line : Messages) {
        if (line.contains(Consts::MarkErr))
            WriteMessageBoldError(line, true);
        else if (line.contains(Consts::MarkOK))
            WriteMessageBoldOK(line, true);
        else if (line.contains(Consts::MarkMissing))
            WriteMessageBoldNotFile(line, true);
        else if (line.contains(Consts::MarkWarn))
            WriteMessageBoldWarning(line, true);
        else {
            // The pieces go in as one text, because writeLines numbers them from 0 and keeps their
            // order; one call per piece would reverse them. A blank line gives no pieces, and the
            // empty text still writes one blank line.
            QStringList pieces;
            for (const QString &piece : splitLines(WrapText(line)))
                if (!piece.trimmed().isEmpty())
                    pieces << QStringLiteral("         ") + piece.trimmed();
            WriteMessageBox(pieces.join(Consts::CRLF), true);
        }
    }
}

// Sorts by mark as WriteMessageBoxInsert does, so a new mark has to be added in both; appending
// keeps the list's order.
void TRitchEditMessages::WriteMessageBoxAdd(const QStringList &Messages) {
    showMessageWindow();
    for (const QString &line : Messages) {
        if (line.contains(Consts::MarkErr))
            WriteMessageBoldError(line, false);
        else if (line.contains(Consts::MarkOK))
            WriteMessageBoldOK(line, false);
        else if (line.contains(Consts::MarkMissing))
            WriteMessageBoldNotFile(line, false);
        else if (line.contains(Consts::MarkWarn))
            WriteMessageBoldWarning(line, false);
        else {
            QStringList pieces;
            for (const QString &piece : splitLines(WrapText(line)))
                if (!piece.trimmed().isEmpty())
                    pieces << QStringLiteral("         ") + piece.trimmed();
            WriteMessageBox(pieces.join(Consts::CRLF), false);
        }
    }
}

void TRitchEditMessages::ClsWriteErr(const QString &Messages) {
    clearLog();
    showMessageWindow();
    WriteMessageBoldError(QString(10, QLatin1Char(' ')) + Consts::MarkErr + QLatin1Char(' ') + Messages,
                          false);
}

void TRitchEditMessages::ClsWriteOK(const QString &Messages) {
    clearLog();
    showMessageWindow();
    WriteMessageBoldOK(QString(10, QLatin1Char(' ')) + Consts::MarkOK + QLatin1Char(' ') + Messages, false);
}

// ---- list writer helpers -------------------------------------------------

QString TRitchEditMessages::RemoveCurlyParts(const QString &text) {
    QString s = text;
    // Each pass cuts from the first "{" to the nearest "}" after it, so nesting is not matched:
    // "a{b{c}d}e" loses "{b{c}" and becomes "ad}e".
    for (;;) {
        const qsizetype open = s.indexOf(QLatin1Char('{'));
        if (open < 0)
            break;
        const qsizetype close = s.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break; // a "{" with no "}" after it stays
        s.remove(open, close - open + 1);
    }
    return s;
}

// Breaks after a tab, space, hyphen or full stop once a line reaches maxCol
// characters; never inside single or double quotes; keeps existing breaks.
QString TRitchEditMessages::WrapText(const QString &line, int maxCol) {
    QString result;
    const qsizetype len = line.size();
    // linePos is where the current output line starts; breakPos is the last character it may end
    // on, or -1 when none has been found.
    qsizetype pos = 0, linePos = 0, breakPos = -1;
    int col = 0;
    QChar quote;
    while (pos < len) {
        const QChar c = line[pos];
        bool existing = false;
        if (c == QLatin1Char('\r') && pos + 1 < len && line[pos + 1] == QLatin1Char('\n')) {
            if (quote.isNull()) {
                existing = true;
                ++pos;
                breakPos = pos;
            }
        } else if (isBreakChar(c)) {
            if (quote.isNull())
                breakPos = pos;
        } else if (isQuote(c)) {
            // A quote is closed by its own character, so an apostrophe within double quotes
            // changes nothing. One left open holds back breaks to the end of the text.
            if (c == quote)
                quote = QChar();
            else if (quote.isNull())
                quote = c;
        }
        ++pos;
        ++col;
        // With maxCol 5, "aaa bbb ccc" reaches column 5 at the first "b"; breakPos is 3, so "aaa "
        // goes out and scanning resumes at 4. A word longer than maxCol runs on to the next break
        // character, and text ending exactly at maxCol stays whole.
        if (quote.isNull() && (existing || (col >= maxCol && breakPos > linePos && pos < len))) {
            result += line.mid(linePos, breakPos - linePos + 1);
            if (!existing)
                result += Consts::CRLF;
            // Characters after the break are scanned again to count towards the new line. breakPos
            // is set only outside quotes, so the rescan can start with quote null.
            linePos = breakPos + 1;
            pos = linePos;
            col = 0;
            breakPos = -1;
        }
    }
    result += line.mid(linePos);
    return result;
}

// ---- the text box --------------------------------------------------------

void TRitchEditMessages::insertLine(int at, const QString &text, const QTextCharFormat &format) {
    // Covers the empty log too, where the document has a block 0 that counts as no line.
    if (at >= lineCount_) {
        appendLine(text, format);
        return;
    }
    // A block inserted at the start of a line pushes that line's text down and leaves an empty
    // block above, so the cursor steps back to write there. Inserting X at 1 into A, B gives A, X,
    // B.
    QTextCursor c(richEdit_->document()->findBlockByNumber(at));
    c.insertBlock();
    c.movePosition(QTextCursor::PreviousBlock);
    // The block's format matters for empty text: with no fragment to read, lineColor and lineBold
    // fall back on it.
    c.setBlockCharFormat(format);
    c.insertText(text, format);
    ++lineCount_;
}

void TRitchEditMessages::appendLine(const QString &text, const QTextCharFormat &format) {
    QTextCursor c(richEdit_->document());
    c.movePosition(QTextCursor::End);
    // An empty document already has one block, which the first line fills; a new block then would
    // leave a blank line on top.
    if (lineCount_ > 0)
        c.insertBlock(QTextBlockFormat(), format);
    c.setBlockCharFormat(format);
    c.insertText(text, format);
    ++lineCount_;
}

void TRitchEditMessages::writeLines(const QStringList &lines, bool insert, const QTextCharFormat &format) {
    for (int i = 0; i < lines.size(); ++i) {
        if (insert)
            insertLine(i, lines[i], format);
        else
            appendLine(lines[i], format);
    }
}

void TRitchEditMessages::RemoveLine(const QString &text) {
    const QString wanted = text.trimmed();
    // Empty text would match the spacer lines and strip them from the log.
    if (wanted.isEmpty() || lineCount_ == 0)
        return;
    QTextDocument *doc = richEdit_->document();
    QList<int> gone;
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++n)
        if (b.text().trimmed() == wanted)
            gone << n;
    if (gone.isEmpty())
        return;
    // Goes from the bottom up, since a removal shifts the numbers below it: with 2 and 5, taking 2
    // first would turn 5 into 4.
    for (qsizetype i = gone.size() - 1; i >= 0; --i)
        removeLineAt(gone[i]);
    // A removed message leaves its spacer behind, possibly on top now. Leading blank lines go, but
    // the last remaining line stays even when blank.
    while (lineCount_ > 1 && doc->begin().text().trimmed().isEmpty())
        removeLineAt(0);
}

void TRitchEditMessages::removeLineAt(int line) {
    // The document keeps one block even when cleared, so the only line has to go through clearLog,
    // which sets the count to 0.
    if (lineCount_ <= 1) {
        clearLog();
        return;
    }
    const QTextBlock b = richEdit_->document()->findBlockByNumber(line);
    if (!b.isValid())
        return;
    QTextCursor c(b);
    // A line goes together with one line break, or an empty line would remain: the break after it
    // or, for the last line, the one before. With "abc" then "de", removing "de" selects 3 to 6; a
    // block's length counts its separator, hence the - 1.
    if (b.next().isValid()) {
        c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
    } else {
        c.setPosition(b.previous().position() + b.previous().length() - 1);
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
    --lineCount_;
}

void TRitchEditMessages::clearLog() {
    richEdit_->clear();
    lineCount_ = 0;
}

void TRitchEditMessages::scrollToNewest(bool insert) {
    QScrollBar *bar = richEdit_->verticalScrollBar();
    bar->setValue(insert ? bar->minimum() : bar->maximum());
}

QStringList TRitchEditMessages::lines() const {
    QStringList out;
    if (lineCount_ == 0)
        return out;
    for (QTextBlock b = richEdit_->document()->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

namespace {
QTextCharFormat formatOf(const QTextBlock &b) {
    const QTextBlock::iterator it = b.begin();
    return it.atEnd() ? b.charFormat() : it.fragment().charFormat();
}
} // namespace

QColor TRitchEditMessages::lineColor(int line) const {
    return formatOf(richEdit_->document()->findBlockByNumber(line)).foreground().color();
}

bool TRitchEditMessages::lineBold(int line) const {
    return formatOf(richEdit_->document()->findBlockByNumber(line)).fontWeight() >= QFont::Bold;
}

bool TRitchEditMessages::isMessageWindowVisible() const {
    // isHidden looks at the box's own state, so the answer holds even while the parent window is
    // not on screen.
    return !richEdit_->isHidden();
}

void TRitchEditMessages::showMessageWindow() {
    if (richEdit_->isHidden()) {
        richEdit_->show();
        image_->hide();
    }
}

void TRitchEditMessages::ClearAndShowMessageWindow() {
    clearLog();
    showMessageWindow();
}

void TRitchEditMessages::ClearAndHideMessageWindow() {
    clearLog();
    richEdit_->hide();
    image_->show();
}

void TRitchEditMessages::CopyToClipboard() {
    // copy takes the selection, so everything is selected first; clearing it afterwards keeps the
    // log from staying highlighted.
    richEdit_->selectAll();
    richEdit_->copy();
    QTextCursor c = richEdit_->textCursor();
    c.clearSelection();
    richEdit_->setTextCursor(c);
}

void TRitchEditMessages::Print() {
    QPrinter printer;
    printer.setDocName(QStringLiteral("Taliron Komunikaty"));
    printer.setFullPage(false);
    if (TDialogs::current().print(this, &printer))
        richEdit_->document()->print(&printer); // printing errors are not reported
}

void TRitchEditMessages::resizeEvent(QResizeEvent *) {
    // Box and picture fill the same area without a layout, and their visibility decides which is
    // seen.
    richEdit_->setGeometry(rect());
    image_->setGeometry(rect());
    image_->setPixmap(Pictures::logBackground(width(), height()));
}

bool TRitchEditMessages::eventFilter(QObject *watched, QEvent *event) {
    // By address: the last events come while the text box is being
    // destroyed, when it is a text box no more.
    if (watched != viewport_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        pressed_ = me->button() == Qt::LeftButton;
        pressPos_ = me->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Distance is counted as |dx| + |dy|: with a start distance of 10, a move of (6, 3) is too
        // short and (6, 4) starts the drag.
        if (!pressed_ || !(me->buttons() & Qt::LeftButton) ||
            (me->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before exec, which blocks until the drop: the release ends the drag and may not
        // reach this filter.
        pressed_ = false;
        // The log itself is dragged: the views' bins empty it.
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setData(DragMimeType, QByteArray());
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        return false;
    default:
        return false;
    }
}
