/*
 * Implements short-lived effects drawn over the game and the list that runs them. The base hint
 * updates and draws an optional spot, and the list erases hints already finished before their
 * update. A cell break sends five skin-animated pieces along rotated, possibly mirrored copies of
 * one path that is shared for the run. Rain keeps a number of falling drops set by its intensity
 * and draws each as a streak. A completed task's blocks follow scaled path copies while turning
 * and leaving a fading rotated trail; each effect calls finish once it has nothing left, so the
 * list removes it on a later update.
 */
#include "game/effects/InterfaceHints.h"

#include "core/Random.h"
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

#include <numbers>
#include <stdexcept>

namespace quarn::lexorb {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// The game area: the application's size, the skin's base size when there is none.
Zesty::Point game_area()
{
    if (Zesty::gZestyApp)
        return {Zesty::gZestyApp->mWidth, Zesty::gZestyApp->mHeight};
    return tinbox::Skin::base_size();
}

tinbox::Skin& effects_skin()
{
    return tinbox::Skin::required("Interface hints");
}

} // namespace

// A hint without a spot updates and draws nothing here; the effects below override both.
void InterfaceHint::update(float seconds)
{
    if (spot_)
        spot_->update(seconds);
}

void InterfaceHint::draw(Zesty::Graphics& graphics)
{
    if (spot_ && spot_->is_visible())
        spot_->draw(&graphics);
}

void InterfaceHintList::update(float seconds)
{
    for (auto it = hints_.begin(); it != hints_.end();) {
        // The finished check comes before the update, so a hint that finishes during its own
        // update stays until the next call, when it is erased without another update.
        if ((*it)->is_finished()) {
            it = hints_.erase(it);
            continue;
        }
        (*it)->update(seconds);
        ++it;
    }
}

void InterfaceHintList::draw(Zesty::Graphics& graphics)
{
    for (const InterfaceHintRef& hint : hints_)
        if (!hint->is_finished())
            hint->draw(graphics);
}

void InterfaceHintList::finish_all()
{
    // Only marks the hints; they leave the list on its next update.
    for (const InterfaceHintRef& hint : hints_)
        hint->finish();
}

// ---- cell break ----

namespace {

// One breaking piece: its animation, its own copy of the break path, the controller walking that
// copy, and the skin offset of its image.
struct Piece {
    std::shared_ptr<tinbox::AnimationSpot> spot;
    std::shared_ptr<tinbox::PositionsPath> path;
    std::shared_ptr<tinbox::PositionsPathController> controller;
    Zesty::Point offset;
};

tinbox::PositionsPath& break_path()
{
    // One path for the whole run, shared by every break. Each piece copies it before rotating or
    // mirroring, so the shared path keeps its loaded shape.
    static tinbox::PositionsPath path;
    return path;
}

// One piece per entry; each entry names the piece's animation in the skin and holds its speed
// attribute and offset.
constexpr const char* piece_paths[] = {"root/cell_broke/top_left", "root/cell_broke/top_right",
    "root/cell_broke/down_left", "root/cell_broke/down_right", "root/cell_broke/center"};

} // namespace

struct CellBreakInterfaceHint::Pieces {
    std::list<Piece> pieces;
    Zesty::Point origin;

    // Where the piece stands on the screen now.
    void screen_position(const Piece& piece, float& x, float& y) const
    {
        // Positions are relative to the path's first point, so every piece starts at origin +
        // offset. E.g. first point (40, 10), controller at (55, 30), origin (200, 300) and offset
        // (5, 0) give (220, 320).
        const Zesty::Point& first = piece.path->position(0);
        x = static_cast<float>(origin.mX + piece.offset.mX) + piece.controller->x() - static_cast<float>(first.mX);
        y = static_cast<float>(origin.mY + piece.offset.mY) + piece.controller->y() - static_cast<float>(first.mY);
    }
};

