// The fast %.6g writer of the feature rows must give exactly the text of WriteDouble.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "common/Number.h"
#include "common/FastDouble.h"

namespace {

// The text is bounded by what the writer returns, so the comparison does not rely on a terminating
// zero in the buffer.
std::string Fast(double d)
{
    char acText[kMaxNumberChars];
    return std::string(acText, WriteDoubleFast(acText, d));
}

// Gives the expected side of the comparison, built in the same way as Fast so that a difference
// can only come from the two writers.
std::string Reference(double d)
{
    char acText[kMaxNumberChars];
    return std::string(acText, WriteDouble(acText, d));
}

} // namespace

// Both writers are held to literal texts here, because the random test below compares them only
// with each other and would miss an error they share.
TEST(WriteDoubleFast, HandPickedValuesAsPrintfWritesThem)
{
    struct Case {
        double d;
        const char* pText;
    };
    // The notation depends on the exponent after rounding to six digits. 999999.6 rounds to
    // 1000000, whose exponent 6 calls for exponent form, while 999999.4 stays 999999. At the other
    // end 0.000099999996 starts with exponent -5 but rounds up to 0.0001, exponent -4, and so
    // stays in fixed form.
    const Case aCases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-2.0, "-2"},
        {100000.0, "100000"},
        {999999.0, "999999"},
        {1000000.0, "1e+06"},
        {999999.4, "999999"},
        {999999.6, "1e+06"},
        {0.123456789, "0.123457"},
        {0.0001, "0.0001"},
        {0.00012345678, "0.000123457"},
        {0.00001, "1e-05"},
        {0.000099999996, "0.0001"},
        {123.456, "123.456"},
        {1234567.0, "1.23457e+06"},
        {-1.5e-7, "-1.5e-07"},
        {2.5, "2.5"},
        {1e15, "1e+15"},
        {1.2345e16, "1.2345e+16"},
        {3e-16, "3e-16"},
        {1e100, "1e+100"},
        {5e-324, "4.94066e-324"},
        // Exact binary halves at the seventh digit round to even.
        {123456.5, "123456"},
        {123457.5, "123458"},
        {0.5, "0.5"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(Fast(c.d), c.pText) << c.pText;
        EXPECT_EQ(Reference(c.d), c.pText) << c.pText;
    }
}

