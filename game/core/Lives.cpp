/*
 * Turns scored points into extra lives. The levels file gives the starting count and the points
 * each life costs. add_points pays that price down and grants a life each time it is met. save and
 * load stream the three counters after a version word. Each count change goes through changed(),
 * so a registered callback hears of it.
 */
#include "game/core/Lives.h"

#include "core/Factory.h"
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/core/LevelsFile.h"

QUARN_STREAM_FACTORY(quarn::lexorb::SimpleLives, "class quarn::lexorb::SimpleLives");

namespace quarn::lexorb {

SimpleLives::SimpleLives() : SimpleLives(levels_file_path()) {}

SimpleLives::SimpleLives(const std::string& levels_file)
{
    const LevelsFileValues values(levels_file);
    count_ = values.integer("lives/@count", 0);
    points_per_life_ = values.integer("lives/@inc_points", 0);
    points_left_ = points_per_life_;
}

void SimpleLives::save(io::OStream& out) const
{
    out.write_u32(0);
    out.write(std::int32_t{count_});
    out.write(std::int32_t{points_left_});
    out.write(std::int32_t{points_per_life_});
}

void SimpleLives::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(count_);
    in.read(points_left_);
    in.read(points_per_life_);
}

void SimpleLives::add_points(int points)
{
    points_left_ -= points;
    if (points_per_life_ <= 0) {
        // Without a positive price a life would never be paid off: no extra lives, and
        // no debt that a later price would turn into a burst of lives.
        if (points_left_ <= 0) {
            points_left_ = 0;
            if (!warned_) {
                warned_ = true;
                log_text(game_log(), "No extra lives: points per life is ") << points_per_life_ << '\n';
            }
        }
        return;
    }
    // Example: with 100 per life and 30 left, scoring 250 leaves -220, so the loop adds three
    // lives (-120, -20, 80) and ends with 80 left.
    while (points_left_ <= 0) {
        add_life();
        points_left_ += points_per_life_;
    }
}

void SimpleLives::add_life()
{
    ++count_;
    changed();
}

void SimpleLives::lose_life()
{
    --count_;
    changed();
}

void SimpleLives::set_inc_points(int points)
{
    points_per_life_ = points;
    // A lower price caps what is left at it. When the price turns positive, a remainder of 0 or
    // less, as a non-positive price leaves it, becomes the full new price.
    if (points_left_ > points || (points > 0 && points_left_ <= 0))
        points_left_ = points;
}

} // namespace quarn::lexorb
