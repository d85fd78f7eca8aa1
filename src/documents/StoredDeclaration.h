#pragma once

#include "forms/DeclarationSheet.h"

#include <QSqlDatabase>

// The declaration of a stored JPK_V7 document as its form lays it out: the
// positions as the database keeps them (JPK_V7_DEKLARACJE), the header and
// the subject the document was stored with, the tax office's name, and the
// register rows marked for attention. What the print of the declaration
// reads.
class TStoredDeclaration {
public:
    explicit TStoredDeclaration(const QSqlDatabase &db);

    // Throws TError: a refusal when the document is not stored, is no
    // JPK_V7 document or carries no declaration; a failure when the
    // database cannot be read.
    TDeclarationSheet read(int idDoc) const;

private:
    QSqlDatabase db_;
};
