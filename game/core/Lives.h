#pragma once
#include "core/StreamObject.h"

#include <functional>
#include <string>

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

// Lives from "xml/levels.xml": lives/@count at start and one more for every
// lives/@inc_points points scored. Points per life of 0 or less give no extra lives.
class SimpleLives : public Lives {
public:
    // Reads the game's levels file.
    SimpleLives();
    // Reads the given levels file; a missing file or key leaves 0. A value that is not a
    // number throws the conversion error, logged with its key.
    explicit SimpleLives(const std::string& levels_file);

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    void add_points(int points) override;
    void add_life() override;
    void lose_life() override;
    int count() const override { return count_; }
    int inc_points() const override { return points_per_life_; }
    void set_inc_points(int points) override;
    int points_left() const { return points_left_; }

private:
    int count_ = 0;
    int points_left_ = 0;
    int points_per_life_ = 0;
    bool warned_ = false;
};

} // namespace quarn::lexorb
