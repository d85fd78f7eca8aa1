/*
 * Joins the descriptions of both families into one list and looks forms up in it by linear search.
 * The first match wins, so the order of the list, JPK_VAT before JPK_V7, matters where two
 * descriptions could match.
 */
#include "forms/FormRegistry.h"

#include "forms/JpkV7Family.h"
#include "forms/JpkVatFamily.h"

const QList<TFormDescription> &TFormRegistry::forms() {
    // Built once, on the first call, and constant afterwards; the pointers the lookups return
    // point into this list and stay valid because it never changes.
    static const QList<TFormDescription> all = [] {
        QList<TFormDescription> f = TJpkVatFamily::forms();
        f += TJpkV7Family::forms();
        return f;
    }();
    return all;
}

const TFormDescription *TFormRegistry::byNamespace(const QString &ns) {
    for (const TFormDescription &f : forms())
        if (f.ns == ns)
            return &f;
    return nullptr;
}

const TFormDescription *TFormRegistry::byKey(const QString &key) {
    for (const TFormDescription &f : forms())
        if (f.key == key)
            return &f;
    return nullptr;
}

const TFormDescription *TFormRegistry::byHeader(const QString &kodSystemowy, const QString &wariant) {
    const QString code = kodSystemowy.trimmed();
    // The schema reads WariantFormularza as a number: "03" is 3.
    bool number = false;
    const int n = wariant.trimmed().toInt(&number);
    const QString w = number ? QString::number(n) : wariant.trimmed();
    for (const TFormDescription &f : forms())
        if (f.kodSystemowy == code && f.wariant == w)
            return &f;
    // Reached when no form has both values. The code is ignored here and the variant alone picks
    // among the forms of the JpkVat layout.
    for (const TFormDescription &f : forms())
        if (f.layout == TFormDescription::Layout::JpkVat && f.wariant == w)
            return &f;
    return nullptr;
}

const TFormDescription *TFormRegistry::find(const QString &family, const QString &wariant) {
    for (const TFormDescription &f : forms())
        if (f.family == family && f.wariant == wariant)
            return &f;
    return nullptr;
}
