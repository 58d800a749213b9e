#pragma once
#include <climits>
#include <map>
#include <string>

namespace quarn::lexorb {

// The scoring table of the levels file: the letter share bounds of the price groups,
// the points of each group and the factors by word length.
class PointsSettings {
public:
    // Every value at its initial state.
    PointsSettings() = default;

    // Reads points_calculator of the levels file; a file that cannot be read leaves
    // every value as it is. A value that is not a number throws the conversion error,
    // logged with its key.
    void load(const std::string& levels_file);

    // The process-wide settings, read from "xml/levels.xml" at the first call.
    static const PointsSettings& instance();

    float high_bound() const { return high_bound_; }
    float normal_bound() const { return normal_bound_; }
    int high_points() const { return high_points_; }
    int normal_points() const { return normal_points_; }
    int low_points() const { return low_points_; }
    const std::map<int, float>& length_factors() const { return length_factors_; }
    int smallest_length() const { return smallest_length_; }
    int largest_length() const { return largest_length_; }

    // The factor of a word length: 0.0 below the smallest and above the largest
    // configured length, and for a length between them that has no factor of its own.
    float length_factor(int length) const;

private:
    float high_bound_ = 0.0f;
    float normal_bound_ = 0.0f;
    int high_points_ = 0;
    int normal_points_ = 0;
    int low_points_ = 0;
    std::map<int, float> length_factors_;
    int smallest_length_ = INT_MAX;
    int largest_length_ = 0;
    float beyond_largest_factor_ = 0.0f;
};

} // namespace quarn::lexorb
