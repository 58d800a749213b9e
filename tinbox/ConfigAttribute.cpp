/*
 * Converts configuration text to and from bool, int and float. The try_parse overloads only report
 * whether a text converts, while the to_text overloads build the stored form. The conversion
 * operators and assignments of ConfigAttribute wrap these and turn a text that does not convert
 * into a std::domain_error through throw_domain_error.
 */
#include "tinbox/ConfigAttribute.h"

#include "core/Exception.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdio>

namespace quarn::tinbox {

namespace {

constexpr const char* source_file = "tinbox/ConfigAttribute";

} // namespace

bool ConfigAttribute::try_parse(const std::string& text, bool& value)
{
    // Only these four exact spellings are accepted: "True", " 1" or "yes" fail, and value keeps
    // what it held.
    if (text == "true" || text == "1") {
        value = true;
        return true;
    }
    if (text == "false" || text == "0") {
        value = false;
        return true;
    }
    return false;
}

bool ConfigAttribute::try_parse(const std::string& text, int& value)
{
    return boost::conversion::try_lexical_convert(text, value);
}

bool ConfigAttribute::try_parse(const std::string& text, float& value)
{
    // Parsed into a local so that a rejected text, including one that converts to an infinity or
    // NaN, leaves the caller's value unchanged.
    float result = 0.0f;
    if (!boost::conversion::try_lexical_convert(text, result) || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

std::string ConfigAttribute::to_text(bool value)
{
    return value ? "true" : "false";
}

std::string ConfigAttribute::to_text(int value)
{
    return std::to_string(value);
}

std::string ConfigAttribute::to_text(float value)
{
    char buffer[64];
    // With %.7g, 0.5f gives "0.5" and 12345678.0f gives "1.234568e+07".
    const int n = std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    // A count of zero or less is an output error, and 64 or more means the text was cut off;
    // either throws instead of storing a wrong value.
    if (n <= 0 || n >= static_cast<int>(sizeof buffer))
        throw_domain_error({source_file, 129, "quarn::tinbox::ConfigAttribute::operator`='"},
                           "Cannot convert value to string");
    return buffer;
}

ConfigAttribute::operator bool() const
{
    bool value = false;
    if (!try_parse(text_, value))
        throw_domain_error({source_file, 78, "quarn::tinbox::ConfigAttribute::operator`bool'"},
                           "Cannot convert value to bool");
    return value;
}

ConfigAttribute::operator int() const
{
    int value = 0;
    if (!try_parse(text_, value))
        throw_domain_error({source_file, 43, "quarn::tinbox::ConfigAttribute::operator`int'"},
                           "Cannot convert value to Int");
    return value;
}

ConfigAttribute::operator float() const
{
    float value = 0.0f;
    if (!try_parse(text_, value))
        throw_domain_error({source_file, 67, "quarn::tinbox::ConfigAttribute::operator`float'"},
                           "Cannot convert value to float");
    return value;
}

ConfigAttribute& ConfigAttribute::operator=(bool value)
{
    text_ = to_text(value);
    return *this;
}

ConfigAttribute& ConfigAttribute::operator=(int value)
{
    text_ = to_text(value);
    return *this;
}

ConfigAttribute& ConfigAttribute::operator=(float value)
{
    text_ = to_text(value);
    return *this;
}

} // namespace quarn::tinbox
