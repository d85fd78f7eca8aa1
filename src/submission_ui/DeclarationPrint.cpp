/*
 * Reads a stored declaration, builds its report and opens it in a modal preview or print options
 * window. The report is complete before a window is created, so a failed read or build opens none.
 * Both entry points share open() and differ in how they treat a TError.
 */
#include "submission_ui/DeclarationPrint.h"

#include "common/Error.h"
#include "documents/StoredDeclaration.h"
#include "printing/DeclarationReport.h"
#include "printing_ui/frmDeklaracjaNowaDruk.h"
#include "printing_ui/frmDrukPodglad.h"
#include "uikit/Dialogs.h"

namespace {
void open(const TReport &report, TDeclarationPrint::Window window, QWidget *owner) {
    if (window == TDeclarationPrint::Window::Preview) {
        TfrmDrukPodglad podglad(owner);
        podglad.setReport(report);
        TDialogs::current().exec(&podglad);
        return;
    }
    TfrmDeklaracjaNowaDruk druk(owner);
    druk.DodajRaport(report);
    TDialogs::current().exec(&druk);
}
} // namespace

void TDeclarationPrint::show(const QSqlDatabase &db, int idDoc, Window window, QWidget *owner) {
    try {
        open(TDeclarationReport::build(TStoredDeclaration(db).read(idDoc)), window, owner);
    } catch (const TError &e) {
        GetMessage(QString::fromUtf8(e.what()), owner);
    }
}

bool TDeclarationPrint::showIfAny(const QSqlDatabase &db, int idDoc, Window window, QWidget *owner) {
    try {
        open(TDeclarationReport::build(TStoredDeclaration(db).read(idDoc)), window, owner);
    } catch (const TError &e) {
        // A refusal returns false silently, so the caller can print something else. Other errors
        // show their message and still return true, as the user has been told.
        if (e.refused())
            return false;
        GetMessage(QString::fromUtf8(e.what()), owner);
    }
    return true;
}
