#include "game/core/LevelsFile.h"

#include "core/Log.h"
#include "game/app/GameLog.h"
#include "tinbox/ConfigAttribute.h"

#include <stdexcept>

namespace quarn::lexorb {

LevelsFileValues::LevelsFileValues(const std::string& file) : file_(file)
{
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
    std::string value;
    if (!text(key, value))
        return fallback;
    try {
        return static_cast<int>(tinbox::ConfigAttribute(value));
    } catch (const std::domain_error& error) {
        log_text(game_log(), file_.c_str()) << ": " << key << " = \"" << value << "\": " << error.what() << '\n';
        throw;
    }
}

} // namespace quarn::lexorb
