/*
 * Reads the scoring values of the levels file's points_calculator section into a settings object
 * and looks up factors by word length. load first checks that some key of the flattened document
 * starts with the section prefix. It then reads each bound and group score, using the current
 * value as the fallback. Finally it gathers the word_len_k attributes into a length-to-factor map
 * while tracking the smallest and largest length. instance loads the game's file once.
 */
#include "game/words/PointsSettings.h"

#include "core/Log.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/app/Utilities.h"
#include "game/core/LevelsFile.h"
#include "tinbox/FlatXmlDocument.h"

namespace quarn::lexorb {

void PointsSettings::load(const std::string& levels_file)
{
    tinbox::FlatXmlDocument document;
    const bool loaded = document.load(levels_file.c_str());
    const auto& values = document.values();
    // The flattened keys are ordered, so the first key not below the prefix is the only candidate
    // that can start with it; rfind at position 0 tests for that prefix.
    const auto section = values.lower_bound("points_calculator/");
    if (!loaded || section == values.end() || section->first.rfind("points_calculator/", 0) != 0) {
        log_text(game_log(), levels_file.c_str()) << ": no points_calculator; every word scores 0\n";
        return;
    }
    high_bound_ = levels_float(document, levels_file, "points_calculator/price_group_upper_bounds/@high", high_bound_);
    normal_bound_ =
        levels_float(document, levels_file, "points_calculator/price_group_upper_bounds/@normal", normal_bound_);
    high_points_ = levels_int(document, levels_file, "points_calculator/group_points/@high", high_points_);
    normal_points_ = levels_int(document, levels_file, "points_calculator/group_points/@normal", normal_points_);
    low_points_ = levels_int(document, levels_file, "points_calculator/group_points/@low", low_points_);

    const std::string factors = "points_calculator/word_len_k";
    tinbox::FlatXmlDocument::Map attributes;
    document.element_attributes(factors, attributes);
    // Each attribute's length comes from trailing_number of its name. When two names give the same
    // number, the factor of the one read last stays.
    for (const auto& [name, value] : attributes) {
        const int length = trailing_number(name);
        length_factors_[length] = levels_float(document, levels_file, factors + "/@" + name, 0.0f);
        if (length < smallest_length_)
            smallest_length_ = length;
        if (length > largest_length_)
            largest_length_ = length;
    }
    // The lookup expects every length of the range to have its own factor.
    for (int length = smallest_length_; length < largest_length_; ++length)
        if (!length_factors_.count(length))
            log_text(game_log(), levels_file.c_str())
                << ": " << factors << " has no factor for length " << length << "; such words score 0\n";
}

const PointsSettings& PointsSettings::instance()
{
    static PointsSettings settings;
    // load returns nothing, so the comma expression gives the static a value; this makes the load
    // run once, on the first call.
    static const bool loaded = (settings.load(levels_file_path()), true);
    (void)loaded;
    return settings;
}

// With factors {3: 1.0, 5: 1.5}, length 5 gives 1.5, length 4 (a gap) and length 2 give 0.0, and
// length 6 gives beyond_largest_factor_.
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
