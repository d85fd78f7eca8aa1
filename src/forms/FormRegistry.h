#pragma once

#include "forms/FormDescription.h"

#include <QList>
#include <QString>

// The forms the program knows, one description each (TJpkVatFamily,
// TJpkV7Family). Every layer finds a file's form here: by the namespace of
// its root, by its header, or by key.
class TFormRegistry {
public:
    static const QList<TFormDescription> &forms();

    // Null when no form has that namespace.
    static const TFormDescription *byNamespace(const QString &ns);
    static const TFormDescription *byKey(const QString &key);
    // The form a header names: kodSystemowy together with WariantFormularza
    // when a form has both; else the JPK_VAT form of that WariantFormularza
    // (files of the first variants are told apart by it alone).
    static const TFormDescription *byHeader(const QString &kodSystemowy, const QString &wariant);
    // The form of a family and WariantFormularza (a stored document knows these).
    static const TFormDescription *find(const QString &family, const QString &wariant);
};
