#pragma once

#include "forms/FormDescription.h"

#include <QList>

// JPK_V7M and JPK_V7K (1), (2) and (3): the registers with the declaration
// VAT-7 or VAT-7K, from 10.2020.
class TJpkV7Family {
public:
    static QList<TFormDescription> forms();
};
