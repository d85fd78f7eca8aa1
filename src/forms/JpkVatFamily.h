#pragma once

#include "forms/FormDescription.h"

#include <QList>

// JPK_VAT (1), (2) and (3): the registers without a declaration, periods
// before 10.2020 (variant 3 from 01.2018).
class TJpkVatFamily {
public:
    static QList<TFormDescription> forms();
};
