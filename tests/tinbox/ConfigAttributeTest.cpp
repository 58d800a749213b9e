/*
 * Checks ConfigAttribute's text conversions in both directions. Reading a bool, int or float
 * accepts only a text that is exactly the value; anything else throws std::domain_error with a
 * message naming the type. Values assigned to an attribute are written as text that converts back
 * to them. The tests use only the explicit casts, the assignment operators and text().
 */
#include "tinbox/ConfigAttribute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using quarn::tinbox::ConfigAttribute;

namespace {

// Returns the message of the domain_error that converting text to T throws, or "no error" if
// nothing is thrown, so a failing case prints what happened. Exceptions of other types pass
// through and fail the test.
template <class T>
std::string conversion_error(const std::string& text)
{
    try {
        (void)static_cast<T>(ConfigAttribute(text));
    } catch (const std::domain_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(ConfigAttributeTest, BoolAcceptsOnlyTheFourExactTexts)
{
    EXPECT_TRUE(static_cast<bool>(ConfigAttribute("true")));
    EXPECT_TRUE(static_cast<bool>(ConfigAttribute("1")));
    EXPECT_FALSE(static_cast<bool>(ConfigAttribute("false")));
    EXPECT_FALSE(static_cast<bool>(ConfigAttribute("0")));
    // Other cases, surrounding spaces, other words for yes or on, the empty text and other digits
    // are all refused.
    for (const char* text : {"TRUE", "True", "yes", " 1", "1 ", "", "2", "on"})
        EXPECT_EQ(conversion_error<bool>(text), "Cannot convert value to bool") << '"' << text << '"';
}

TEST(ConfigAttributeTest, IntNeedsTheWholeTextToBeTheNumber)
{
    EXPECT_EQ(static_cast<int>(ConfigAttribute("50")), 50);
    EXPECT_EQ(static_cast<int>(ConfigAttribute("-7")), -7);
    EXPECT_EQ(static_cast<int>(ConfigAttribute("2147483647")), 2147483647);
    // 2147483648 is one past the largest int, so out-of-range values are refused just like
    // partial, spaced, fractional or hexadecimal texts.
    for (const char* text : {" 50", "50 ", "12abc", "", "1.5", "2147483648", "0x10"})
        EXPECT_EQ(conversion_error<int>(text), "Cannot convert value to Int") << '"' << text << '"';
}

TEST(ConfigAttributeTest, FloatNeedsTheWholeTextAndAFiniteValue)
{
    EXPECT_FLOAT_EQ(static_cast<float>(ConfigAttribute("0.032")), 0.032f);
    EXPECT_FLOAT_EQ(static_cast<float>(ConfigAttribute("-2")), -2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(ConfigAttribute("1e3")), 1000.0f);
    // 1e99 is beyond float's range, so it fails just like nan and the infinities.
    for (const char* text : {" 1", "1 ", "abc", "", "1.5x", "nan", "inf", "-inf", "1e99"})
        EXPECT_EQ(conversion_error<float>(text), "Cannot convert value to float") << '"' << text << '"';
}

TEST(ConfigAttributeTest, WritesFloatsWithSevenSignificantDigitsAndNoTrailingZeros)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.032f, "0.032"}, {1.0f, "1"}, {100.0f, "100"}, {0.1f, "0.1"}, {-2.5f, "-2.5"},
                 {1234567.0f, "1234567"}, {0.0f, "0"}};
    for (const auto& c : cases) {
        ConfigAttribute attribute;
        attribute = c.value;
        EXPECT_EQ(attribute.text(), c.text);
    }
}

TEST(ConfigAttributeTest, WrittenValuesReadBack)
{
    for (float value : {0.032f, 3.4e38f, 1e-10f, -0.5f, 12345.67f}) {
        ConfigAttribute attribute;
        attribute = value;
        // The tolerance is one millionth of the value, which covers the rounding to seven-digit
        // text at every magnitude tested.
        EXPECT_NEAR(static_cast<float>(attribute), value, std::abs(value) * 1e-6f) << attribute.text();
    }
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int.
    for (int value : {0, -1, 2147483647, -2147483647 - 1}) {
        ConfigAttribute attribute;
        attribute = value;
        EXPECT_EQ(static_cast<int>(attribute), value);
    }
    ConfigAttribute attribute;
    // Bools are written as words, even though the digits 1 and 0 also read back.
    attribute = true;
    EXPECT_EQ(attribute.text(), "true");
    EXPECT_TRUE(static_cast<bool>(attribute));
    attribute = false;
    EXPECT_EQ(attribute.text(), "false");
    EXPECT_FALSE(static_cast<bool>(attribute));
}

} // namespace
