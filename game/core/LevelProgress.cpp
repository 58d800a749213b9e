#include "game/core/LevelProgress.h"

#include "core/ObjectStream.h"

#include <algorithm>

namespace quarn::lexorb {

void LevelProgress::on_level_start()
{
    ++level_count_;
    indicator_visible_ = true;
}

void LevelProgress::set_rows(int rows)
{
    rows_done_ = rows;
    if (static_cast<float>(rows) < shown_)
        shown_ = static_cast<float>(rows);
    rise_start_ = shown_;
}

bool LevelProgress::is_target_shown() const
{
    return rows_needed_ == static_cast<int>(shown_);
}

void LevelProgress::finish()
{
    shown_ = static_cast<float>(rows_needed_);
    check_target();
}

void LevelProgress::update(float seconds)
{
    if (static_cast<float>(rows_done_) > shown_) {
        shown_ = std::min(shown_ + seconds, static_cast<float>(rows_done_));
        check_target();
    }
}

void LevelProgress::check_target()
{
    if (static_cast<float>(rows_needed_) > shown_)
        return;
    rows_done_ = rows_needed_;
    indicator_visible_ = false;
    if (on_target_reached_)
        on_target_reached_();
}

void LevelProgress::save(io::OStream& out) const
{
    out.write_u32(0);
    out.write(rows_needed_);
    out.write(rows_done_);
    out.write(shown_);
    out.write(level_count_);
}

void LevelProgress::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(rows_needed_);
    in.read(rows_done_);
    in.read(shown_);
    in.read(level_count_);
    rise_start_ = shown_;
}

} // namespace quarn::lexorb
