#pragma once
#include "core/StreamObject.h"

#include <functional>

namespace quarn::lexorb {

// The player's lives; scored points turn into extra lives.
class Lives : public io::Object {
public:
    virtual void add_points(int points) = 0;
    virtual void add_life() = 0;
    virtual void lose_life() = 0;
    virtual int count() const = 0;
    virtual int inc_points() const = 0;
    virtual void set_inc_points(int points) = 0;

    // Called after every change of the count (the game screen's lives display).
    void set_on_change(std::function<void()> callback) { on_change_ = std::move(callback); }

protected:
    void changed()
    {
        if (on_change_)
            on_change_();
    }

private:
    std::function<void()> on_change_;
};

} // namespace quarn::lexorb
