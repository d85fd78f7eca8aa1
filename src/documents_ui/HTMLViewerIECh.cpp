/*
 * Shows HTML pages in a QTextBrowser with a small print menu, and passes the keyboard focus back
 * to the owner's list after a page. ViewHTML and ViewHTMLFile load a page and end in returnFocus.
 * Print and PrintPreview first offer the job to printHandler_, and print the browser's document
 * themselves when there is no handler or it returns false. The context menu comes through
 * contextMenuAt, which chooses between popupMenu_ and the browser's standard menu.
 */
#include "documents_ui/HTMLViewerIECh.h"

#include "uikit/Dialogs.h"
#include "widgets/VantelDrawMenu.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QPrinter>
#include <QTableView>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

// The Owner doubles as the parent when none is given. It is kept apart in owner_ because
// returnFocus searches its children, wherever this widget itself is placed.
THTMLViewerIECh::THTMLViewerIECh(QWidget *Owner, QWidget *parent)
    : QWidget(parent ? parent : Owner), owner_(Owner) {
    setObjectName(QStringLiteral("HTMLViewerIECh"));
    setWindowTitle(QStringLiteral("HTMLViewerIECh"));
    resize(434, 461);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelHTML"));
    layout->addWidget(panel);
    auto *pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);

    browser_ = new QTextBrowser(panel);
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    // Links open nothing outside the page: the view never goes on line.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // A URL that is just a fragment, such as "#p2", scrolls within the page; one with a scheme
        // or a path is ignored.
        if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
            browser_->scrollToAnchor(url.fragment());
    });
    browser_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(browser_, &QWidget::customContextMenuRequested, this, &THTMLViewerIECh::contextMenuAt);
    pl->addWidget(browser_);

    auto *drawMenu = new TVantelDrawMenu(this);
    drawMenu->setObjectName(QStringLiteral("VantelDrawMenu1"));
    drawMenu->setProgramLook();
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("IEWebMenu"));
    menu_->setToolTipsVisible(true);
    drukuj_ = menu_->addAction(QStringLiteral("Drukuj"));
    drukuj_->setObjectName(QStringLiteral("Drukuj1"));
    drukuj_->setToolTip(QStringLiteral("Drukuje widoczne dane"));
    drukuj_->setStatusTip(drukuj_->toolTip());
    menu_->addSeparator();
    podglad_ = menu_->addAction(QStringLiteral("Podgląd wydruku"));
    podglad_->setObjectName(QStringLiteral("PodgladWydruku1"));
    podglad_->setToolTip(QStringLiteral("Generuje podgląd wydruku"));
    podglad_->setStatusTip(podglad_->toolTip());
    connect(drukuj_, &QAction::triggered, this, &THTMLViewerIECh::Print);
    connect(podglad_, &QAction::triggered, this, &THTMLViewerIECh::PrintPreview);

    setShow3DBorder(false);
    setShowScrollBars(true);
    setAllowTextSelection(false);
    popupMenu_ = menu_;
}

void THTMLViewerIECh::setShowScrollBars(bool on) {
    const Qt::ScrollBarPolicy p = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    browser_->setVerticalScrollBarPolicy(p);
    browser_->setHorizontalScrollBarPolicy(p);
}

void THTMLViewerIECh::setShow3DBorder(bool on) {
    browser_->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

void THTMLViewerIECh::setAllowTextSelection(bool on) {
    // With selection off, links can still be reached by mouse and keyboard, so jumps within the
    // page keep working.
    browser_->setTextInteractionFlags(on ? Qt::TextBrowserInteraction
                                         : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

// QTextDocument applies the default style sheet to HTML set afterwards, so this must be called
// before ViewHTML; the page already shown does not change.
void THTMLViewerIECh::setCSS(const QString &css) {
    browser_->document()->setDefaultStyleSheet(css);
}

void THTMLViewerIECh::ViewHTML(const QString &HTMLCode) {
    if (HTMLCode.isEmpty())
        return; // the page shown stays
    browser_->setHtml(HTMLCode);
    returnFocus();
}

void THTMLViewerIECh::ViewHTMLFile(const QString &FileName) {
    browser_->setSource(QUrl::fromLocalFile(FileName));
    returnFocus();
}

void THTMLViewerIECh::contextMenuAt(const QPoint &pos) {
    // The position of this signal is relative to the viewport of a scroll area, not to the browser
    // with its frame.
    const QPoint global = browser_->viewport()->mapToGlobal(pos);
    if (!useCustomCtxMenu_) {
        QMenu *standard = browser_->createStandardContextMenu(pos);
        // The caller owns the standard menu, and popup() returns at once, so the menu has to
        // delete itself when it closes.
        standard->setAttribute(Qt::WA_DeleteOnClose);
        standard->popup(global);
    } else if (popupMenu_) {
        popupMenu_->popup(global);
    }
}

void THTMLViewerIECh::Print() {
    // The argument is false for printing and true for a preview; a handler that returns true has
    // done the whole job.
    if (printHandler_ && printHandler_(false))
        return;
    QPrinter printer;
    // The name a printout to a file takes: the page's title, never the
    // widget's inner name.
    const QString title = browser_->documentTitle().trimmed();
    printer.setDocName(title.isEmpty() ? QStringLiteral("Taliron") : title);
    if (TDialogs::current().print(this, &printer))
        browser_->document()->print(&printer);
}

void THTMLViewerIECh::PrintPreview() {
    if (printHandler_ && printHandler_(true))
        return;
    QPrinter printer;
    QTextDocument *doc = browser_->document();
    // The callback keeps a plain pointer to the browser's document, so it must not be called after
    // the viewer is gone.
    TDialogs::current().printPreview(this, &printer, [doc](QPrinter *p) { doc->print(p); });
}

// After a page the owner's first data grid or tree (in the owner's child
// order) takes the focus, so keys keep moving through its rows.
void THTMLViewerIECh::returnFocus() {
    if (!browser_->isVisible() || !browser_->isEnabled())
        return;
    // The browser takes the focus first, so it stays there when the owner has no suitable list.
    browser_->setFocus();
    if (!owner_)
        return;
    const auto views = owner_->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *v : views) {
        // findChildren also returns nested views such as the headers of the tables and other list
        // views; only tables and trees count.
        if (!qobject_cast<QTableView *>(v) && !qobject_cast<QTreeView *>(v))
            continue;
        // Views that cannot take the keyboard now, for instance on a hidden tab, are passed over
        // in favour of the next one.
        if (v->isVisible() && v->isEnabled() && v->focusPolicy() != Qt::NoFocus) {
            v->setFocus();
            return;
        }
    }
}
