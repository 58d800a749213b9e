#pragma once
#include <string>

namespace quarn::tinbox {

// The text of one configuration value with its conversions. The throwing operators
// report through the failure hook and throw std::domain_error; the try_ forms convert
// without throwing, for callers that fall back to a default.
class ConfigAttribute {
public:
    ConfigAttribute() = default;
    explicit ConfigAttribute(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    void set_text(std::string text) { text_ = std::move(text); }

    // "true"/"1" and "false"/"0", exactly.
    explicit operator bool() const;
    // The whole text must be the number: no blanks, nothing left over.
    explicit operator int() const;
    // Likewise; a text naming an infinite or NaN value does not convert either.
    explicit operator float() const;

    ConfigAttribute& operator=(bool value);
    ConfigAttribute& operator=(int value);
    // At most 7 significant digits, general notation, trailing zeros dropped.
    ConfigAttribute& operator=(float value);

    static bool try_parse(const std::string& text, bool& value);
    static bool try_parse(const std::string& text, int& value);
    static bool try_parse(const std::string& text, float& value);

    static std::string to_text(bool value);
    static std::string to_text(int value);
    static std::string to_text(float value);

private:
    std::string text_;
};

} // namespace quarn::tinbox
