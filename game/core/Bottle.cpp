/*
 * Models a bottle whose fill counts letters, capped at the last threshold read from the levels
 * file. Its level is how many thresholds the fill exceeds. add raises the fill. update drains it
 * per second by the level's rate times the drain coefficient and multiplier, spawns and culls
 * bubbles, and animates the water's surface. draw and draw_marks paint with pictures read once
 * from the skin. All state sits in a private State behind one pointer, and each change to the fill
 * is followed by recompute_level. load clamps the saved fill back within the thresholds.
 */
#include "game/core/Bottle.h"

#include "core/Exception.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/core/LevelsFile.h"
#include "platform/system/crt_random.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

QUARN_STREAM_FACTORY(quarn::lexorb::Bottle, "class quarn::lexorb::Bottle");

namespace quarn::lexorb {
namespace {

constexpr int drawn_levels = 3;
const char* const water_names[drawn_levels] = {"/water", "/water_2", "/water_3"};
const char* const surface_names[drawn_levels] = {"/water_top", "/water_top_2", "/water_top_3"};
const char* const bleb_names[drawn_levels] = {"/bleb", "/bleb_2", "/bleb_3"};
const std::string root = "root/bottle";

// Accepts a non-empty list that rises strictly and ends above 0. adjacent_find looks for the first
// pair that fails to rise, so {12, 28, 45} passes and {12, 12, 45} fails.
bool valid_thresholds(const std::vector<int>& thresholds)
{
    if (thresholds.empty() || thresholds.back() <= 0)
        return false;
    return std::adjacent_find(thresholds.begin(), thresholds.end(),
                              [](int a, int b) { return b <= a; }) == thresholds.end();
}

// A NaN or infinite value is logged and replaced by start.
float read_finite(io::IStream& in, float start, const char* name)
{
    float value = start;
    in.read(value);
    if (std::isfinite(value))
        return value;
    log_text(game_log(), "Saved bottle: ") << name << " is not a number; reads as " << start << '\n';
    return start;
}

} // namespace

void parse_float_list(const std::string& text, std::vector<float>& list)
{
    list.clear();
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
    const char* at = begin;
    while (at < end) {
        char* stop = nullptr;
        const float value = std::strtof(at, &stop);
        // stop == at means no number could be read there; the list keeps what came before it.
        if (stop == at || !std::isfinite(value))
            break;
        list.push_back(value);
        at = stop + 1; // one separator after each number
    }
}

// The path is built before the mover, which holds a pointer to it, because members are built in
// declaration order; each bubble thus moves along its own copy.
Bottle::BlebData::BlebData(const tinbox::PositionsPath& turned)
    : path(std::make_unique<tinbox::PositionsPath>(turned)),
      mover(std::make_unique<tinbox::PositionsPathController>(path.get()))
{
}

Bottle::BlebData::~BlebData() = default;

struct Bottle::State {
    // Number of thresholds strictly below the fill.
    int level = 0;
    float fill = 0.0f;
    float drain_k = 1.0f;
    int glass_height = 0;
    // Glass height divided by the last threshold, so a full bottle fills the glass.
    float pixels_per_letter = 0.0f;
    float drain_multiplier = 1.0f;
    std::vector<int> thresholds;
    std::vector<float> rates;
    Zesty::Point position;

    std::array<Zesty::Image*, drawn_levels> water{};
    std::array<Zesty::Image*, drawn_levels> blebs{};
    Zesty::Image* mark_2 = nullptr;
    Zesty::Image* mark_3 = nullptr;
    Zesty::Image* mark_gag = nullptr;
    Zesty::Image* glass = nullptr;
    tinbox::PositionsPath bleb_path;
    Zesty::Point mark_1_at;
    Zesty::Point mark_2_at;
    std::array<tinbox::AnimationSpot, drawn_levels> surfaces;
    std::vector<std::shared_ptr<BlebData>> bubbles;

    int glass_width() const { return glass ? glass->GetWidth() : 0; }
    // Levels past the pictures draw as the highest.
    int drawn_level() const { return std::clamp(level, 0, drawn_levels - 1); }
    tinbox::AnimationSpot& surface() { return surfaces[static_cast<std::size_t>(drawn_level())]; }

    // Counts down from the top threshold until one lies below the fill, relying on ascending
    // thresholds: with {12, 28, 45}, fill 12 gives 0, fill 12.5 gives 1 and fill 45 gives 2.
    void recompute_level()
    {
        int n = static_cast<int>(thresholds.size());
        while (n > 0 && !(static_cast<float>(thresholds[static_cast<std::size_t>(n - 1)]) < fill))
            --n;
        level = n;
    }

