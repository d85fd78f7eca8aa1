#pragma once

#include "common/Money.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A formula of a form description, as the schema documentation writes it:
// names of fields (P_38, K_20), whole or decimal numbers, + and -,
// comparisons (> >= < <= ==, giving 1 or 0), "a ? b : c" and parentheses.
//   P_38 - P_48 > 0 ? P_38 - P_48 - P_49 - P_50 : 0
// Amounts are exact (TMoney); a name nobody gives reads as 0.
class TFormula {
public:
    using Lookup = std::function<TMoney(const QString &name)>;

    TFormula();
    ~TFormula();
    TFormula(const TFormula &other);
    TFormula &operator=(const TFormula &other);

    // An empty formula (isValid() false) with error set when text is not one.
    static TFormula parse(const QString &text, QString *error = nullptr);

    bool isValid() const { return root_ >= 0; }
    const QString &text() const { return text_; }
    // The field names it reads, in order of first use.
    const QStringList &names() const { return names_; }
    // Throws std::overflow_error when a result leaves TMoney's range.
    TMoney evaluate(const Lookup &lookup) const;

private:
    struct Node;
    class Parser;
    TMoney eval(int node, const Lookup &lookup) const;

    QString text_;
    QStringList names_;
    std::vector<Node> nodes_;
    int root_ = -1;
};
