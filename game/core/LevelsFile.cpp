/*
 * Reads typed values from a flattened levels document by key. A shared template looks the key up,
 * returns the caller's fallback when it is absent, and otherwise converts the text through the
 * config attribute, logging and rethrowing a domain error. LevelsFileValues loads the document
 * once and serves raw text or integers from it.
 */
#include "game/core/LevelsFile.h"

#include "core/Log.h"
#include "game/app/GameLog.h"
#include "tinbox/ConfigAttribute.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

template <class Value>
Value read_value(const tinbox::FlatXmlDocument& document, const std::string& file, const std::string& key,
                 Value fallback)
{
    const auto it = document.values().find(key);
    if (it == document.values().end())
        return fallback;
    try {
        // The cast selects the attribute's conversion for Value, so the one template serves both
        // the int and the float reader.
        return static_cast<Value>(tinbox::ConfigAttribute(it->second));
    } catch (const std::domain_error& error) {
        log_text(game_log(), file.c_str()) << ": " << key << " = \"" << it->second << "\": " << error.what() << '\n';
        throw;
    }
}

} // namespace

int levels_int(const tinbox::FlatXmlDocument& document, const std::string& file, const std::string& key,
               int fallback)
{
    return read_value(document, file, key, fallback);
}

float levels_float(const tinbox::FlatXmlDocument& document, const std::string& file, const std::string& key,
                   float fallback)
{
    return read_value(document, file, key, fallback);
}

LevelsFileValues::LevelsFileValues(const std::string& file) : file_(file)
{
    // The load result is only recorded; a document that failed to load has no values, so every
    // lookup falls back.
    loaded_ = document_.load(file.c_str());
}

bool LevelsFileValues::text(const std::string& key, std::string& out) const
{
    const auto it = document_.values().find(key);
    if (it == document_.values().end())
        return false;
    out = it->second;
    return true;
}

int LevelsFileValues::integer(const std::string& key, int fallback) const
{
    return levels_int(document_, file_, key, fallback);
}

} // namespace quarn::lexorb
