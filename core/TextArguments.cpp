/*
 * Holds text arguments keyed by interned strings and substitutes them into texts. Numbers are
 * written in the classic locale so their form does not depend on user settings. Also reads integer
 * lists and makes upper-case copies.
 */
#include "core/TextArguments.h"

#include "platform/system/codepage.h"

#include <locale>
#include <mutex>
#include <sstream>
#include <unordered_set>

namespace quarn {

namespace {

// Node-based, so a stored text never moves when the set grows.
std::string_view intern(std::string_view text)
{
    // Calls to intern from several threads are serialized by the mutex, and emplace returns the
    // stored copy when the text is already pooled.
    static std::mutex lock;
    static std::unordered_set<std::string> pool;
    std::lock_guard<std::mutex> guard(lock);
    return *pool.emplace(text).first;
}

// Numbers are written the same whatever the user's locale.
template <class T>
std::string number_text(T value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Replaces every "%key|one|other%" of the key "%key%" by the form its value asks for.
void apply_forms(std::string& text, std::string_view key, const std::string& value)
{
    // The opening is the key without its closing percent sign plus a bar. Example: key "%n%" gives
    // "%n|", and in "%n|row|rows%" the value "2" leaves "rows". A form that has no second bar or
    // no closing percent sign stops all further replacement.
    std::string opening(key.substr(0, key.size() - 1));
    opening += '|';
    // Only the exact text "1" picks the first form. add_float(1.0f) writes "1" and takes it too,
    // while "1.5" takes the second form.
    const bool one = value == "1";
    std::size_t pos = 0;
    while ((pos = text.find(opening, pos)) != std::string::npos) {
        const std::size_t first = pos + opening.size();
        const std::size_t bar = text.find('|', first);
        const std::size_t end = bar == std::string::npos ? bar : text.find('%', bar + 1);
        if (end == std::string::npos)
            return;
        const std::string form = one ? text.substr(first, bar - first) : text.substr(bar + 1, end - bar - 1);
        text.replace(pos, end + 1 - pos, form);
        pos += form.size();
    }
}

} // namespace

InternedString::InternedString(const char* text, int length)
    : text_(intern(text && length > 0 ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view()))
{
}

InternedString::InternedString(std::string_view text) : text_(intern(text)) {}

void TextArguments::add(const char* key, const char* value)
{
    if (!key || !*key)
        return;
    arguments_[InternedString(key)] = value ? value : "";
}

void TextArguments::add_int(const char* key, int value)
{
    if (!key || !*key)
        return;
    arguments_[InternedString(key)] = number_text(value);
}

void TextArguments::add_float(const char* key, float value)
{
    if (!key || !*key)
        return;
    arguments_[InternedString(key)] = number_text(static_cast<double>(value));
}

void TextArguments::apply(std::string& text) const
{
    for (const auto& [key, value] : arguments_) {
        const std::string_view k = key.view();
        if (k.empty())
            continue;
        // Count forms are replaced before the plain key, so the "%key|" text is gone when plain
        // occurrences are searched.
        if (k.size() > 2 && k.front() == '%' && k.back() == '%')
            apply_forms(text, k, value);
        std::size_t pos = 0;
        while (pos + k.size() <= text.size() && (pos = text.find(k, pos)) != std::string::npos) {
            text.replace(pos, k.size(), value);
            // Skipping past the inserted value keeps a value that contains its own key from being
            // replaced again.
            pos += value.size();
        }
    }
}

void read_int_list(std::vector<int>& out, std::string_view text)
{
    out.clear();
    std::istringstream in{std::string(text)};
    int value = 0;
    char separator = 0;
    while (in >> value) {
        out.push_back(value);
        if (!in.get(separator))
            break;
    }
}

std::string to_upper(std::string_view text)
{
    return platform::to_upper(text);
}

std::string to_upper(std::string_view text, const std::locale& locale)
{
    std::string upper(text);
    if (!upper.empty())
        std::use_facet<std::ctype<char>>(locale).toupper(upper.data(), upper.data() + upper.size());
    return upper;
}

} // namespace quarn
