#pragma once
#include <string>

namespace Zesty {

// Calls take(name, value) for each parameter of a command line, in order: parameters stand
// apart by blanks, a value follows '=', and double quotes keep blanks inside one.
template <class Take>
void ForEachCommandLineParam(const std::string& text, Take take)
{
    std::string name, value;
    bool inValue = false, inQuotes = false;
    auto finish = [&] {
        if (!name.empty())
            take(name, value);
        name.clear();
        value.clear();
        inValue = false;
    };
    for (char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ' ' && !inQuotes) {
            finish();
        } else if (c == '=' && !inValue) {
            inValue = true;
        } else if (inValue) {
            value += c;
        } else {
            name += c;
        }
    }
    finish();
}

// Whether a command line names the parameter.
inline bool CommandLineHasParam(const std::string& text, const std::string& name)
{
    bool found = false;
    ForEachCommandLineParam(text, [&](const std::string& param, const std::string&) { found = found || param == name; });
    return found;
}

} // namespace Zesty
