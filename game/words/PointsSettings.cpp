#include "game/words/PointsSettings.h"

#include "core/Log.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/app/Utilities.h"
#include "tinbox/ConfigAttribute.h"
#include "tinbox/FlatXmlDocument.h"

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
        return static_cast<Value>(tinbox::ConfigAttribute(it->second));
    } catch (const std::domain_error& error) {
        log_text(game_log(), file.c_str()) << ": " << key << " = \"" << it->second << "\": " << error.what() << '\n';
        throw;
    }
}

} // namespace

void PointsSettings::load(const std::string& levels_file)
{
    tinbox::FlatXmlDocument document;
    if (!document.load(levels_file.c_str()))
        return;
    high_bound_ = read_value(document, levels_file, "points_calculator/price_group_upper_bounds/@high", high_bound_);
    normal_bound_ =
        read_value(document, levels_file, "points_calculator/price_group_upper_bounds/@normal", normal_bound_);
    high_points_ = read_value(document, levels_file, "points_calculator/group_points/@high", high_points_);
    normal_points_ = read_value(document, levels_file, "points_calculator/group_points/@normal", normal_points_);
    low_points_ = read_value(document, levels_file, "points_calculator/group_points/@low", low_points_);

    const std::string factors = "points_calculator/word_len_k";
    tinbox::FlatXmlDocument::Map attributes;
    document.element_attributes(factors, attributes);
    for (const auto& [name, value] : attributes) {
        const int length = trailing_number(name);
        length_factors_[length] = read_value(document, levels_file, factors + "/@" + name, 0.0f);
        if (length < smallest_length_)
            smallest_length_ = length;
        if (length > largest_length_)
            largest_length_ = length;
    }
}

const PointsSettings& PointsSettings::instance()
{
    static PointsSettings settings;
    static const bool loaded = (settings.load(levels_file_path()), true);
    (void)loaded;
    return settings;
}

float PointsSettings::length_factor(int length) const
{
    const auto it = length_factors_.find(length);
    if (it != length_factors_.end())
        return it->second;
    if (length < smallest_length_)
        return 0.0f;
    if (length > largest_length_)
        return beyond_largest_factor_;
    return 0.0f;
}

} // namespace quarn::lexorb
