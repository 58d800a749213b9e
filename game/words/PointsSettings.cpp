#include "game/words/PointsSettings.h"

#include "game/app/Paths.h"
#include "game/app/Utilities.h"
#include "game/core/LevelsFile.h"
#include "tinbox/FlatXmlDocument.h"

namespace quarn::lexorb {

void PointsSettings::load(const std::string& levels_file)
{
    tinbox::FlatXmlDocument document;
    if (!document.load(levels_file.c_str()))
        return;
    high_bound_ = levels_float(document, levels_file, "points_calculator/price_group_upper_bounds/@high", high_bound_);
    normal_bound_ =
        levels_float(document, levels_file, "points_calculator/price_group_upper_bounds/@normal", normal_bound_);
    high_points_ = levels_int(document, levels_file, "points_calculator/group_points/@high", high_points_);
    normal_points_ = levels_int(document, levels_file, "points_calculator/group_points/@normal", normal_points_);
    low_points_ = levels_int(document, levels_file, "points_calculator/group_points/@low", low_points_);

    const std::string factors = "points_calculator/word_len_k";
    tinbox::FlatXmlDocument::Map attributes;
    document.element_attributes(factors, attributes);
    for (const auto& [name, value] : attributes) {
        const int length = trailing_number(name);
        length_factors_[length] = levels_float(document, levels_file, factors + "/@" + name, 0.0f);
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
