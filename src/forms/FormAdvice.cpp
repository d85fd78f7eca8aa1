/*
 * Sets the figures one file states against figures worked out from its rows and returns the
 * differences as Polish warning texts; the file's data is only read. Control totals are evaluated
 * through TFormula, declaration positions through TDeclarationRebuild. Warnings come in the order
 * of the checks: sale control, purchase control, declaration, KSeF numbers, marked rows.
 */
#include "forms/FormAdvice.h"

#include "forms/DeclarationRebuild.h"
#include "forms/Formula.h"

namespace {
const QString kWarn = QStringLiteral("Uwaga: ");

// K_16 gives the sum stored under 16. A name without the K_ prefix, or a field that has no sum,
// counts as zero, so a formula may name fields the rows never filled.
TMoney sumOf(const std::map<int, TMoney> &sums, const QString &name) {
    if (!name.startsWith(QLatin1String("K_")))
        return TMoney();
    const auto it = sums.find(name.mid(2).toInt());
    return it == sums.end() ? TMoney() : it->second;
}

// Text that does not parse as an amount comes back unchanged, so the warning still shows what the
// file states.
QString amountText(const QString &stated) {
    const auto m = TMoney::parse(stated.trimmed().toStdString());
    return m ? TDeclarationRebuild::displayAmount(*m, 2) : stated;
}
} // namespace

TMoney TFormAdvice::controlTotal(const TFormDescription &form, const TRegisterTotals &rows, bool sale) {
    const TFormDescription::Control &c = sale ? form.sale : form.purchase;
    std::map<int, TMoney> sums = sale ? rows.sale : rows.purchase;
    // Sums of the skipped sale rows are kept apart and added back when the form's formula counts
    // them. With K_16 at 100 and 20 skipped, the formula sees 120, or 100 when skipsMarked is set.
    // The map is a copy so that rows stays untouched.
    if (sale && !c.skipsMarked)
        for (const auto &[n, v] : rows.saleSkipped)
            sums[n] += v;
    return TFormula::parse(c.formula).evaluate([&](const QString &name) { return sumOf(sums, name); });
}

QStringList TFormAdvice::lines(const TFormDescription &form, const TRegisterTotals &file) {
    QStringList out;
    if (!form.advice)
        return out;

    // Control totals against the rows.
    for (const bool sale : {true, false}) {
        const TFormDescription::Control &c = sale ? form.sale : form.purchase;
        if (!(sale ? file.hasSaleControl : file.hasPurchaseControl))
            continue;
        const QString count = QString::number(sale ? file.saleRows : file.purchaseRows);
        const QString countStated = (sale ? file.saleCountStated : file.purchaseCountStated).trimmed();
        // Compared as text, so a stated "03" against 3 rows is reported.
        if (countStated != count)
            out << kWarn + QStringLiteral("%1/%2: plik %3, ewidencja %4")
                               .arg(c.element, c.count, countStated, count);
        const TMoney total = controlTotal(form, file, sale);
        const QString totalStated = sale ? file.saleTotalStated : file.purchaseTotalStated;
        const auto stated = TMoney::parse(totalStated.trimmed().toStdString());
        // A total that cannot be parsed counts as a difference.
        if (!stated || *stated != total)
            out << kWarn + QStringLiteral("%1/%2: plik %3, ewidencja %4")
                               .arg(c.element, c.total, amountText(totalStated),
                                    TDeclarationRebuild::displayAmount(total, 2));
    }

    // The declaration against the file's own registers.
    if (form.hasDeclaration && file.hasDeclaration) {
        // The file is the only input, so its declaration is held against positions rebuilt from
        // its own rows, and index 0 below means this file.
        TDeclarationRebuild::Input self;
        self.name = QStringLiteral("plik");
        self.hasDeclaration = true;
        self.values = file.declaration;
        TDeclarationRebuild own(form, file, {self});
        own.setFromInput(0);
        own.rebuild();
        for (const TDeclarationRebuild::Entry &e : own.entries()) {
            // User positions do not come from the registers, so the rows cannot contradict them.
            if (e.position.rule == TFormDescription::Rule::User || e.differs.isEmpty())
                continue;
            const auto stated = TMoney::parse(e.differs.first().value.toStdString());
            out << kWarn + QStringLiteral("%1: deklaracja %2, ewidencja %3")
                               .arg(e.position.name,
                                    stated ? TDeclarationRebuild::displayAmount(*stated, 0)
                                           : (e.differs.first().value.isEmpty() ? QStringLiteral("brak")
                                                                                : e.differs.first().value),
                                    TDeclarationRebuild::displayAmount(e.amount, 0));
        }
    }

    out << file.ksefIssues;
    // The count can exceed the listed issues: 57 counted with 20 listed adds one line giving 57.
    if (file.ksefIssueCount > file.ksefIssues.size())
        out << kWarn + QStringLiteral("... (łącznie wierszy z numerem KSeF innego wystawcy: %1)")
                           .arg(file.ksefIssueCount);

    for (const QString &mark : form.attentionMarks) {
        const long long s = file.saleAttention.value(mark), p = file.purchaseAttention.value(mark);
        if (s + p == 0)
            continue;
        out << kWarn + QStringLiteral("wiersze oznaczone %1: sprzedaż %2, zakup %3 (mogą wymagać korekty, "
                                      "gdy numer KSeF będzie znany)")
                           .arg(mark)
                           .arg(s)
                           .arg(p);
    }
    return out;
}
