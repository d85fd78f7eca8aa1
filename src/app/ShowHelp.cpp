/*
 * Shows a local HTML page in a frameless dialog with its own title strip. The constructor builds
 * the frame, the strip and the browser; ViewHtmlFile then fills the browser and runs the dialog.
 * Clicked links come back to a handler here, which decides whether the browser may follow them.
 */
#include "app/ShowHelp.h"

#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/MessageDialog.h"
#include "uikit/TitleStrip.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

TShowHelp::TShowHelp(QWidget *owner)
    : QDialog(TDialogs::defaultOwner(owner),
              Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TShowHelp"));
    setWindowTitle(QStringLiteral("Taliron"));
    resize(1022, 698);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Look::DarkGreen);
    setPalette(pal);
    setAutoFillBackground(true);

    // A dark green frame: the page is white like the views under it.
    auto *layout = new QVBoxLayout(this);
    // No margin at the top, where the title strip closes the frame; the other sides show two
    // pixels of the window's colour.
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(0);
    namePanel_ = new TTitleStrip(QStringLiteral("Taliron"), true, this);
    // The frameless window has no system close button, so the strip's button ends the dialog.
    connect(namePanel_, &TTitleStrip::closeClicked, this, &QDialog::accept);
    layout->addWidget(namePanel_);

    auto *messagePanel = new QWidget(this);
    messagePanel->setObjectName(QStringLiteral("MessagePanel"));
    auto *mp = new QVBoxLayout(messagePanel);
    mp->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(messagePanel);
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    browser_->setFrameShape(QFrame::NoFrame);
    // No selection, no menu of its own, links inside the help only.
    browser_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    browser_->setContextMenuPolicy(Qt::NoContextMenu);
    // With this off a click only emits anchorClicked. Left on, the browser would follow the link
    // by itself and the check in the handler below would decide nothing.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette bp = browser_->palette();
    bp.setColor(QPalette::Base, Qt::white);
    browser_->setPalette(bp);
    browser_->document()->setDocumentMargin(12);
    // A link such as "#part" or "page.html" has no scheme and is resolved against the current
    // page; an http link has one and is not local, so the click does nothing.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // The help stays off line: only its own pages and anchors open.
        if (url.scheme().isEmpty() || url.isLocalFile())
            browser_->setSource(browser_->source().resolved(url));
    });
    mp->addWidget(browser_);
    layout->addWidget(messagePanel, 1);
}

void TShowHelp::load(const QString &HTMLFileName) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (QFileInfo::exists(HTMLFileName)) {
        browser_->setSource(QUrl::fromLocalFile(HTMLFileName));
    } else {
        // The path is escaped because it goes into HTML: a "<" in a folder name would otherwise be
        // read as markup.
        browser_->setHtml(
            QStringLiteral("<html><body><h3>Nie znaleziono pliku pomocy</h3><p>%1</p></body></html>")
                .arg(HTMLFileName.toHtmlEscaped()));
    }
    // Override cursors are stacked, so each set needs its restore; a return added between the two
    // would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

void TShowHelp::ViewHtmlFile(const QString &HTMLFileName) {
    // The page is loaded first, so the dialog has its content, or the not-found text, when it is
    // run.
    load(HTMLFileName);
    TDialogs::current().exec(this);
}

void TShowHelp::showEvent(QShowEvent *event) {
    centreOn(this, parentWidget());
    QDialog::showEvent(event);
}