CellBreakInterfaceHint::CellBreakInterfaceHint(const Zesty::Point& cell_position) : pieces_(std::make_unique<Pieces>())
{
    tinbox::Skin& skin = effects_skin();
    pieces_->origin = cell_position;
    tinbox::PositionsPath& shared = break_path();
    // Only the first break loads the path; if it stays empty, every break throws.
    if (shared.size() == 0)
        shared.load(skin.image("root/cell_broke/path"));
    if (shared.size() == 0)
        throw std::runtime_error("The cell break path \"root/cell_broke/path\" has no points");
    for (const char* path : piece_paths) {
        Piece piece;
        piece.spot = std::make_shared<tinbox::AnimationSpot>();
        tinbox::apply_animation_skin(*piece.spot, path, skin);
        piece.spot->set_hide_when_finished(false);
        piece.spot->play();
        piece.path = std::make_shared<tinbox::PositionsPath>(shared);
        // The angle lies between -5π/8 and -9π/16 (about -112.5° to -101.25°). Rotating about the
        // first point keeps each piece's start fixed.
        const float angle = random_chance() * pi / 16.0f - pi / 2.0f - pi / 8.0f;
        piece.path->rotate(angle, piece.path->position(0));
        if (random_chance() < 0.5f)
            piece.path->mirror();
        piece.controller = std::make_shared<tinbox::PositionsPathController>(piece.path.get());
        piece.controller->start(false);
        piece.controller->set_speed(static_cast<float>(skin.int_attribute(path, "speed")));
        piece.offset = skin.offset(path);
        // The piece is placed before its first update, so the first draw shows it at its start.
        float x = 0.0f;
        float y = 0.0f;
        pieces_->screen_position(piece, x, y);
        piece.spot->set_exact_position(x, y);
        pieces_->pieces.push_back(std::move(piece));
    }
}

CellBreakInterfaceHint::~CellBreakInterfaceHint() = default;

void CellBreakInterfaceHint::update(float seconds)
{
    Pieces& p = *pieces_;
    // finish is called once no pieces remain, and the list erases the hint on its next update.
    if (p.pieces.empty())
        finish();
    const Zesty::Point area = game_area();
    for (auto it = p.pieces.begin(); it != p.pieces.end();) {
        float x = 0.0f;
        float y = 0.0f;
        p.screen_position(*it, x, y);
        // A piece leaves when it is wholly left of the area, past its right edge or below its
        // bottom, measured where it stood after the previous update; going above the top does not
        // remove it.
        const bool off_screen = x + static_cast<float>(it->spot->frame_size().mX) < 0.0f ||
                                x > static_cast<float>(area.mX) || y > static_cast<float>(area.mY);
        if (off_screen || it->controller->is_finished()) {
            it = p.pieces.erase(it);
            continue;
        }
        it->controller->update(seconds);
        // Speed grows by 5% on each call whatever seconds is, e.g. 200 becomes 210, then 220.5.
        it->controller->set_speed(it->controller->speed() * 1.05f);
        it->spot->update(seconds);
        // The position is taken again after moving, so the spot draws where the controller now
        // stands.
        p.screen_position(*it, x, y);
        it->spot->set_exact_position(x, y);
        ++it;
    }
}

void CellBreakInterfaceHint::draw(Zesty::Graphics& graphics)
{
    // Each piece draws its own spot; the base class's spot is not used.
    for (const Piece& piece : pieces_->pieces)
        piece.spot->draw(&graphics);
}

int CellBreakInterfaceHint::piece_count() const
{
    return static_cast<int>(pieces_->pieces.size());
}

bool CellBreakInterfaceHint::is_path_loaded()
{
    return break_path().size() > 0;
}

// ---- rain ----

namespace {

// The previous position is the one before the last update; the streak runs from it to the current
// position.
struct Drop {
    float previous_x = 0.0f;
    float previous_y = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float velocity_x = 0.0f;
    float velocity_y = 0.0f;
    float acceleration_y = 0.0f;
};

} // namespace

struct RainInterfaceHint::Drops {
    std::list<Drop> drops;
};

RainInterfaceHint::RainInterfaceHint() : drops_(std::make_unique<Drops>()) {}

RainInterfaceHint::~RainInterfaceHint() = default;

