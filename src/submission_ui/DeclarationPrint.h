#pragma once

#include <QSqlDatabase>

class QWidget;

// The printed declaration VAT-7 / VAT-7K of a stored JPK_V7 document from
// the send view: the print options window (paper, margins, print, preview
// and its PDF) or the preview at once, both with the declaration on A4
// pages as the form lays it out.
class TDeclarationPrint {
public:
    enum class Window { Options, Preview };

    // Shows the document's declaration in the window; why not (no such
    // document, not a JPK_V7 one, registers only, the database) in a message.
    static void show(const QSqlDatabase &db, int idDoc, Window window, QWidget *owner);
    // The same for a document that has a declaration to print; false, with
    // nothing shown, for one that has none (a JPK_VAT summary, registers
    // only): the caller prints its page.
    static bool showIfAny(const QSqlDatabase &db, int idDoc, Window window, QWidget *owner);
};
