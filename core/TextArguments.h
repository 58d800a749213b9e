#pragma once
#include <locale>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// A key text stored once per process in a pool that is never emptied, so the pointer
// stays valid for the whole run and equal texts share it.
class InternedString {
public:
    InternedString(const char* text, int length);
    explicit InternedString(std::string_view text);

    const char* text() const { return text_.data(); }
    std::string_view view() const { return text_; }

    // Byte-wise; a text that is a prefix of a longer one sorts first.
    friend bool operator<(const InternedString& a, const InternedString& b) { return a.text_ < b.text_; }
    friend bool operator==(const InternedString& a, const InternedString& b) { return a.text_ == b.text_; }

private:
    std::string_view text_;
};

// "%name%" placeholders and their values, applied to texts by replacing every
// occurrence of each key. A count word takes its form from a key's value: "%name|one|other%"
// becomes "one" when the value is 1 and "other" for any other value ("%count% %count|row|rows%").
class TextArguments {
public:
    TextArguments() = default;

    // A key that is present gets the new value; an empty key is ignored.
    void add(const char* key, const char* value);
    void add_int(const char* key, int value);
    void add_float(const char* key, float value);

    // Keys are applied in key order; a value inserted for one key is searched for the
    // keys after it, never for itself or earlier ones.
    void apply(std::string& text) const;

    bool empty() const { return arguments_.empty(); }
    std::size_t size() const { return arguments_.size(); }

private:
    std::map<InternedString, std::string> arguments_;
};

// Clears out, then reads integers (blanks before a number and a sign allowed), each
// followed by exactly one separator character of any kind, until the text ends or a
// number cannot be read: "120;45" gives 120, 45 and "a;5" gives nothing.
void read_int_list(std::vector<int>& out, std::string_view text);

// Upper-case copy of the text in the program's code page (Windows-1251).
std::string to_upper(std::string_view text);
// Upper-case copy through the locale's character classification (its ctype facet).
std::string to_upper(std::string_view text, const std::locale& locale);

} // namespace quarn
