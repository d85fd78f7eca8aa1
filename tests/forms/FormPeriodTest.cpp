// Which form fits which period, and the warning for a file whose form does
// not fit its own.
#include "forms/FormPeriod.h"
#include "forms/FormRegistry.h"

#include <gtest/gtest.h>

// The rows stand on both sides of a change of form. JPK_V7M gives variant 2 for January 2026 and
// variant 3 for February; JPK_VAT ends with September 2020 and JPK_V7M begins in October. Shifting
// a limit by one month breaks a row.
TEST(FormPeriod, EachPeriodHasItsForm) {
    const struct {
        const char *family;
        int year, month;
        const char *form; // empty: none of the family fits
    } rows[] = {
        {"JPK_V7M", 2026, 2, "JPK_V7M(3)"},
        {"JPK_V7K", 2026, 12, "JPK_V7K(3)"},
        {"JPK_V7M", 2026, 1, "JPK_V7M(2)"},
        {"JPK_V7K", 2022, 1, "JPK_V7K(2)"},
        {"JPK_V7M", 2021, 12, "JPK_V7M(1)"},
        {"JPK_V7K", 2020, 10, "JPK_V7K(1)"},
        {"JPK_V7M", 2020, 9, ""},
        {"JPK_VAT", 2020, 9, "JPK_VAT(3)"},
        {"JPK_VAT", 2018, 1, "JPK_VAT(3)"},
        {"JPK_VAT", 2017, 12, "JPK_VAT(2)"},
        {"JPK_VAT", 2016, 7, "JPK_VAT(1)"},
        {"JPK_VAT", 2020, 10, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.family) + " " + std::to_string(r.year) + "-" + std::to_string(r.month));
        const TFormDescription *f = TFormPeriod::fitting(QLatin1String(r.family), r.year, r.month);
        // A null result is turned into an empty key, so it matches the rows with no form.
        EXPECT_EQ(f ? f->key : QString(), QLatin1String(r.form));
    }
    // No family is passed here, so the text joins both JPK_V7 forms of the month; May 2019 has a
    // single one.
    EXPECT_EQ(TFormPeriod::fittingText(2026, 1), QStringLiteral("JPK_V7M (2) lub JPK_V7K (2)"));
    EXPECT_EQ(TFormPeriod::fittingText(2019, 5), QStringLiteral("JPK_VAT (3)"));
}

// The period comes either as year and month or, for JPK_VAT, as a date. An empty result means that
// there is nothing to warn of, which is also the answer when no period is given.
TEST(FormPeriod, AFormOutsideItsPeriodsIsWarnedOf) {
    const TFormDescription &m3 = *TFormRegistry::byKey(QStringLiteral("JPK_V7M(3)"));
    const TFormDescription &vat3 = *TFormRegistry::byKey(QStringLiteral("JPK_VAT(3)"));
    EXPECT_EQ(TFormPeriod::warning(m3, QStringLiteral("2026"), QStringLiteral("2"), QString()), QString());
    EXPECT_EQ(TFormPeriod::warning(m3, QStringLiteral("2026"), QStringLiteral("1"), QString()),
              QStringLiteral("Uwaga: za okres 01/2026 składa się JPK_V7M (2) lub JPK_V7K (2); plik jest w "
                             "formularzu JPK_V7M (3), który obowiązuje za okresy od 02.2026."));
    EXPECT_EQ(TFormPeriod::warning(vat3, QString(), QString(), QStringLiteral("2020-09-01")), QString());
    // One day after the silent case's month ends the warning names both successors.
    EXPECT_TRUE(TFormPeriod::warning(vat3, QString(), QString(), QStringLiteral("2020-10-01"))
                    .contains(QStringLiteral("składa się JPK_V7M (1) lub JPK_V7K (1)")));
    // No period read: nothing to say.
    EXPECT_EQ(TFormPeriod::warning(vat3, QString(), QString(), QString()), QString());
}
