/*
 * Puts the program's message, question, file and print windows behind one replaceable object.
 * GetMessage() and GetDecision() ask current() for it and reach the installed TDialogs, or a
 * default one when none is installed. Windows take their parent from defaultOwner(), and the
 * dialogs built here run through exec(). A TDialogsScope swaps the installed object for its own
 * lifetime, so nested scopes must end in reverse order.
 */
#include "uikit/Dialogs.h"

#include "uikit/Komunikat.h"
#include "uikit/NormalCursor.h"
#include "uikit/Potwierdzenie.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

TDialogs *TDialogs::installed_ = nullptr;

TDialogs::~TDialogs() = default;

TDialogs &TDialogs::current() {
    static TDialogs defaults;
    // The installed object is not owned here, so it must live as long as it is installed.
    return installed_ ? *installed_ : defaults;
}

namespace {
// Forgets the window when it goes.
QPointer<QWidget> &mainWindow() {
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void TDialogs::setMainWindow(QWidget *window) {
    mainWindow() = window;
}

// A given owner is widened to its top-level window. Without one the main window serves, which is
// null before setMainWindow() or once that window is destroyed.
QWidget *TDialogs::defaultOwner(QWidget *owner) {
    if (owner)
        return owner->window();
    return mainWindow();
}

void TDialogs::message(QWidget *owner, const QString &text) {
    TKomunikat dlg(defaultOwner(owner));
    dlg.showMessages(text);
    exec(&dlg);
}

bool TDialogs::decision(QWidget *owner, const QString &text) {
    TPotwierdzenie dlg(defaultOwner(owner));
    dlg.showMessages(text);
    // Any result other than Accepted counts as a no.
    return exec(&dlg) == QDialog::Accepted;
}

QString TDialogs::openFile(QWidget *owner, const QString &caption, const QString &dir,
                           const QString &filter) {
    // Qt's static file functions run the window themselves, bypassing exec() and its cursor
    // change; a cancelled choice comes back empty.
    return QFileDialog::getOpenFileName(defaultOwner(owner), caption, dir, filter);
}

QStringList TDialogs::openFiles(QWidget *owner, const QString &caption, const QString &dir,
                                const QString &filter) {
    return QFileDialog::getOpenFileNames(defaultOwner(owner), caption, dir, filter);
}

QString TDialogs::chooseFolder(QWidget *owner, const QString &caption, const QString &dir) {
    return QFileDialog::getExistingDirectory(defaultOwner(owner), caption, dir);
}

QString TDialogs::saveFile(QWidget *owner, const QString &caption, const QString &dir,
                           const QString &filter) {
    return QFileDialog::getSaveFileName(defaultOwner(owner), caption, dir, filter);
}

bool TDialogs::print(QWidget *owner, QPrinter *printer) {
    QPrintDialog dlg(printer, defaultOwner(owner));
    return exec(&dlg) == QDialog::Accepted;
}

bool TDialogs::printRange(QWidget *owner, QPrinter *printer, int minPage, int maxPage) {
    QPrintDialog dlg(printer, defaultOwner(owner));
    // A maxPage of 0 or less switches the range choice off and leaves the printer's range alone; 1
    // and 12 limit the choice to pages 1 to 12 and preset it.
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, maxPage > 0);
    if (maxPage > 0) {
        dlg.setMinMax(minPage, maxPage);
        printer->setFromTo(minPage, maxPage);
    }
    return exec(&dlg) == QDialog::Accepted;
}

bool TDialogs::openDocument(QWidget *, const QString &fileName) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void TDialogs::printPreview(QWidget *owner, QPrinter *printer, const std::function<void(QPrinter *)> &paint) {
    QPrintPreviewDialog dlg(printer, defaultOwner(owner));
    // The preview may ask for painting repeatedly, but only while exec() runs, so capturing paint
    // by reference holds.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&paint](QPrinter *p) { paint(p); });
    exec(&dlg);
}

int TDialogs::exec(QDialog *dialog) {
    // A window shown in the middle of work (a question of a merge or a
    // send) is answered with the normal cursor, not the busy one.
    const TNormalCursor normal;
    return dialog->exec();
}

TDialogsScope::TDialogsScope(TDialogs *dialogs) : previous_(TDialogs::installed_) {
    TDialogs::installed_ = dialogs;
}

TDialogsScope::~TDialogsScope() {
    // A null previous_ brings the default object back.
    TDialogs::installed_ = previous_;
}

void GetMessage(const QString &text, QWidget *owner) {
    TDialogs::current().message(owner, text);
}

bool GetDecision(const QString &text, QWidget *owner) {
    return TDialogs::current().decision(owner, text);
}
