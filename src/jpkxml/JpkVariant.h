#pragma once

#include "forms/FormRegistry.h"

#include <QString>

// A JPK_VAT variant as stored documents know it: WariantFormularza -> the
// default namespace and, for 1 and 2, the namespace of the common type
// definitions (prefix etd). The forms' descriptions say which.
struct TJpkVariant {
    int wariant = 0;
    QString ns;
    QString etdNs; // empty for variant 3

    // Null (wariant 0) for a variant the registry does not know.
    static TJpkVariant find(int wariant) {
        const TFormDescription *f = TFormRegistry::find(QStringLiteral("JPK_VAT"), QString::number(wariant));
        if (!f)
            return {};
        return {wariant, f->ns, f->etdNs};
    }
    bool isNull() const { return wariant == 0; }
};