void RainInterfaceHint::update(float seconds)
{
    const Zesty::Point area = game_area();
    auto& drops = drops_->drops;
    // The wanted count is intensity × 150 rounded and never below zero; e.g. 0.4 gives 60 drops.
    const std::size_t wanted = static_cast<std::size_t>(std::max(0, static_cast<int>(intensity * 150.0f + 0.5f)));
    while (drops.size() < wanted) {
        // New drops start at y 0 at a random x. They fall at 50 to 50·(1 + intensity) pixels per
        // second and gain 300 to 500 per second squared, while velocity_x stays 0.
        Drop drop;
        drop.x = drop.previous_x = static_cast<float>(area.mX) * random_chance();
        drop.velocity_y = (random_chance() * intensity + 1.0f) * 50.0f;
        drop.acceleration_y = 300.0f + random_chance() * 200.0f;
        drops.push_back(drop);
    }
    for (auto it = drops.begin(); it != drops.end();) {
        // Drops are refilled before expired ones are removed, so the count can sit below wanted
        // until the next call. A lower intensity adds no drops but removes none early.
        if (it->y >= static_cast<float>(area.mY)) {
            it = drops.erase(it);
            continue;
        }
        it->previous_x = it->x;
        it->previous_y = it->y;
        // The position moves with the old velocity before the velocity gains its acceleration.
        it->x += seconds * it->velocity_x;
        it->y += seconds * it->velocity_y;
        it->velocity_y += seconds * it->acceleration_y;
        ++it;
    }
}

void RainInterfaceHint::draw(Zesty::Graphics& graphics)
{
    // The context's colour is saved here and restored after drawing.
    const Zesty::Color saved = graphics.mColor;
    for (const Drop& d : drops_->drops) {
        const int px = static_cast<int>(d.previous_x);
        const int py = static_cast<int>(d.previous_y);
        const int x = static_cast<int>(d.x);
        const int y = static_cast<int>(d.y);
        graphics.SetColor(Zesty::Color(200, 200, 200, 125));
        graphics.DrawLine(px, py, x, y);
        // Two fainter lines, one pixel to each side, widen the streak.
        graphics.SetColor(Zesty::Color(200, 200, 200, 100));
        graphics.DrawLine(static_cast<int>(d.previous_x - 1.0f), static_cast<int>(d.previous_y + 1.0f),
            static_cast<int>(d.x - 1.0f), static_cast<int>(d.y - 1.0f));
        graphics.DrawLine(static_cast<int>(d.previous_x + 1.0f), static_cast<int>(d.previous_y + 1.0f),
            static_cast<int>(d.x + 1.0f), static_cast<int>(d.y - 1.0f));
    }
    graphics.SetColor(saved);
}

int RainInterfaceHint::drop_count() const
{
    return static_cast<int>(drops_->drops.size());
}

// ---- task complete ----

namespace {

struct Block {
    std::shared_ptr<Zesty::Image> image;
    std::shared_ptr<tinbox::PositionsPath> path;
    std::shared_ptr<tinbox::PositionsPathController> controller;
    float path_offset_x = 0.0f;
    float path_offset_y = 0.0f;
    float start_x = 0.0f;
    float start_y = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float turn = 1.0f;
};

struct BlockTrail {
    std::shared_ptr<Zesty::Image> image;
    int x = 0;
    int y = 0;
    float angle = 0.0f;
    float alpha = 1.0f;
};

} // namespace

// Unlike the cell break path, each hint loads this path from the skin; every block copies it.
struct TaskCompleteInerfaceHint::Blocks {
    std::list<Block> blocks;
    std::list<BlockTrail> trail;
    tinbox::PositionsPath path;
};

