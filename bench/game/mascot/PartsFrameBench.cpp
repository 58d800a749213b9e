// One frame of a full board with every effect around it, with the pictures of the packed
// game folder: full rain, ten flying numbers, five breaking cells, the bottle at level 2
// with its bubbles, the progress bar's closing animation, the frozen clock and the
// talking mascot. Timed against four full-screen SDL_BlitSurface alpha blends in the same
// run; the counters give the whole frame's share of that reference, the effects' own
// share and the effects' allocations per frame (the effects are topped up between frames,
// outside the timing).
#include "bench/support/BoardFrame.h"
#include "bench/support/FrameBudget.h"
#include "engine/ZestyAppBase.h"
#include "engine/resources/PakInterface.h"
#include "game/app/Paths.h"
#include "game/core/Bottle.h"
#include "game/core/LevelProgress.h"
#include "game/core/LevelTime.h"
#include "game/effects/FloatingPoints.h"
#include "game/effects/InterfaceHints.h"
#include "game/mascot/Chameleon.h"
#include "platform/system/folders.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/Skin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
namespace tinbox = quarn::tinbox;
using Clock = std::chrono::steady_clock;

constexpr float step_seconds = 0.033f;
constexpr std::size_t flying_numbers = 10;
constexpr std::size_t breaking_cells = 5;

// The packed game folder's archive mounted and its skin made with "Common" and the
// language's group loaded; the folder and the pak interface are restored afterwards.
class PackedSkin {
public:
    PackedSkin() : folder_(platform::current_folder()), previous_(Zesty::GetPakInterface())
    {
        platform::set_current_folder(LEXORB_GAME_PACKED_DIR);
        Zesty::SetPakInterface(&pak_);
        ok_ = pak_.AddPakFile("main.pak");
        if (!ok_)
            return;
        tinbox::set_skin_language("en");
        tinbox::set_skin_file(lx::skin_file_path().c_str());
        tinbox::set_strings_file(lx::strings_file_path().c_str());
        tinbox::set_resources_file(lx::resources_file_path());
        tinbox::set_skin_base_size(800, 600);
        tinbox::create_skin(&manager_);
        tinbox::Skin::instance()->load_resources("Common");
        tinbox::Skin::instance()->load_resources("local_en");
        ok_ = !manager_.HadError();
    }
    ~PackedSkin()
    {
        Zesty::SetPakInterface(previous_);
        platform::set_current_folder(folder_);
    }
    PackedSkin(const PackedSkin&) = delete;
    PackedSkin& operator=(const PackedSkin&) = delete;
    bool ok() const { return ok_; }
    std::string error() { return manager_.GetErrorText(); }

private:
    std::string folder_;
    Zesty::PakInterfaceBase* previous_;
    Zesty::PakInterface pak_;
    Zesty::ZestyAppBase app_;
    tinbox::ResourceManager manager_{&app_};
    bool ok_ = false;
};

// The effects of the game screen over the board, stepped and drawn in the screen's order.
struct Effects {
    lx::SimpleLevelTime clock;
    lx::Bottle bottle;
    lx::LevelProgress progress;
    lx::Chameleon chameleon;
    lx::InterfaceHintList hints;
    lx::FloatingPointsList flying{0, 0, 800, 600};
    lx::SimpleFloatingPointsCreator creator;
    std::shared_ptr<lx::RainInterfaceHint> rain = std::make_shared<lx::RainInterfaceHint>();
    std::vector<std::shared_ptr<lx::CellBreakInterfaceHint>> breaks;
    std::vector<std::shared_ptr<Zesty::Image>> numbers;
    Zesty::Point time = tinbox::Skin::instance()->position("root/game/time");
    long frames = 0;