    void read_levels(const std::string& file)
    {
        const LevelsFileValues values(file);
        std::string text;
        std::vector<float> numbers;
        if (values.text("bottle/@groups", text))
            parse_float_list(text, numbers);
        // Group limits are cut to whole letters.
        for (float n : numbers)
            thresholds.push_back(static_cast<int>(n));
        if (values.text("bottle/@dec_ps", text))
            parse_float_list(text, rates);
        // The groups text is read again for the log because text may now hold the rates. Cleared
        // thresholds make add do nothing.
        if (!valid_thresholds(thresholds)) {
            log_text(game_log(), file.c_str())
                << ": bottle/@groups = \"" << (values.text("bottle/@groups", text) ? text : std::string())
                << "\" must be ascending numbers ending above 0; the bottle stays empty\n";
            thresholds.clear();
        }
    }

    void read_skin(tinbox::Skin& skin)
    {
        position = skin.position(root);
        for (int i = 0; i < drawn_levels; ++i) {
            water[static_cast<std::size_t>(i)] = skin.image(root + water_names[i]);
            blebs[static_cast<std::size_t>(i)] = skin.image(root + bleb_names[i]);
        }
        mark_2 = skin.image(root + "/mark_2");
        mark_3 = skin.image(root + "/mark_3");
        mark_gag = skin.image(root + "/mark_gag");
        glass = skin.image(root + "/glass");
        bleb_path.load(skin.image(root + "/bleb_path"));
        const Zesty::Point mark_1 = skin.offset(root + "/mark_1");
        const Zesty::Point mark_2 = skin.offset(root + "/mark_2");
        mark_1_at = Zesty::Point(position.mX + mark_1.mX, position.mY + mark_1.mY);
        mark_2_at = Zesty::Point(position.mX + mark_2.mX, position.mY + mark_2.mY);
        for (int i = 0; i < drawn_levels; ++i) {
            tinbox::AnimationSpot& spot = surfaces[static_cast<std::size_t>(i)];
            tinbox::apply_animation_skin(spot, root + surface_names[i], skin);
            spot.play();
        }
        glass_height = glass->GetHeight();
    }

    // Each bubble gets the bubble path turned about its first point by an angle from -0.125 to
    // 0.125, a speed from 40 to 80, and a horizontal offset within half the glass width either
    // side. Each value is scaled from one random number over 0..32767.
    void add_bubble()
    {
        const int r1 = platform::crt_rand();
        const int r2 = platform::crt_rand();
        const int r3 = platform::crt_rand();
        tinbox::PositionsPath turned = bleb_path;
        const float angle = static_cast<float>(r1) * (1.0f / 32767.0f) * 0.25f - 0.125f;
        turned.rotate(angle, turned.position(0));
        auto bubble = std::make_shared<BlebData>(turned);
        bubble->mover->set_speed(static_cast<float>(r2) * (40.0f / 32767.0f) + 40.0f);
        bubble->mover->start(false);
        const auto width = static_cast<float>(glass_width());
        bubble->x_offset = static_cast<int>(static_cast<float>(r3) * width * (1.0f / 32767.0f) - width / 2.0f + 0.5f);
        bubbles.push_back(std::move(bubble));
    }

    // Path and offsets are measured from the glass's bottom-right corner, so growing x and y move
    // a bubble left and up.
    Zesty::Point bubble_at(const BlebData& bubble) const
    {
        return Zesty::Point(
            position.mX + glass_width() - (bubble.x_offset + static_cast<int>(bubble.mover->x())),
            position.mY + glass_height - (bubble.y_offset + static_cast<int>(bubble.mover->y())));
    }
};

Bottle::Bottle() : Bottle(levels_file_path(), tinbox::Skin::instance()) {}

Bottle::Bottle(const std::string& levels_file, tinbox::Skin* skin) : state_(std::make_unique<State>())
{
    state_->read_levels(levels_file);
    if (skin)
        state_->read_skin(*skin);
    // Without thresholds the scale stays 0 and no water is drawn.
    if (!state_->thresholds.empty())
        state_->pixels_per_letter =
            static_cast<float>(state_->glass_height) / static_cast<float>(state_->thresholds.back());
}

Bottle::~Bottle() = default;

Bottle::Bottle(const Bottle&) : io::Object()
{
    throw_exception("NOT IMPLEMENTED");
}

void Bottle::save(io::OStream& out) const
{
    // Writes record version 0, then the fields in the order load reads them.
    out.write_u32(0);
    out.write(std::int32_t{state_->level});
    out.write(state_->fill);
    out.write(state_->drain_k);
    out.write(state_->drain_multiplier);
}

void Bottle::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(state_->level);
    state_->fill = read_finite(in, 0.0f, "fill");
    state_->drain_k = read_finite(in, 1.0f, "drain coefficient");
    state_->drain_multiplier = read_finite(in, 1.0f, "drain multiplier");
    // The file's thresholds hold: a fill beyond them or a level that disagrees is mended.
    const float capacity = state_->thresholds.empty() ? 0.0f : static_cast<float>(state_->thresholds.back());
    state_->fill = std::clamp(state_->fill, 0.0f, capacity);
    // The level is derived from the clamped fill, replacing the saved one.
    state_->recompute_level();
}

