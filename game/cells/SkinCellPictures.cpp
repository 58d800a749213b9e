/*
 * Serves the board's cell pictures. compose asks the process-wide composed-picture cache with the
 * cell's own skin. draw_cell paints the picture the cell already holds at its fractional position.
 * The two animation factories wrap a skin animation in a SpotAnimation, which takes its offset
 * from the skin and is placed and started at construction. Each update moves the animation with
 * its cell. A landing puff returns false once its run is over, while a hint keeps returning true.
 */
#include "game/cells/SkinCellPictures.h"

#include "engine/graphics/Graphics.h"
#include "game/board/Cell.h"
#include "game/board/CellSkin.h"
#include "game/cells/CellImageCache.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

namespace quarn::lexorb {

namespace {

// A skin animation kept at a cell plus the animation's skin offset.
class SpotAnimation : public CellAnimation {
public:
    // A landing puff follows the cell's exact position and ends with its run; a hint
    // follows the whole position and lasts as long as it is kept.
    enum Kind { landing, pointer };

    SpotAnimation(Kind kind, const std::string& path, const tinbox::Skin& skin, const Cell& cell)
        : kind_(kind), offset_(skin.offset(path))
    {
        // The spot is skinned before place and play, so both act on the loaded animation.
        tinbox::apply_animation_skin(spot_, path, skin);
        place(cell);
        spot_.play();
    }

    bool update(float seconds, const Cell& cell) override
    {
        if (kind_ == landing) {
            // The check comes before updating, so the call after the last frame reports the end.
            if (!spot_.is_playing())
                return false;
            spot_.update(seconds);
            place(cell);
            return true;
        }
        place(cell);
        spot_.update(seconds);
        return true;
    }

    void draw(Zesty::Graphics& graphics) override { spot_.draw(&graphics); }

private:
    void place(const Cell& cell)
    {
        if (kind_ == landing) {
            // The exact position keeps sub-pixel fall motion: a cell at (10.5, 20.25) with offset
            // (-4, -6) puts the puff at (6.5, 14.25).
            const PointF at = cell.exact_position();
            spot_.set_exact_position(at.x + static_cast<float>(offset_.mX), at.y + static_cast<float>(offset_.mY));
        } else {
            spot_.set_position(Zesty::Point(cell.position().mX + offset_.mX, cell.position().mY + offset_.mY));
        }
    }

    Kind kind_;
    Zesty::Point offset_;
    tinbox::AnimationSpot spot_;
};

} // namespace

const tinbox::Skin* SkinCellPictures::skin() const
{
    // Without a given skin, this is the process-wide skin at the moment of the call, which may be
    // null.
    return skin_ ? skin_ : tinbox::Skin::instance();
}

Zesty::Image* SkinCellPictures::compose(const Cell& cell)
{
    CellSkin* skin = cell.skin().get();
    return skin ? CellImageCache::instance().get(cell, *skin) : nullptr;
}

void SkinCellPictures::draw_cell(Zesty::Graphics& graphics, Cell& cell)
{
    const PointF at = cell.exact_position();
    // Draws the image the cell holds rather than composing a fresh one.
    graphics.DrawImageF(cell.image(), at.x, at.y);
}

std::unique_ptr<CellAnimation> SkinCellPictures::fall_animation(const Cell& cell)
{
    const tinbox::Skin* from = skin();
    // Without any skin no animation is made and null is returned.
    if (!from)
        return nullptr;
    return std::make_unique<SpotAnimation>(SpotAnimation::landing, fall_path, *from, cell);
}

std::unique_ptr<CellAnimation> SkinCellPictures::hint_animation(const Cell& cell)
{
    const tinbox::Skin* from = skin();
    if (!from)
        return nullptr;
    return std::make_unique<SpotAnimation>(SpotAnimation::pointer, hint_path, *from, cell);
}

} // namespace quarn::lexorb