TaskCompleteInerfaceHint::TaskCompleteInerfaceHint(const TaskIcon& icon) : blocks_(std::make_unique<Blocks>())
{
    Blocks& b = *blocks_;
    b.path.load(effects_skin().image("root/task_complete_block_path"));
    if (b.path.size() == 0)
        throw std::runtime_error("The task block path \"root/task_complete_block_path\" has no points");
    int x = icon.x;
    const int y = icon.y;
    for (const std::shared_ptr<Zesty::Image>& image : icon.blocks) {
        Block block;
        block.image = image;
        // Blocks start at the icon's position, each one step right of the one before.
        block.start_x = block.x = static_cast<float>(x);
        block.start_y = block.y = static_cast<float>(y);
        // turn picks the rotation direction: the angle changes by one unit per second either way.
        block.turn = random_chance() < 0.5f ? -1.0f : 1.0f;
        block.path = std::make_shared<tinbox::PositionsPath>(b.path);
        const float sx = 1.0f + random_chance();
        const float sy = 1.0f + random_chance();
        // Each axis is stretched by 1 to 2 about (0, 0). The offsets below are taken after
        // scaling, so the block still starts exactly on its icon.
        block.path->scale(sx, sy, Zesty::Point(0, 0));
        if (random_chance() < 0.5f)
            block.path->mirror();
        block.controller = std::make_shared<tinbox::PositionsPathController>(block.path.get());
        block.controller->set_speed(100.0f);
        block.controller->start(false);
        // Subtracting the first point makes the path relative: at the first point, controller
        // position plus offset equals zero, leaving the start.
        block.path_offset_x = -static_cast<float>(block.path->position(0).mX);
        block.path_offset_y = -static_cast<float>(block.path->position(0).mY);
        b.blocks.push_back(std::move(block));
        x += icon.step;
    }
}

TaskCompleteInerfaceHint::~TaskCompleteInerfaceHint() = default;

void TaskCompleteInerfaceHint::update(float seconds)
{
    Blocks& b = *blocks_;
    // Finishing waits until the trail has faded too, so the last copies are still drawn.
    if (b.blocks.empty() && b.trail.empty())
        finish();
    for (auto it = b.trail.begin(); it != b.trail.end();) {
        // Alpha falls by 10 per second and stops at 0. A copy at 0 is erased on the following
        // call, so each lasts about 0.1 seconds plus one call.
        if (it->alpha == 0.0f) {
            it = b.trail.erase(it);
            continue;
        }
        it->alpha -= 10.0f * seconds;
        if (it->alpha < 0.0f)
            it->alpha = 0.0f;
        ++it;
    }
    for (auto it = b.blocks.begin(); it != b.blocks.end();) {
        if (it->controller->is_finished()) {
            it = b.blocks.erase(it);
            continue;
        }
        // The trail copy records the position and angle before this step's move.
        b.trail.push_back({it->image, static_cast<int>(it->x), static_cast<int>(it->y), it->angle, 1.0f});
        it->angle += seconds * it->turn;
        it->controller->update(seconds);
        // Speed gains 1500 per second of elapsed time, e.g. 100 becomes 115 after 0.01 seconds.
        it->controller->set_speed(it->controller->speed() + 1500.0f * seconds);
        it->x = it->controller->x() + it->path_offset_x + it->start_x;
        it->y = it->controller->y() + it->path_offset_y + it->start_y;
        ++it;
    }
}

void TaskCompleteInerfaceHint::draw(Zesty::Graphics& graphics)
{
    Blocks& b = *blocks_;
    // Trail copies are blitted straight onto the target image, so translation is added by hand.
    // The clip is the copy's rectangle widened by 5 pixels on each side and cut to the context's
    // clip.
    if (Zesty::Image* target = graphics.mDestImage) {
        const int tx = static_cast<int>(graphics.mTransX);
        const int ty = static_cast<int>(graphics.mTransY);
        for (const BlockTrail& copy : b.trail) {
            if (copy.alpha <= 0.0f || !copy.image)
                continue;
            const int w = copy.image->mWidth;
            const int h = copy.image->mHeight;
            const Zesty::Rect clip =
                Zesty::Rect(copy.x + tx - 5, copy.y + ty - 5, w + 10, h + 10).Intersection(graphics.mClipRect);
            target->BlitRotated(copy.image.get(), static_cast<float>(copy.x + tx), static_cast<float>(copy.y + ty),
                Zesty::Rect(0, 0, w, h), clip,
                Zesty::Color(255, 255, 255, static_cast<int>(copy.alpha * 255.0f + 0.5f)), Zesty::DRAWMODE_NORMAL,
                copy.angle, 0.0f, 0.0f);
        }
    }
    // Blocks are drawn after the trail, on top of it.
    for (const Block& block : b.blocks)
        if (block.image)
            graphics.DrawImageRotatedF(block.image.get(), block.x, block.y, block.angle);
}

int TaskCompleteInerfaceHint::block_count() const
{
    return static_cast<int>(blocks_->blocks.size());
}

} // namespace quarn::lexorb
