// Numbers read from and written into texts.
#include <gtest/gtest.h>

#include "services/settings/Numbers.h"

namespace {

// Checks the conversions between numbers and text that the settings use. Val reads a number from
// the start of a text and Str writes one back in its shortest form. SecondsFromText goes further:
// it rounds, keeps the result within 16 bits and gives the caller's fallback when there is no
// number, while SaturatingAdd keeps sums within the same limits. The reading tests run from
// tables, so a new case is one more row.
struct ValCase {
    const char* text;
    double value;
};
class LeadingNumber : public ::testing::TestWithParam<ValCase> {};

TEST_P(LeadingNumber, IsTakenFromTheStartOfTheText) {
    EXPECT_DOUBLE_EQ(settings::Val(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// Blanks before the number are skipped, but one between sign and digit ends it, so "- 5" gives 0.
// Text without a number also gives 0, which Val's caller cannot tell from a written "0".
INSTANTIATE_TEST_SUITE_P(Cases, LeadingNumber,
                         ::testing::Values(ValCase{"29  seconds to enter a password.", 29},
                                           ValCase{"  -1  seconds to system lock.", -1}, ValCase{"Idle...", 0},
                                           ValCase{"", 0}, ValCase{"3.5x", 3.5}, ValCase{"+7", 7}, ValCase{"1e3", 1000},
                                           ValCase{"12abc", 12}, ValCase{"- 5", 0}, ValCase{".5", 0.5},
                                           ValCase{"Launching 'About' Screen...", 0}));

TEST(ShortestForm, WritesWholeNumbersWithoutPointOrBlank) {
    EXPECT_EQ(settings::Str(8), QStringLiteral("8"));
    EXPECT_EQ(settings::Str(-1), QStringLiteral("-1"));
    EXPECT_EQ(settings::Str(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(settings::Str(0), QStringLiteral("0"));
    // Negative zero compares equal to zero but carries a sign, which must not reach the text.
    EXPECT_EQ(settings::Str(-0.0), QStringLiteral("0"));
    EXPECT_EQ(settings::Str(40000), QStringLiteral("40000"));
    EXPECT_EQ(settings::Str(100000), QStringLiteral("100000"));
    // Large whole numbers are written out in full, not with an exponent such as -2.5e+06.
    EXPECT_EQ(settings::Str(-2500000), QStringLiteral("-2500000"));
}

struct SecondsCase {
    const char* text;
    int seconds;
};
class Seconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(Seconds, AreRoundedHeldInSixteenBitsOrTheFallback) {
    EXPECT_EQ(settings::SecondsFromText(QString::fromUtf8(GetParam().text), 30), GetParam().seconds);
}

// The fallback of 30 is for texts without a number: "abc" gives 30 but "0" stays 0. Halves go to
// the even neighbour, 2.5 to 2 and 3.5 to 4, and 40000 is held at 32767.
INSTANTIATE_TEST_SUITE_P(Cases, Seconds,
                         ::testing::Values(SecondsCase{"30", 30}, SecondsCase{"", 30}, SecondsCase{"abc", 30},
                                           SecondsCase{"0", 0}, SecondsCase{"-4", -4}, SecondsCase{"2.5", 2},
                                           SecondsCase{"3.5", 4}, SecondsCase{" 12 sec", 12},
                                           SecondsCase{"40000", 32767}, SecondsCase{"-40000", -32768}));

TEST(Seconds, AddingFiveStopsAtTheSixteenBitLimit) {
    EXPECT_EQ(settings::SaturatingAdd(30, 5), 35);
    // 32765 + 5 is 32770, which would wrap to a negative number in 16 bits; the sum stops at
    // 32767.
    EXPECT_EQ(settings::SaturatingAdd(32765, 5), 32767);
    EXPECT_EQ(settings::SaturatingAdd(-32768, -5), -32768);
}

}  // namespace
