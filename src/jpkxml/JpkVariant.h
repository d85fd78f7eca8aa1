#pragma once

#include <QString>

// The JPK_VAT variant table: WariantFormularza -> the default namespace and,
// for 1 and 2, the namespace of the common type definitions (prefix etd).
struct TJpkVariant {
    int wariant = 0;
    QString ns;
    QString etdNs; // empty for variant 3

    // Null (wariant 0) for a variant the table does not know.
    static TJpkVariant find(int wariant) {
        const QString etd =
            QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/");
        switch (wariant) {
        case 1:
            return {1, QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/03/09/03094/"), etd};
        case 2:
            return {2, QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/10/26/10261/"), etd};
        case 3:
            return {3, QStringLiteral("http://jpk.mf.gov.pl/wzor/2017/11/13/1113/"), QString()};
        default:
            return {};
        }
    }
    bool isNull() const { return wariant == 0; }
};
