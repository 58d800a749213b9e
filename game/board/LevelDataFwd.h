#pragma once
#include "core/StreamObject.h"
#include "engine/graphics/Point.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarn::lexorb {

// One level of the levels file, by number.
class LevelData : public io::Object {
public:
    // (length, speed) of each line, top line first.
    using Lines = std::vector<std::pair<int, int>>;

    virtual bool exists() = 0;
    virtual int number() = 0;
    // Each of these gives 0 or empty when the level does not exist.
    virtual float time() = 0;
    virtual int need_rows() = 0;
    virtual Zesty::Point position() = 0;
    virtual int width() = 0;
    virtual std::map<std::string, float> bonuses() = 0;
    virtual Lines lines() = 0;
};

} // namespace quarn::lexorb
