#include "common/Money.h"

#include <gtest/gtest.h>

TEST(Money, ParsesAndFormatsExactly) {
    struct Case {
        const char *text;
        int decimals;
        const char *expected;
    } cases[] = {
        {"0.1", 2, "0.10"},
        {"123.45", 2, "123.45"},
        {"-0.005", 2, "-0.01"},
        {"0.004", 2, "0.00"},
        {"-0.004", 2, "0.00"},
        {"+7", 2, "7.00"},
        {" 12.5 ", 1, "12.5"},
        {"1.", 0, "1"},
        {".5", 2, "0.50"},
        {"0.125", 2, "0.13"},
        {"2.675", 2, "2.68"},
        {"1.123456", 6, "1.123456"},
        {"999999999999.99", 2, "999999999999.99"},
    };
    for (const Case &c : cases) {
        auto m = TMoney::parse(c.text);
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->format(c.decimals), c.expected) << c.text;
    }
}

TEST(Money, RejectsWhatIsNotAnAmount) {
    for (const char *bad : {"", " ", "-", ".", "1,50", "1.2.3", "1e5", "abc", "1.1234567", "12 3", "--1"})
        EXPECT_FALSE(TMoney::parse(bad).has_value()) << bad;
}

TEST(Money, SumsOfManySmallAmountsStayExact) {
    TMoney sum;
    const TMoney cent = *TMoney::parse("0.01");
    for (int i = 0; i < 100000; ++i)
        sum += cent;
    EXPECT_EQ(sum.format(2), "1000.00");
    EXPECT_EQ((sum - *TMoney::parse("1000")).isZero(), true);
}