    Effects()
    {
        clock.set(300.0f);
        rain->intensity = 1.0f;
        hints.add(rain);
        chameleon.show();
        chameleon.say("Look at all these letters falling from the sky!", 0.0f);
        progress.set_rows_needed(1);
        for (int k = 0; k < static_cast<int>(flying_numbers); ++k)
            numbers.push_back(creator.create_image(k % 2 ? "submit" : "water_3", 10 + 37 * k));
        // Past the rain's first drops and the first bubbles.
        for (int k = 0; k < 60; ++k) {
            top_up();
            frame_step();
        }
    }

    // Between frames: the numbers, breaks, bottle, freeze and closing kept going.
    void top_up()
    {
        for (std::size_t k = flying.flights().size(); k < flying_numbers; ++k)
            flying.add(numbers[k], {260 + 30 * static_cast<int>(k), 470});
        std::erase_if(breaks, [](const auto& hint) { return hint->is_finished() || hint->piece_count() == 0; });
        while (breaks.size() < breaking_cells) {
            breaks.push_back(
                std::make_shared<lx::CellBreakInterfaceHint>(Zesty::Point(140 + 69 * static_cast<int>(breaks.size()), 300)));
            hints.add(breaks.back());
        }
        while (bottle.level() < 2)
            bottle.add(5);
        if (!clock.is_frozen())
            clock.add_freeze(10.0f);
        if (!progress.closing()) {
            progress.set_rows(0);
            progress.finish();
        }
    }

    void frame_step()
    {
        progress.update(step_seconds);
        hints.update(step_seconds);
        bottle.update(step_seconds);
        clock.update(step_seconds);
        flying.update(step_seconds);
        chameleon.update(step_seconds);
        ++frames;
    }

    void draw(Zesty::Graphics& graphics)
    {
        bottle.draw_marks(graphics);
        progress.draw(graphics);
        clock.draw(graphics, time.mX, time.mY);
        bottle.draw(graphics);
        clock.draw_frost(graphics, time.mX, time.mY);
        chameleon.draw(graphics);
        hints.draw(graphics);
        flying.draw(graphics);
        progress.draw_top(graphics);
    }
};

void BM_BoardWithEffectsFrame(benchmark::State& state)
{
    PackedSkin skin;
    if (!skin.ok()) {
        state.SkipWithError(("the packed game folder does not load; build the game_folder target: " + skin.error()).c_str());
        return;
    }
    benchsupport::FullBoard full;
    Effects effects;
    benchsupport::FourBlends blends;

    double ours = 0;
    double effects_only = 0;
    double reference = 0;
    long allocated = 0;
    long closing_frames = 0;
    long bubble_frames = 0;
    for (auto _ : state) {
        effects.top_up();
        closing_frames += effects.progress.closing() ? 1 : 0;
        bubble_frames += effects.bottle.blebs().empty() ? 0 : 1;
        const auto t0 = Clock::now();
        full.frame();
        const auto t1 = Clock::now();
        const long before = benchsupport::allocation_count();
        effects.frame_step();
        effects.draw(*full.graphics);
        allocated += benchsupport::allocation_count() - before;
        const auto t2 = Clock::now();
        reference += blends.run();
        ours += benchsupport::seconds(t0, t2);
        effects_only += benchsupport::seconds(t1, t2);
        state.SetIterationTime(benchsupport::seconds(t0, t2));
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["share_of_4_blends"] = reference > 0 ? ours / reference : 0;
    state.counters["effects_share_of_4_blends"] = reference > 0 ? effects_only / reference : 0;
    state.counters["effect_allocations_per_frame"] = frames > 0 ? static_cast<double>(allocated) / frames : 0;
    state.counters["rain_drops"] = static_cast<double>(effects.rain->drop_count());
    state.counters["closing_frames_share"] = frames > 0 ? static_cast<double>(closing_frames) / frames : 0;
    state.counters["bubble_frames_share"] = frames > 0 ? static_cast<double>(bubble_frames) / frames : 0;
    if (!effects.chameleon.is_talking())
        state.SkipWithError("the mascot stopped talking");
}

BENCHMARK(BM_BoardWithEffectsFrame)->UseManualTime()->Iterations(500);

} // namespace