void Bottle::add(int letters)
{
    if (state_->thresholds.empty())
        return;
    // Capped at the last threshold: with {12, 28, 45}, fill 40 plus 10 letters stays at 45, level
    // 2.
    state_->fill = std::min(state_->fill + static_cast<float>(letters),
                            static_cast<float>(state_->thresholds.back()));
    state_->recompute_level();
}

void Bottle::reset()
{
    state_->fill = 0.0f;
    state_->recompute_level();
}

void Bottle::update(float seconds)
{
    State& s = *state_;
    const auto level = static_cast<std::size_t>(s.level);
    // The level's rate per second times the coefficient. A level with no rate drains one letter
    // per call, whatever the time. With rates {1, 2}, level 1, coefficient 1 and 0.5 s, the drain
    // is 1 letter, or 0.5 under rain.
    const float drain = level < s.rates.size() ? s.rates[level] * s.drain_k * seconds : 1.0f;
    s.fill = std::max(s.fill - drain * s.drain_multiplier, 0.0f);
    s.recompute_level();

    // At most one new bubble per update, while there are fewer bubbles than whole letters in the
    // bottle.
    if (s.fill > 1.0f && s.bleb_path.size() > 0 && static_cast<float>(s.bubbles.size()) < std::trunc(s.fill))
        s.add_bubble();

    const int bleb_width = s.blebs[0] ? s.blebs[0]->GetWidth() : 0;
    // Screen y of the water's surface.
    const float water_top = static_cast<float>(s.position.mY + s.glass_height) - s.pixels_per_letter * s.fill;
    // Bubbles that left the glass sideways or rose above the water are dropped before moving; the
    // rest advance.
    std::erase_if(s.bubbles, [&](const std::shared_ptr<BlebData>& bubble) {
        const Zesty::Point at = s.bubble_at(*bubble);
        if (at.mX < s.position.mX || at.mX > s.position.mX + s.glass_width() - bleb_width ||
            water_top > static_cast<float>(at.mY))
            return true;
        bubble->mover->update(seconds);
        return false;
    });
    // Only the drawn level's surface animates.
    s.surface().update(seconds);
}

void Bottle::set_drain_k(float k)
{
    state_->drain_k = k;
}

void Bottle::set_rain_drain()
{
    state_->drain_multiplier = 0.5f;
}

void Bottle::reset_drain()
{
    state_->drain_multiplier = 1.0f;
}

int Bottle::level() const
{
    return state_->level;
}

float Bottle::fill() const
{
    return state_->fill;
}

float Bottle::drain_k() const
{
    return state_->drain_k;
}

float Bottle::drain_multiplier() const
{
    return state_->drain_multiplier;
}

const std::vector<int>& Bottle::thresholds() const
{
    return state_->thresholds;
}

const std::vector<std::shared_ptr<Bottle::BlebData>>& Bottle::blebs() const
{
    return state_->bubbles;
}

void Bottle::draw(Zesty::Graphics& graphics)
{
    State& s = *state_;
    if (!s.glass)
        return;
    const auto drawn = static_cast<std::size_t>(s.drawn_level());
    tinbox::AnimationSpot& surface = s.surface();
    const int surface_height = surface.frame_size().mY;
    // Water height in rounded pixels, capped so the surface animation still fits in the glass: 4
    // pixels per letter and fill 10.4 give 42.
    const int water = std::min(static_cast<int>(s.pixels_per_letter * s.fill + 0.5f), s.glass_height - surface_height);
    const int top = std::max(s.glass_height - water, 0);
    // The water picture is cut from the same rows the water covers in the glass.
    if (water > 0)
        graphics.DrawImageRegion(s.water[drawn], s.position.mX, s.position.mY + top,
                                 Zesty::Rect(0, top, s.glass_width(), water));
    for (const auto& bubble : s.bubbles) {
        const Zesty::Point at = s.bubble_at(*bubble);
        graphics.DrawImage(s.blebs[drawn], at.mX, at.mY);
    }
    // The surface sits right on top of the water.
    surface.set_position(Zesty::Point(s.position.mX, s.position.mY + top - surface_height));
    surface.draw(&graphics);
    // The glass goes last, over the water and bubbles.
    graphics.DrawImage(s.glass, s.position.mX, s.position.mY);
}

void Bottle::draw_marks(Zesty::Graphics& graphics)
{
    State& s = *state_;
    if (!s.mark_gag)
        return;
    const int level = s.drawn_level();
    // The first mark shows mark_2 at level 1, mark_3 at level 2 and mark_gag otherwise; the second
    // shows mark_3 only at level 2.
    graphics.DrawImage(level == 1 ? s.mark_2 : level == 2 ? s.mark_3 : s.mark_gag, s.mark_1_at.mX, s.mark_1_at.mY);
    graphics.DrawImage(level == 2 ? s.mark_3 : s.mark_gag, s.mark_2_at.mX, s.mark_2_at.mY);
}

} // namespace quarn::lexorb
