#pragma once

#include "forms/FormDescription.h"
#include "forms/RegisterTotals.h"

#include <QStringList>

// What an accountant is glad to hear about one file beyond its schema,
// as warnings that block nothing: control totals against the rows, the
// declaration's summed and computed positions against the file's own
// registers, KSeF numbers of another issuer, rows marked for attention.
class TFormAdvice {
public:
    // Empty for a form whose description asks for no advice.
    static QStringList lines(const TFormDescription &form, const TRegisterTotals &file);

    // The control total of a section as the rows give it.
    static TMoney controlTotal(const TFormDescription &form, const TRegisterTotals &rows, bool sale);
};