TEST(WriteDoubleFast, SameTextAsWriteDoubleOnAMillionValues)
{
    // A fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 generator(20240607u);
    // Drawing the exponent evenly, not the value, gives small and large magnitudes equal weight.
    std::uniform_real_distribution<double> exponent(-20.0, 20.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    size_t iMismatches = 0;
    auto Check = [&](double d) {
        const std::string strFast = Fast(d);
        const std::string strReference = Reference(d);
        // The counter rises only when the texts differ, and only the first ten differences are
        // printed. Hexfloat shows the exact bits of the value, which a decimal text could blur.
        if (strFast != strReference && ++iMismatches <= 10) {
            ADD_FAILURE() << "value " << std::hexfloat << d << ": fast " << strFast << ", reference " << strReference;
        }
    };
    for (int i = 0; i < 400000; ++i) {
        // Every magnitude, both signs.
        const double d = std::pow(10.0, exponent(generator)) * (i % 2 == 0 ? 1.0 : -1.0);
        Check(d);
        // Neighbours of d, one unit in the last place apart.
        Check(std::nextafter(d, 0.0));
    }
    // With a unit draw of 0.5 and an exponent draw of 3.2, this gives 550000.5 * 10^-2 = 5500.005,
    // whose seventh digit is the 5 that decides the rounding.
    for (int i = 0; i < 200000; ++i) {
        // Near-halves at the seventh digit: n + 0.5 (+ a hair) times a power of ten.
        const double dHalf = (100000.0 + std::floor(unit(generator) * 900000.0) + 0.5) *
                             std::pow(10.0, std::floor(exponent(generator)) - 5.0);
        // The product is seldom an exact half in binary, so the right text depends on which side
        // of the half the double falls. Its two neighbours test the same decision one step lower
        // and higher.
        Check(dHalf);
        Check(std::nextafter(dHalf, 0.0));
        Check(std::nextafter(dHalf, 1e300));
        // Fractions of small counts, as the composition and mean features are.
        Check(static_cast<double>(i % 97) / static_cast<double>(1 + i % 31));
    }
    // Whole numbers around the switch to exponent form and small counts.
    for (int i = -2000; i <= 2000; ++i) {
        Check(static_cast<double>(i));
        // Runs from 998000 to 1002000, so it passes from 999999 to 1e+06.
        Check(static_cast<double>(1000000 + i));
        // From 100000.5 upwards these are exact ties: 100000.5 goes to 100000 and 100001.5 to
        // 100002. Below 100000 the half is the sixth digit and is kept.
        Check(static_cast<double>(100000 + i) + 0.5);
    }
    // Counts every mismatch, including those past the ten printed.
    EXPECT_EQ(iMismatches, 0u);
}

TEST(RoundAsWritten, TheValueTheWrittenTextReadsBackAs)
{
    // Hand-worked: 4/15 = 0.2666... is written 0.266667; 1/3 as 0.333333; 123456.5 (an exact binary
    // half) as 123456 (even); 1234567 as 1.23457e+06; zero, infinities and NaN stay.
    struct Case {
        double d;
        double dWritten;
    };
    const Case aCases[] = {{4.0 / 15.0, 0.266667},
                           {1.0 / 3.0, 0.333333},
                           {-2.0 / 3.0, -0.666667},
                           {123456.5, 123456.0},
                           {1234567.0, 1.23457e6},
                           {0.000123456789, 0.000123457},
                           {1e-17 / 3.0, 3.33333e-18},
                           {0.0, 0.0},
                           {12.0, 12.0}};
    for (const Case& c : aCases) {
        // The comparison is exact, with no tolerance: the result must be the very double that the
        // decimal literal denotes, not one a unit in the last place away.
        EXPECT_EQ(RoundAsWritten(c.d), c.dWritten) << c.d;
        EXPECT_EQ(RoundAsWrittenFast(c.d), c.dWritten) << c.d;
    }
    EXPECT_EQ(RoundAsWrittenFast(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(RoundAsWrittenFast(std::numeric_limits<double>::quiet_NaN())));
    // -0.0 equals 0.0 in a comparison, so only the sign bit shows whether the sign was kept.
    EXPECT_TRUE(std::signbit(RoundAsWrittenFast(-0.0)));
}

TEST(RoundAsWritten, FastArithmeticAgreesWithWritingAndReadingBack)
{
    // The same kinds of values as the writer's test: every magnitude, near-halves, small fractions.
    std::mt19937_64 generator(77u);
    std::uniform_real_distribution<double> exponent(-24.0, 24.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    size_t iMismatches = 0;
    auto Check = [&](double d) {
        const double dFast = RoundAsWrittenFast(d);
        const double dReference = RoundAsWritten(d);
        // Numeric comparison suffices because all drawn values are finite; the sign of zero has
        // its own check in the test above.
        if (dFast != dReference && ++iMismatches <= 10) {
            ADD_FAILURE() << "value " << std::hexfloat << d << ": fast " << dFast << ", reference " << dReference;
        }
    };
    for (int i = 0; i < 300000; ++i) {
        const double d = std::pow(10.0, exponent(generator)) * (i % 2 == 0 ? 1.0 : -1.0);
        Check(d);
        Check(std::nextafter(d, 0.0));
        const double dHalf = (100000.0 + std::floor(unit(generator) * 900000.0) + 0.5) *
                             std::pow(10.0, std::floor(exponent(generator)) - 5.0);
        Check(dHalf);
        Check(std::nextafter(dHalf, 1e300));
        // The pairs of remainders repeat after 97 * 31 = 3007 steps, so the loop meets every one,
        // 4/15 among them. The divisor runs from 1 to 31 and is never zero.
        Check(static_cast<double>(i % 97) / static_cast<double>(1 + i % 31));
    }
    EXPECT_EQ(iMismatches, 0u);
}
