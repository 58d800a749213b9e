#pragma once
#include "game/core/GameEventListener.h"

#include <functional>

namespace quarn::io {
class OStream;
class IStream;
} // namespace quarn::io

namespace quarn::lexorb {

// How far the level has come: rows arrived against the rows the level needs. The shown
// value climbs after the rows done at one row per second.
class LevelProgress : public GameEventListener {
public:
    LevelProgress() = default;
    LevelProgress(const LevelProgress&) = delete;
    LevelProgress& operator=(const LevelProgress&) = delete;

    void on_level_start() override;
    void on_new_row() override { add_row(); }

    int rows_done() const { return rows_done_; }
    int rows_needed() const { return rows_needed_; }
    void set_rows_needed(int rows) { rows_needed_ = rows; }
    float shown() const { return shown_; }
    int level_count() const { return level_count_; }
    bool indicator_visible() const { return indicator_visible_; }

    // A value below the shown one drops the shown value to it at once.
    void set_rows(int rows);
    void add_row() { set_rows(rows_done_ + 1); }
    // The shown value, as an integer, has reached the rows needed.
    bool is_target_shown() const;
    // Shows the target at once and checks it.
    void finish();
    void set_on_target_reached(std::function<void()> callback) { on_target_reached_ = std::move(callback); }
    // The shown value follows the rows done, one row per second.
    void update(float seconds);

    // Record version 0, rows needed, rows done, shown, level count.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    void check_target();

    int rows_done_ = 0;
    int rows_needed_ = 100;
    float shown_ = 0.0f;
    float rise_start_ = 0.0f;
    int level_count_ = 0;
    bool indicator_visible_ = true;
    std::function<void()> on_target_reached_;
};

} // namespace quarn::lexorb
