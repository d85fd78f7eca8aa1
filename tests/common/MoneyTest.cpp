/*
 * Pins down how TMoney reads, prints, adds and converts amounts. Text goes in through parse(),
 * which gives no value for what it refuses, and comes out through format() with a chosen number of
 * decimals. The cases gather around the limits: rounding, six decimals, 19 digits, 64 bits and
 * overflow.
 */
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
        // Past the 64-bit millionths the type once had: exact all the same.
        {"9223372036859", 2, "9223372036859.00"},
        {"9999999999999999.99", 2, "9999999999999999.99"},
        {"-9999999999999999.99", 2, "-9999999999999999.99"},
        {"999999999999999999", 0, "999999999999999999"},
        // Both sides of the 19 characters read without a check per digit.
        {"9999999999999999999", 0, "9999999999999999999"},
        {"99999999999999999999", 0, "99999999999999999999"},
        {"0000000000000000012.5", 1, "12.5"},
        {"123456789012.123456", 6, "123456789012.123456"},
    };
    for (const Case &c : cases) {
        auto m = TMoney::parse(c.text);
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->format(c.decimals), c.expected) << c.text;
    }
}

// A seventh decimal is refused even when it is zero, and the last text puts its stray letter right
// after 19 digits.
TEST(Money, RejectsWhatIsNotAnAmount) {
    for (const char *bad : {"", " ", "-", ".", "1,50", "1.2.3", "1e5", "abc", "1.1234567", "12 3", "--1",
                            "1000000000000000000000000000000000000000", "1.0000000",
                            "00000000000000000001.0000000", "1234567890123456789x"})
        EXPECT_FALSE(TMoney::parse(bad).has_value()) << bad;
}

// A binary floating point sum would drift here, since 0.01 has no exact binary form.
TEST(Money, SumsOfManySmallAmountsStayExact) {
    TMoney sum;
    const TMoney cent = *TMoney::parse("0.01");
    for (int i = 0; i < 100000; ++i)
        sum += cent;
    EXPECT_EQ(sum.format(2), "1000.00");
    EXPECT_EQ((sum - *TMoney::parse("1000")).isZero(), true);
}

TEST(Money, ArithmeticIsCheckedAndUnitsAndDigitsAreExact) {
    const TMoney max = *TMoney::parse("9999999999999999.99");
    TMoney sum;
    for (int i = 0; i < 100000; ++i)
        sum += max;
    EXPECT_EQ(sum.format(2), "999999999999999999000.00");
    EXPECT_EQ(sum.totalDigits(), 21);

    // Doubling this gives 2 to the power 127, one more than a signed 128-bit integer holds. +=
    // throws, while add() reports the refusal by returning false.
    TMoney huge = TMoney::fromScaled(TMoney::Scaled(1) << 126);
    EXPECT_THROW(huge += huge, std::overflow_error);
    EXPECT_FALSE(huge.add(huge));
    EXPECT_EQ(huge, TMoney::fromScaled(TMoney::Scaled(1) << 126)); // unchanged after a refused add

    EXPECT_EQ(max.toUnits(2), 999999999999999999LL);
    EXPECT_FALSE(TMoney::parse("1.005")->toUnits(2).has_value());                // more decimals
    // In hundredths this is 9223372036854775808, one above the largest signed 64-bit value.
    EXPECT_FALSE(TMoney::parse("92233720368547758.08")->toUnits(2).has_value()); // past 64 bits
    EXPECT_EQ(TMoney::fromUnits(-12345, 2).format(2), "-123.45");

    // As XML Schema counts them: trailing zeros of the fraction do not count.
    const std::pair<const char *, int> digits[] = {
        {"0", 1}, {"0.05", 2}, {"1.10", 2}, {"-12.5", 3}, {"100", 3}};
    for (const auto &[text, n] : digits)
        EXPECT_EQ(TMoney::parse(text)->totalDigits(), n) << text;
}
