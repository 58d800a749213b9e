/*
 * Runs a snowfall over the whole control. Submitting a word from the settings file's snowfall list
 * starts it: the level clock slows to half speed, the time left counts down and is handed to the
 * game each tick, and batches of skinned flakes appear above the top edge up to a cap. Cursor
 * moves past a threshold leave short-lived winds that push nearby flakes. Drawing removes flakes
 * that fall below the control.
 */
#include "game/decor/SnowfallControl.h"

#include "game/app/Paths.h"
#include "game/board/Word.h"
#include "game/core/Game.h"
#include "game/core/LevelTime.h"
#include "game/effects/RainManager.h"
#include "platform/system/crt_random.h"
#include "tinbox/FlatXmlDocument.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <cmath>

namespace quarn::lexorb {

namespace {

const std::string snowfall_path = "root/snowfall";

// Without a skin the value is 0; for flakes_at_once or max_flakes that means no flakes spawn.
float skin_float(const char* attribute)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    return skin ? skin->float_attribute(snowfall_path, attribute) : 0.0f;
}

int skin_int(const char* attribute)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    return skin ? skin->int_attribute(snowfall_path, attribute) : 0;
}

} // namespace

struct SnowfallControl::State {
    bool active = false;
    Zesty::Point last_cursor{-1, -1};
    bool cursor_seen = false;
    float spawn_countdown = 0.0f;
    float flakes_delay = skin_float("flakes_delay");
    int flakes_at_once = skin_int("flakes_at_once");
    int max_flakes = skin_int("max_flakes");
    float time_to_stop = skin_float("time_to_stop");
    float remaining = 0.0f;
    std::set<std::string> words;
    std::vector<Flake> flakes;
    std::vector<Wind> winds;
};

SnowfallControl::SnowfallControl(tinbox::Control* parent, Game* game)
    : SnowfallControl(parent, game, local_settings_file_path())
{
}

SnowfallControl::SnowfallControl(tinbox::Control* parent, Game* game, const std::string& settings_file)
    : tinbox::Control(parent, ""), game_(game), snowfall_(std::make_unique<State>())
{
    set_position(Zesty::Point(0, 0));
    // The parent's size also sets the width that flakes spawn across and the height they fall out
    // at.
    set_size(parent->size());
    tinbox::FlatXmlDocument settings;
    if (!settings.load(settings_file.c_str()))
        return;
    for (const std::string& word : split_list(settings.get("snowfall/@words", "")))
        snowfall_->words.insert(word);
}

SnowfallControl::~SnowfallControl() = default;

bool SnowfallControl::is_active() const { return snowfall_->active; }
float SnowfallControl::remaining() const { return snowfall_->remaining; }
const std::set<std::string>& SnowfallControl::words() const { return snowfall_->words; }
const std::vector<SnowfallControl::Flake>& SnowfallControl::flakes() const { return snowfall_->flakes; }
const std::vector<SnowfallControl::Wind>& SnowfallControl::winds() const { return snowfall_->winds; }

void SnowfallControl::start(float seconds)
{
    snowfall_->active = true;
    snowfall_->spawn_countdown = 0.0f;
    snowfall_->remaining = seconds;
    // With no level time the snowfall runs without slowing anything.
    if (LevelTime* time = game_ ? game_->level_time() : nullptr)
        time->set_speed(0.5f);
}

void SnowfallControl::stop(bool drop_flakes)
{
    snowfall_->active = false;
    if (game_) {
        if (LevelTime* time = game_->level_time())
            time->set_speed(1.0f);
        game_->set_snowfall_seconds(0.0f);
    }
    // A timeout stops with the flakes kept, letting them fall out; the level-end handlers drop
    // them at once.
    if (drop_flakes)
        snowfall_->flakes.clear();
}

void SnowfallControl::on_level_complete() { stop(true); }
void SnowfallControl::on_level_failed() { stop(true); }

void SnowfallControl::on_word_submitted(Word* word)
{
    // A word submitted while snow falls neither restarts nor extends it.
    if (snowfall_->active || !word)
        return;
    if (snowfall_->words.count(word->letters()) == 0)
        return;
    start(snowfall_->time_to_stop);
}

