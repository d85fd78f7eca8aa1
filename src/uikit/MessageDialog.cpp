/*
 * Builds the window, keeps its text as a list of lines and sizes it to that text. The constructor
 * lays out the strip, text box and button row, and subclasses then add their buttons. showMessages
 * extends the list, has render rebuild the document from it, and only then has fitText measure
 * that document. The show event places the window through centreOn, so text is best added before
 * showing: later text makes the window taller without centring it again.
 */
#include "uikit/MessageDialog.h"

#include "uikit/Look.h"
#include "uikit/ShellButton.h"
#include "uikit/TitleStrip.h"

#include "widgets/VantelButton.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

void centreOn(QWidget *window, QWidget *owner) {
    // The owner's window when it is shown and known to the window system
    // (a maximised one may not be yet); else its screen, never the corner
    // a window manager puts an unplaced window in.
    QWidget *top = owner ? owner->window() : nullptr;
    QScreen *screen = top ? top->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The available area leaves out taskbars and docks, so the window isn't placed under them.
    const QRect desk = screen ? screen->availableGeometry() : QRect();
    QRect area;
    if (top && top->isVisible() && top->frameGeometry().width() > 1 && top->frameGeometry().height() > 1)
        area = top->frameGeometry();
    // An owner lying wholly off the screen would take the window with it, so the screen is used
    // instead.
    if (!area.isValid() || (desk.isValid() && !desk.intersects(area)))
        area = desk;
    if (!area.isValid())
        return;
    // With a desk 1920 wide, an owner at x 1700 and 400 wide has its centre at 1899; a window 298
    // wide would start at 1750 and end at 2047. The limits below move its right edge to 1919, so
    // it starts at 1622.
    QRect placed(area.center() - QPoint(window->width() / 2, window->height() / 2), window->size());
    if (desk.isValid()) {
        placed.moveRight(qMin(placed.right(), desk.right()));
        placed.moveBottom(qMin(placed.bottom(), desk.bottom()));
        // Left and top come last, so a window larger than the desk still shows its top left
        // corner.
        placed.moveLeft(qMax(placed.left(), desk.left()));
        placed.moveTop(qMax(placed.top(), desk.top()));
    }
    window->move(placed.topLeft());
}

namespace {
constexpr int FrameWidth = 2;

} // namespace

TMessageDialog::TMessageDialog(QWidget *owner, int height)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Parametry"));
    // Growth is counted from this height, not the current one, so repeated messages don't add up
    // their growth.
    designedHeight_ = height;
    setFixedSize(298, height);
    setModal(true);
    Look::fill(this, Look::DarkGreen);

    // The dark green shows as a frame, so the dialog stands out over white
    // panes.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(FrameWidth, 0, FrameWidth, FrameWidth);
    layout->setSpacing(0);

    namePanel_ = new TTitleStrip(QStringLiteral("Taliron"), false, this);
    layout->addWidget(namePanel_);

    messagePanel_ = new QWidget(this);
    messagePanel_->setObjectName(QStringLiteral("MessagePanel"));
    Look::fill(messagePanel_, Qt::white);
    auto *mp = new QVBoxLayout(messagePanel_);
    mp->setContentsMargins(8, 6, 8, 6);
    richEdit_ = new QTextEdit(messagePanel_);
    richEdit_->setObjectName(QStringLiteral("RichEdit1"));
    richEdit_->setReadOnly(true);
    richEdit_->setFrameShape(QFrame::NoFrame);
    // The text can never take the focus, so it can never be edited.
    richEdit_->setFocusPolicy(Qt::NoFocus);
    // Must follow setReadOnly, which sets these flags itself and would allow selecting text again.
    richEdit_->setTextInteractionFlags(Qt::NoTextInteraction);
    richEdit_->setContextMenuPolicy(Qt::NoContextMenu);
    richEdit_->viewport()->setCursor(Qt::ArrowCursor);
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    richEdit_->setFont(f);
    mp->addWidget(richEdit_);
    layout->addWidget(messagePanel_, 1);

    buttonPanel_ = new QWidget(this);
    buttonPanel_->setObjectName(QStringLiteral("ButtonPanel"));
    buttonPanel_->setFixedHeight(40);
    // The one-pixel margins let this colour show as a thin border around the white inner panel.
    Look::fill(buttonPanel_, Look::ButtonShadow);
    auto *bp = new QVBoxLayout(buttonPanel_);
    bp->setContentsMargins(1, 1, 1, 1);
    buttonChildPanel_ = new QWidget(buttonPanel_);
    buttonChildPanel_->setObjectName(QStringLiteral("ButtonChildPanel"));
    Look::fill(buttonChildPanel_, Qt::white);
    buttons_ = new QHBoxLayout(buttonChildPanel_);
    buttons_->setContentsMargins(6, 4, 6, 4);
    buttons_->setSpacing(12);
    // Two equal stretches keep the buttons between them in the centre.
    buttons_->addStretch(1);
    buttons_->addStretch(1);
    bp->addWidget(buttonChildPanel_);
    layout->addWidget(buttonPanel_);

    render();
}

// Inserting before the last stretch keeps the buttons in the order of the calls: the first goes to
// index 1, the next to index 2.
TVantelButton *TMessageDialog::addButton(const QString &caption, int result) {
    TVantelButton *b = makeShellButton(buttonChildPanel_, caption);
    b->setModalResult(result);
    buttons_->insertWidget(buttons_->count() - 1, b);
    return b;
}

void TMessageDialog::showMessages(const QString &Msg) {
    // "\r\n" stands first in the pattern, so a Windows line end splits once and leaves no extra
    // empty line.
    lines_ += Msg.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // "A" gives "", "A" and so gets another empty line on top; "A\nB" already makes three lines
    // and stays as it is.
    if (lines_.size() <= 2)
        lines_.prepend(QString());
    render();
    fitText();
}

// A message longer than the box makes the window taller (up to a limit), so
// that no part of it is hidden below the buttons.
void TMessageDialog::fitText() {
    // The copy is laid out at the text width, leaving the layout of the visible document alone.
    std::unique_ptr<QTextDocument> probe(richEdit_->document()->clone());
    probe->setTextWidth(width() - 2 * FrameWidth - 16); // the text box inside the frame and margins
    const int needed = int(probe->size().height()) + 12;
    const int available = designedHeight_ - 26 - 40 - 12 - FrameWidth;
    // For a designed height of 198, 118 is available; a text 150 high needs 162, so the window
    // grows by 44 to 242. The total stops at 480, and the designed height must not exceed that,
    // since qBound needs ordered limits.
    const int grow = qBound(0, needed - available, 480 - designedHeight_);
    setFixedSize(298, designedHeight_ + grow);
    richEdit_->verticalScrollBar()->setValue(0);
}

void TMessageDialog::render() {
    richEdit_->clear();
    QTextCursor c(richEdit_->document());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    for (int i = 0; i < lines_.size(); ++i) {
        // A cleared document still has one block, which takes the first line.
        if (i > 0)
            c.insertBlock();
        c.setBlockFormat(centred);
        c.insertText(lines_[i]);
    }
}

void TMessageDialog::showEvent(QShowEvent *event) {
    centreOn(this, parentWidget());
    QDialog::showEvent(event);
}
