#pragma once
#include "core/StreamObject.h"

namespace Zesty {
class Graphics;
}

namespace quarn::lexorb {

// The level clock: counts the level's seconds down, runs a freeze off first, runs slower
// or faster by a speed factor and draws itself with digit pictures.
class LevelTime : public io::Object {
public:
    virtual float limit() const = 0;
    virtual float elapsed() const = 0;
    virtual float frozen_total() const = 0;
    virtual void set_speed(float factor) = 0;
    virtual void set(float seconds) = 0;
    virtual void update(float seconds) = 0;
    virtual void add_freeze(float seconds) = 0;
    virtual void unfreeze() = 0;
    virtual bool is_over() const = 0;
    virtual bool is_frozen() const = 0;
    virtual void draw(Zesty::Graphics& graphics, int x, int y) = 0;
    virtual void draw_frost(Zesty::Graphics& graphics, int x, int y) = 0;
};

} // namespace quarn::lexorb
