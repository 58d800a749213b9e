/*
 * Runs a rain shower started by submitted words. The constructor reads the trigger words from a
 * settings file. A matching word moves an idle manager to starting and slows the bottle. Each tick
 * then walks starting, swelling, full and fading back to idle: it creates the rain hint, sets and
 * updates its intensity, and resets the bottle's drain at the end. save and load carry the state
 * and timer, so a loaded shower resumes.
 */
#include "game/effects/RainManager.h"

#include "core/Log.h"
#include "core/ObjectStream.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/board/Word.h"
#include "game/core/Bottle.h"
#include "game/core/Game.h"
#include "game/effects/InterfaceHints.h"
#include "tinbox/FlatXmlDocument.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace quarn::lexorb {

namespace {

// Written first in each record, ahead of the timer and state.
constexpr std::uint32_t record_version = 0;
constexpr float swell_seconds = 25.0f;
constexpr float full_seconds = 10.0f;
constexpr float fade_seconds = 25.0f;
constexpr float rest_seconds = 5.0f;

} // namespace

// E.g. "rain; storm;;drizzle" gives "rain", "storm", "" and "drizzle"; any byte up to 32 counts as
// a blank.
std::vector<std::string> split_list(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t semicolon = text.find(';', pos);
        if (semicolon == std::string::npos) {
            if (pos < text.size())
                pieces.push_back(text.substr(pos));
            return pieces;
        }
        pieces.push_back(text.substr(pos, semicolon - pos));
        pos = semicolon + 1;
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= 32)
            ++pos;
    }
}

RainManager::RainManager(Game* game) : RainManager(game, local_settings_file_path()) {}

RainManager::RainManager(Game* game, const std::string& settings_file) : game_(game)
{
    tinbox::FlatXmlDocument settings;
    // An unreadable file leaves the word set empty, so no word starts rain.
    if (!settings.load(settings_file.c_str()))
        return;
    for (const std::string& word : split_list(settings.get("rain/@words", "")))
        words_.insert(word);
}

RainManager::~RainManager() = default;

void RainManager::slow_bottle()
{
    if (Bottle* bottle = game_ ? game_->bottle() : nullptr)
        bottle->set_rain_drain();
}

void RainManager::start_rain()
{
    // A rain restored by a load before the shower got going gives way to the new one,
    // so no rain is left behind that nobody finishes.
    if (rain_)
        rain_->finish();
    rain_ = std::make_shared<RainInterfaceHint>();
    // Without a game or hint list the rain is still created and updated here, just not added to a
    // list.
    if (InterfaceHintList* hints = game_ ? game_->interface_hints() : nullptr)
        hints->add(rain_);
}

void RainManager::on_word_submitted(Word* word)
{
    if (state_ != idle || !word)
        return;
    // The word's letters must match a set entry exactly.
    if (words_.count(word->letters()) == 0)
        return;
    // Only the state changes here; the next tick creates the rain.
    state_ = starting;
    slow_bottle();
}

void RainManager::on_tick(float seconds)
{
    switch (state_) {
    case idle:
        return;
    case starting:
        timer_ = swell_seconds;
        state_ = swelling;
        start_rain();
        return;
    case swelling:
        timer_ -= seconds;
        if (timer_ <= 0.0f) {
            timer_ = full_seconds;
            state_ = full;
        } else if (rain_) {
            // Intensity rises by 0.04 per second, from 0 to 1 over the 25-second swell; e.g. 15
            // seconds left gives 0.4. The full state keeps the last value set here.
            rain_->intensity = (swell_seconds - timer_) * 0.04f;
        }
        if (rain_)
            rain_->update(seconds);
        return;
    case full:
        timer_ -= seconds;
        if (timer_ <= 0.0f) {
            timer_ = fade_seconds;
            state_ = fading;
        }
        if (rain_)
            rain_->update(seconds);
        return;
    case fading:
        timer_ -= seconds;
        if (timer_ <= 0.0f) {
            timer_ = rest_seconds;
            state_ = idle;
            // Ending the shower finishes and releases the rain hint and resets the bottle's drain.
            if (rain_)
                rain_->finish();
            rain_.reset();
            if (Bottle* bottle = game_ ? game_->bottle() : nullptr)
                bottle->reset_drain();
            return;
        }
        if (rain_) {
            // Fading runs the intensity back down: 25 seconds left gives 1, 5 left gives 0.2.
            rain_->intensity = timer_ * 0.04f;
            rain_->update(seconds);
        }
        return;
    default:
        throw std::runtime_error("NOT IMPLEMENTED");
    }
}

void RainManager::save(io::OStream& out) const
{
    out.write_u32(record_version);
    out.write(timer_);
    out.write(static_cast<std::int32_t>(state_));
}

void RainManager::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    float timer = start_timer;
    std::int32_t state = idle;
    in.read(timer);
    in.read(state);
    // A damaged record must not make every later step throw.
    if (state < idle || state > full) {
        log_text(game_log(), "A saved rain state out of range reads as no rain: ") << state << '\n';
        state = idle;
    }
    if (!std::isfinite(timer)) {
        log_text(game_log(), "A saved rain timer that is not a number reads as ") << start_timer << '\n';
        timer = start_timer;
    }
    timer_ = timer;
    state_ = static_cast<int>(state);
    if (state_ != idle) {
        start_rain();
        slow_bottle();
    }
}

} // namespace quarn::lexorb