void SnowfallControl::add_flake()
{
    Flake flake;
    flake.spot = std::make_shared<tinbox::AnimationSpot>();
    tinbox::apply_animation_skin(*flake.spot, snowfall_path + "/snowflake");
    flake.spot->play();
    // x spans 0 to the control's width as the draw goes from 0 to 32767. Starting one frame height
    // above 0 puts the flake just out of sight.
    const float x = static_cast<float>(platform::crt_rand()) / 32767.0f * static_cast<float>(size().mX);
    flake.spot->set_exact_position(x, -static_cast<float>(flake.spot->frame_size().mY));
    // Fall speed is 50 to 150 per second. velocity_x stays 0, so only winds move flakes sideways.
    flake.velocity_y = 50.0f + static_cast<float>(platform::crt_rand()) * 100.0f / 32767.0f;
    snowfall_->flakes.push_back(std::move(flake));
}

void SnowfallControl::on_tick(float seconds)
{
    State& s = *snowfall_;
    if (s.active) {
        s.remaining -= seconds;
        if (s.remaining <= 0.0f) {
            stop(false);
            return;
        }
        if (game_)
            game_->set_snowfall_seconds(s.remaining);
        s.spawn_countdown -= seconds;
        // Example: with a delay of 0.5, 3 at once and a cap of 10, the first tick spawns 3 because
        // the countdown starts at 0. Then every 0.5 s a batch follows, giving 6, 9, then 10, where
        // the cap ends the loop.
        if (s.spawn_countdown < 0.0f) {
            s.spawn_countdown = s.flakes_delay;
            for (int i = 0; i < s.flakes_at_once && static_cast<int>(s.flakes.size()) < s.max_flakes; ++i)
                add_flake();
        }
    }

    // Winds fade linearly: life drops from 1 to 0 over one second and scales the starting force,
    // so halfway a base force of 100 pushes 50.
    std::erase_if(s.winds, [seconds](Wind& wind) {
        wind.life -= seconds;
        if (wind.life <= 0.0f)
            return true;
        wind.force_x = wind.life * wind.base_force_x;
        wind.force_y = wind.life * wind.base_force_y;
        return false;
    });

    for (Flake& flake : s.flakes) {
        flake.spot->update(seconds);
        float x = 0.0f, y = 0.0f;
        flake.spot->exact_position(x, y);
        float wind_x = 0.0f, wind_y = 0.0f;
        for (const Wind& wind : s.winds) {
            if (std::hypot(wind.x - x, wind.y - y) < wind_reach) {
                wind_x += wind.force_x;
                wind_y += wind.force_y;
            }
        }
        x += (flake.velocity_x + wind_x) * seconds;
        y += (flake.velocity_y + wind_y) * seconds;
        flake.spot->set_exact_position(x, y);
    }
}

tinbox::EventResult SnowfallControl::accept_event(events::Event& event)
{
    // While no flakes exist, cursor moves are not taken, so last_cursor keeps the position from
    // before.
    return tinbox::EventResult(!snowfall_->flakes.empty() && dynamic_cast<tinbox::PositionEvent*>(&event) != nullptr);
}

tinbox::EventResult SnowfallControl::handle_event(events::Event& event)
{
    const auto* move = dynamic_cast<tinbox::PositionEvent*>(&event);
    if (!move)
        return tinbox::EventResult(false);
    State& s = *snowfall_;
    const Zesty::Point cursor = move->cursor_position();
    if (!s.cursor_seen) {
        s.cursor_seen = true;
        s.last_cursor = cursor;
        return tinbox::EventResult(false);
    }
    const float dx = static_cast<float>(cursor.mX - s.last_cursor.mX);
    const float dy = static_cast<float>(cursor.mY - s.last_cursor.mY);
    if (std::hypot(dx, dy) > wind_threshold) {
        Wind wind;
        wind.x = static_cast<float>(s.last_cursor.mX);
        wind.y = static_cast<float>(s.last_cursor.mY);
        wind.base_force_x = wind.force_x = dx * 5.0f;
        wind.base_force_y = wind.force_y = dy * 5.0f;
        wind.life = 1.0f;
        s.winds.push_back(wind);
        // Example: three moves of 8 pixels to the right make no wind until the third, 24 pixels
        // from the start, which blows with force 120 from the first point.
        s.last_cursor = cursor;
    }
    return tinbox::EventResult(false);
}

void SnowfallControl::draw(Zesty::Graphics* graphics)
{
    State& s = *snowfall_;
    const float height = static_cast<float>(size().mY);
    std::erase_if(s.flakes, [graphics, height](const Flake& flake) {
        flake.spot->draw(graphics);
        float x = 0.0f, y = 0.0f;
        flake.spot->exact_position(x, y);
        return y > height;
    });
}

} // namespace quarn::lexorb
