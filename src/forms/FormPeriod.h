#pragma once

#include "forms/FormDescription.h"

#include <QString>
#include <QStringList>

// Which form fits which period, read from the periods of the registry's
// descriptions ("10.2020–12.2021", "od 02.2026"): JPK_V7M and JPK_V7K (3)
// from 02.2026, (2) from 01.2022, (1) from 10.2020, JPK_VAT before. A
// correction is filed in the form of the period it corrects.
class TFormPeriod {
public:
    // A period as a number: year * 100 + month (202602).
    static int period(int year, int month) { return year * 100 + month; }
    // The first and last period of a form; 0 where open.
    static int firstOf(const TFormDescription &form);
    static int lastOf(const TFormDescription &form);
    static bool fits(const TFormDescription &form, int year, int month);

    // The form of the family (JPK_V7M, JPK_V7K, JPK_VAT) for the period;
    // null when none of the family fits it.
    static const TFormDescription *fitting(const QString &family, int year, int month);
    // The forms that fit the period, for the user ("JPK_V7M (2) lub
    // JPK_V7K (2)", "JPK_VAT (3)").
    static QString fittingText(int year, int month);

    // A warning when the form does not fit the period; empty when it does
    // (or the period is not known).
    static QString warning(const TFormDescription &form, int year, int month);
    // The same for a period read from a file's header: Rok and Miesiac, or
    // DataOd ("2018-03-01").
    static QString warning(const TFormDescription &form, const QString &rok, const QString &miesiac,
                           const QString &dataOd);

    // One line per family and variant, for the help and the command line.
    static QStringList overview();
};
