/*
 * Parses short formula texts, evaluates them with a lookup that supplies the value of a name, and
 * checks that malformed texts are refused with a message.
 */
#include "forms/Formula.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {
TMoney m(const char *text) {
    return *TMoney::parse(text);
}
} // namespace

// The formulas of the descriptions, as the schema documentation writes them.
TEST(Formula, EvaluatesTheDocumentationsFormulas) {
    const QMap<QString, TMoney> v = {
        {QStringLiteral("P_38"), m("1000")}, {QStringLiteral("P_48"), m("400")},
        {QStringLiteral("P_49"), m("100")},  {QStringLiteral("P_50"), m("0")},
        {QStringLiteral("K_16"), m("0.05")}, {QStringLiteral("K_35"), m("0.10")}};
    // QMap::value() gives a default amount for a name it lacks, which is how P_51 comes to read as
    // zero. In the third case P_48 - P_38 is then -600, so the inner condition fails and the
    // result is 2. A comparison used as a value gives 1 or 0.
    const auto lookup = [&](const QString &n) { return v.value(n); };
    const struct {
        const char *text;
        const char *value;
    } cases[] = {
        {"P_38 - P_48 > 0 ? P_38 - P_48 - P_49 - P_50 : 0", "500"},
        {"P_48 - P_38 > 0 ? P_48 - P_38 : 0", "0"},
        {"P_51 > 0 ? 0 : (P_48 - P_38 >= 0 ? 1 : 2)", "2"}, // an unknown name reads 0
        {"K_16 - K_35", "-0.05"},
        {"-P_49 + 2.5", "-97.5"},
        {"P_38 == 1000 ? P_49 : 7", "100"},
        {"P_48 <= 400", "1"},
        {"P_48 < 400", "0"},
        {"1 ? 2 : 3 ? 4 : 5", "2"}, // "?:" groups to the right
        {"0 ? 2 : 0 ? 4 : 5", "5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const TFormula f = TFormula::parse(QString::fromLatin1(c.text), &error);
        ASSERT_TRUE(f.isValid()) << error.toStdString();
        EXPECT_EQ(f.evaluate(lookup), m(c.value));
    }
    // A name is listed once, in order of first appearance, even if it cancels out.
    EXPECT_EQ(TFormula::parse(QStringLiteral("P_10 + P_11 - P_10")).names(),
              (QStringList{QStringLiteral("P_10"), QStringLiteral("P_11")}));
}

// Covers an empty text, a missing operand, an open bracket, a condition without its second branch,
// a foreign character, a malformed number and two names without an operator.
TEST(Formula, RefusesWhatIsNoFormula) {
    for (const char *text : {"", "P_10 +", "(P_10", "P_10 ? 1", "P_10 $ 2", "1..2", "P_10 P_11"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(TFormula::parse(QString::fromLatin1(text), &error).isValid());
        EXPECT_FALSE(error.isEmpty());
    }
}
