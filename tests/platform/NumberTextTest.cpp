/*
 * Number conversions are checked at their edges: doubles and floats to text, floating point to
 * integers, 32-bit arithmetic that overflows, and text to integers.
 */
#include "platform/NumberText.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zarnv2;

// Of the shortest digit strings that read back as the double, the one closest
// to its exact value: 7.135298563869992E-4 and 7.135298563869991E-4 both read
// back as one double, and the text is the closer of the two.
TEST(NumberText, DoubleTexts) {
    // Plain notation covers magnitudes from 0.001 up to but not including 10^7, and zero; the
    // other finite values here get one digit before the point and an exponent. At least one digit
    // follows the point, as in "3.0" and "1.0E7".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.3456, "12.3456"},     {1.0e7, "1.0E7"},        {7.135298563869992E-4, "7.135298563869991E-4"},
        {0.001, "0.001"},         {9999999.0, "9999999.0"}, {0.0, "0.0"},
        {-0.0, "-0.0"},           {3.0, "3.0"},            {-2.5, "-2.5"},
        {100.0, "100.0"},         {0.1, "0.1"},            {1.0 / 3, "0.3333333333333333"},
        {1e-300, "1.0E-300"},     {1.5e300, "1.5E300"},    {123456789.0, "1.23456789E8"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::nan(""), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(toDecimalText(c.value), c.text) << c.text;
}

TEST(NumberText, FloatTextsUseFloatDigits) {
    // The digits need to identify the value among floats only. Widened to double first, 0.1f would
    // give 0.10000000149011612.
    EXPECT_EQ(toDecimalText(0.1f), "0.1");
    EXPECT_EQ(toDecimalText(1.0f / 3), "0.33333334");
    EXPECT_EQ(toDecimalText(1.0e7f), "1.0E7");
    EXPECT_EQ(toDecimalText(1.0e-4f), "1.0E-4");
    EXPECT_EQ(toDecimalText(16.25f), "16.25");
}

TEST(Numbers, SaturatingConversionTruncatesAndSaturates) {
    EXPECT_EQ(toInt(2.9), 2);
    EXPECT_EQ(toInt(-2.9), -2);
    EXPECT_EQ(toInt(std::nan("")), 0);
    EXPECT_EQ(toInt(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(toInt(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(toInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(toLong(-std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::min());
    // 1e19 lies above the largest 64-bit value, about 9.22e18, so it is clamped to it.
    EXPECT_EQ(toLong(1e19), std::numeric_limits<int64_t>::max());
}

TEST(Numbers, WrappingArithmetic) {
    EXPECT_EQ(wrapAdd(std::numeric_limits<int32_t>::max(), 1), std::numeric_limits<int32_t>::min());
    // The product is 2^32, whose low 32 bits are zero.
    EXPECT_EQ(wrapMul(65536, 65536), 0);
    EXPECT_EQ(wrapShl(0xFF, 24), static_cast<int32_t>(0xFF000000u));
    EXPECT_THROW(checkedDiv(1, 0), ArithmeticException);
    // The true quotient 2^31 does not fit in 32 bits and wraps back to the minimum; a plain C++
    // division would be undefined here.
    EXPECT_EQ(checkedDiv(std::numeric_limits<int32_t>::min(), -1), std::numeric_limits<int32_t>::min());
}

TEST(Numbers, ParseIntAcceptsOnlyPlainDecimals) {
    EXPECT_EQ(parseInt("2"), 2);
    EXPECT_EQ(parseInt("-3"), -3);
    EXPECT_EQ(parseInt("2147483647"), 2147483647);
    EXPECT_EQ(parseInt("-2147483648"), std::numeric_limits<int32_t>::min());
    // 2147483648 is one above the largest value: numbers out of range are refused, not clamped or
    // wrapped as in the conversions above.
    for (const char* bad : {"abc", "+2", " 2", "-", "", "2147483648", "99999999999", "1.5", "2 "}) {
        EXPECT_THROW(parseInt(bad), NumberFormatException) << '"' << bad << '"';
    }
    try {
        parseInt("abc");
    } catch (const NumberFormatException& e) {
        EXPECT_EQ(*e.getMessage(), "For input string: \"abc\"");
    }
}
