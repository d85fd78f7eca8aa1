#pragma once

#include <QColor>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMenu;
class QAction;
class QTextCharFormat;
class QTextEdit;

// The message log the merge and send views embed: a read-only text box that
// reports, line by line, what a check, merge or submission did. Lines holding
// a mark of Consts are written bold in the mark's colour:
//   "╳" error (red), "√" success (green), "✗" missing file (grey),
//   ". Uwaga !" warning (blue); anything else is a plain black explanation.
// Insert = true puts new lines at the top (the newest message first),
// false appends them. While the log is hidden its background picture shows.
//
// A press and move on the text drags the log itself (mime type DragMimeType,
// source this object); the views' bins take it and empty the log.
class TRitchEditMessages : public QWidget {
    Q_OBJECT
public:
    static inline const QString DragMimeType = QStringLiteral("application/x-taliron-messages");

    explicit TRitchEditMessages(QWidget *Owner = nullptr);

    void WriteMessageBoldOK(const QString &Messages, bool Insert);
    void WriteMessageBoldError(const QString &Messages, bool Insert);
    void WriteMessageBoldNotFile(const QString &Messages, bool Insert);
    void WriteMessageBoldWarning(const QString &Messages, bool Insert);
    // Plain black text (may hold line breaks): no spacer, no indent.
    void WriteMessageBox(const QString &Messages, bool Insert);
    // The list writer: curly-brace parts removed, each line classified by
    // its mark, explanations wrapped at 80 columns and indented 9 spaces.
    void WriteMessageBox(const QStringList &Messages, bool Insert);
    void WriteMessageBoxInsert(const QStringList &Messages);
    void WriteMessageBoxAdd(const QStringList &Messages);
    // Removes the lines reading `text` (spaces around ignored) and a blank
    // line left at the top: a "work in progress" line once the work ended.
    void RemoveLine(const QString &text);
    // Empty the log, then one error / success line.
    void ClsWriteErr(const QString &Messages);
    void ClsWriteOK(const QString &Messages);

    // The lines of the log, and the look of one of them (for tests).
    QStringList lines() const;
    QColor lineColor(int line) const;
    bool lineBold(int line) const;
    bool isMessageWindowVisible() const;

    QTextEdit *RichEdit1() const { return richEdit_; }
    QMenu *KomunikatyPopupMenu() const { return popup_; }

    // Helpers of the list writer, public for the tests of their edge cases.
    static QString RemoveCurlyParts(const QString &text);
    static QString WrapText(const QString &line, int maxCol = 80);

public slots:
    void showMessageWindow();
    void ClearAndShowMessageWindow();
    void ClearAndHideMessageWindow();
    void CopyToClipboard();
    void Print();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeBold(const QString &message, bool insert, const QColor &colour);
    void writeLines(const QStringList &lines, bool insert, const QTextCharFormat &format);
    void insertLine(int at, const QString &text, const QTextCharFormat &format);
    void appendLine(const QString &text, const QTextCharFormat &format);
    void clearLog();
    void removeLineAt(int line);
    void scrollToNewest(bool insert);

    QLabel *image_;
    QTextEdit *richEdit_;
    const QObject *viewport_ = nullptr;
    QMenu *popup_;
    int lineCount_ = 0; // an empty box holds no line at all
    QPoint pressPos_;
    bool pressed_ = false;
};
