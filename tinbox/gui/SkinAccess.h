#pragma once
#include "engine/graphics/Point.h"

#include <functional>
#include <string>

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

// The few skin lookups that controls and screens make. They go through this one place
// so that the controls do not depend on how the skin is built; until a skin is attached
// they answer the documented defaults ({0, 0}, no image) and an 800 x 600 base size.
struct SkinAccess {
    std::function<Zesty::Point()> base_size;
    std::function<Zesty::Point(const std::string& path)> position;
    std::function<Zesty::Point(const std::string& path)> dimensions;
    // The background of a screen root: the picture named by <root>/background-image/@path,
    // else the image resource <root>/background, else null. Not owned.
    std::function<Zesty::Image*(const std::string& root)> background;

    static SkinAccess& current();
    // Back to the defaults.
    static void reset();
};

} // namespace quarn::tinbox
