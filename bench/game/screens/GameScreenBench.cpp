// One step and one frame of the game screen in the running program, off screen over a
// copy of the packed game folder: a level-1 game with its full board and a word in the
// row, snow falling, the decor turning, the drops running and ten point numbers flying.
// Each iteration is the screen's on_calculate and a full paint of the widget tree (the
// screen's root control and every control on it) into the display's screen image, timed
// against four full-screen SDL_BlitSurface alpha blends of an 800x600 ARGB surface in the
// same run. The goal is a frame within four blends: the counter game_screen_per_blend
// stays at 4 or below. Both sides are timed on the thread's CPU clock, so that other
// work on a busy machine does not land on either side; the wall-clock ratio is reported
// beside it. The number topping up happens between iterations, outside the timing.
//
// The 3D run draws the same frames on the display's 3D path (the platform's software 3D
// device) and on its surfaces in the same run: blocks of frames alternate between the two,
// the switch and a few frames after it untimed, and each timed frame is the step, the
// paint and the present (where the 3D scene ends). The counter frame_3d_per_2d is the
// ratio of the mean frame times; the display recommends 3D only while it stays at 1.5 or
// below.
#include "bench/game/screens/PackedGameRun.h"
#include "bench/support/FrameBudget.h"
#include "engine/ZestyAppBase.h"
#include "engine/widget/WidgetManager.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/GameMain.h"
#include "game/board/BoardCells.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/core/LevelTime.h"
#include "game/decor/DecorAnimations.h"
#include "game/decor/SnowfallControl.h"
#include "game/effects/FloatingPoints.h"
#include "game/play/SimpleGame.h"
#include "game/profiles/User.h"
#include "game/screens/GameScreen.h"
#include "platform/system/crt_random.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using Clock = std::chrono::steady_clock;

double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr std::size_t flying_numbers = 10;
constexpr int word_letters = 3;
constexpr int warm_up_steps = 150;
// Far beyond the run: the snow never stops.
constexpr float snowfall_seconds = 3600.0f;
// The level clock is wound back before it can run out and end the level.
constexpr float clock_reserve = 30.0f;

// The program started over the packed game folder with no start screens (every resource
// group is loaded at once) and a profile manager without a profile list (nothing is
// written); the active player, done with the tutorial, holds a new game on the game
// screen, which is the only screen shown.
class GameScreenRun {
public:
    // three_d: the game drawn on the display's 3D path from the start; else on its
    // surfaces, with the automatic 3D test off as in the tests' harness.
    explicit GameScreenRun(bool three_d = false) : app_(seams()), start_(begin(app_, three_d))
    {
        if (!app_.mRunning) {
            error_ = "the program did not start over the packed game folder; build the game_folder target";
            return;
        }
        if (!set_3d(three_d))
            return;
        lx::UserManager* profiles = lx::app_user_manager();
        if (!profiles) {
            error_ = "the program made no profile manager";
            return;
        }
        // The same letters, bonuses and snow every run.
        platform::crt_srand(20261215);
        std::srand(20261215);
        try {
            user_ = std::make_shared<lx::User>();
            user_->name = "Bench";
            user_->tutorial_done = true;
            game_ = lx::SimpleGame::create();
            user_->game = game_;
            profiles->set(user_);
            screen_ = std::make_unique<lx::GameScreen>(game_.get(), "root/game");
        } catch (const std::exception& failure) {
            error_ = std::string("the game or its screen cannot be built from the packed data: ") + failure.what();
            return;
        }
        app_.screens().push_screen(screen_.get());
        // Carries the push out (and runs the screen's first step).
        app_.screens().update();
        if (app_.screens().top_screen() != screen_.get() || !app_.mWidgetManager->mScreenImage) {
            error_ = "the game screen is not shown on the display";
            return;
        }
        // Painting clips every control to its rectangle: a smaller root shows only part of
        // the screen, and a frame that draws less is no measure.
        const Zesty::Point size = screen_->control().size();
        if (size.mX < 800 || size.mY < 600) {
            error_ = "the game screen's root control is " + std::to_string(size.mX) + " x " + std::to_string(size.mY) +
                     ", not the 800 x 600 screen: the skin's \"root/game\" needs its dimensions";
            return;
        }

        spell_word();
        screen_->snowfall().start(snowfall_seconds);
        lx::SimpleFloatingPointsCreator creator;
        for (int k = 0; k < static_cast<int>(flying_numbers); ++k)
            numbers_.push_back(creator.create_image(k % 2 ? "submit" : "water_3", 10 + 37 * k));
        if (!numbers_.back()) {
            error_ = "the point numbers' styles did not load";
            return;
        }
        for (int i = 0; i < warm_up_steps; ++i) {
            top_up();
            frame();
        }
    }

    ~GameScreenRun()
    {
        if (screen_) {
            app_.screens().pop_screen();
            app_.screens().update();
        }
        screen_.reset();
        numbers_.clear();
        if (lx::UserManager* profiles = lx::app_user_manager())
            profiles->set(nullptr);
        user_.reset();
        game_.reset();
        benchsupport::end_game_run(app_, start_);
    }

    GameScreenRun(const GameScreenRun&) = delete;
    GameScreenRun& operator=(const GameScreenRun&) = delete;

    const std::string& error() const { return error_; }
    lx::GameScreen& screen() { return *screen_; }
    lx::SimpleGame& game() { return *game_; }

    // Between frames: ten numbers in flight and the level clock far from its end.
    void top_up()
    {
        lx::FloatingPointsList& flying = *game_->floating_points();
        for (std::size_t k = flying.flights().size(); k < flying_numbers; ++k)
            flying.add(numbers_[k], {200 + 40 * static_cast<int>(k), 300 + 10 * static_cast<int>(k % 3)});
        lx::LevelTime& clock = *game_->level_time();
        if (clock.limit() - clock.elapsed() < clock_reserve)
            clock.set(clock.limit());
    }

    // One fixed step of the screen and one full paint of the widget tree.
    void frame()
    {
        screen_->on_calculate();
        Zesty::WidgetManager& widgets = *app_.mWidgetManager;
        widgets.MarkAllDirty();
        widgets.PaintScreen();
    }

    // The drawn frame shown; false when the display did not show it.
    bool present() { return app_.Present(false); }

    // Switches the display to 3D or back; false (with the error set) when it did not take.
    bool set_3d(bool on)
    {
        app_.SetDisplay3D(on, true);
        if (app_.IsDisplay3D() != on) {
            error_ = on ? "the display did not switch to 3D: " + app_.mDisplay->GetLastError()
                        : "the display did not leave 3D";
            return false;
        }
        return true;
    }

    long visible_cells() const
    {
        long visible = 0;
        for (const lx::CellRef& cell : game_->board()->cell_view()->cells())
            visible += cell->is_hidden() ? 0 : 1;
        return visible;
    }

    bool drop_in_motion() const
    {
        for (const std::shared_ptr<lx::Drops>& drops : screen_->drops())
            if (drops->state() != lx::Drops::waiting)
                return true;
        return false;
    }

private:
    static lx::GameStart begin(lx::App& app, bool three_d)
    {
        if (!three_d) {
            // The program switches the automatic 3D test on; the display is made with it off.
            app.mMakeDisplay = [make = app.mMakeDisplay](Zesty::ZestyAppBase* a) {
                a->mAutoEnable3D = false;
                return make(a);
            };
        }
        return benchsupport::begin_game_run(app);
    }

    static lx::GameSeams seams()
    {
        lx::GameSeams seams = lx::installed_game_seams();
        seams.make_user_manager = [] { return std::make_unique<lx::UserManager>(); };
        seams.make_start_screens = {};
        return seams;
    }

    // The first letters of the board's first cells in the word row.
    void spell_word()
    {
        lx::GameBoard& board = *game_->board();
        const lx::CellList cells = board.cells();
        for (int i = 0; i < word_letters && i < static_cast<int>(cells.size()); ++i) {
            board.set_hovered(cells[static_cast<std::size_t>(i)]);
            board.select_hovered();
        }
    }

    benchsupport::ScopedPakInterface pak_;
    lx::App app_;
    lx::GameStart start_;
    std::string error_;
    std::shared_ptr<lx::User> user_;
    std::shared_ptr<lx::SimpleGame> game_;
    std::unique_ptr<lx::GameScreen> screen_;
    std::vector<std::shared_ptr<Zesty::Image>> numbers_;
};

void BM_GameScreenFrame(benchmark::State& state)
{
    benchsupport::PackedGameSandbox sandbox;
    if (!sandbox.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameScreenRun run;
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    benchsupport::FourBlends blends;

    double ours = 0;
    double reference = 0;
    double ours_wall = 0;
    double reference_wall = 0;
    long allocated = 0;
    long drop_frames = 0;
    std::size_t fewest_flakes = run.screen().snowfall().flakes().size();
    for (auto _ : state) {
        run.top_up();
        const long before = benchsupport::allocation_count();
        const double cpu_start = thread_cpu_seconds();
        const auto start = Clock::now();
        run.frame();
        const auto end = Clock::now();
        const double cpu_end = thread_cpu_seconds();
        allocated += benchsupport::allocation_count() - before;
        reference_wall += blends.run();
        reference += thread_cpu_seconds() - cpu_end;
        ours += cpu_end - cpu_start;
        ours_wall += benchsupport::seconds(start, end);
        state.SetIterationTime(cpu_end - cpu_start);
        drop_frames += run.drop_in_motion() ? 1 : 0;
        fewest_flakes = std::min(fewest_flakes, run.screen().snowfall().flakes().size());
    }
    const double frames = static_cast<double>(state.iterations());
    const double one_blend = reference / 4.0;
    state.counters["game_screen_per_blend"] = one_blend > 0 ? ours / one_blend : 0;
    state.counters["game_screen_per_blend_wall"] = reference_wall > 0 ? ours_wall / (reference_wall / 4.0) : 0;
    state.counters["frame_cpu_us"] = frames > 0 ? ours / frames * 1e6 : 0;
    state.counters["blend_cpu_us"] = frames > 0 ? one_blend / frames * 1e6 : 0;
    state.counters["allocations_per_frame"] = frames > 0 ? static_cast<double>(allocated) / frames : 0;
    state.counters["visible_cells"] = static_cast<double>(run.visible_cells());
    state.counters["fewest_flakes"] = static_cast<double>(fewest_flakes);
    state.counters["drop_frames_share"] = frames > 0 ? static_cast<double>(drop_frames) / frames : 0;
    if (run.screen().child_screen() || run.screen().is_paused())
        state.SkipWithError("the game screen was covered or paused during the run");
    else if (!run.screen().snowfall().is_active())
        state.SkipWithError("the snow stopped");
}

BENCHMARK(BM_GameScreenFrame)->UseManualTime()->Iterations(600);

constexpr int block_frames = 40;
constexpr int frames_after_switch = 5;

void BM_GameScreenFrame3D(benchmark::State& state)
{
    benchsupport::PackedGameSandbox sandbox;
    if (!sandbox.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameScreenRun run(true);
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }

    double cpu[2] = {0, 0};
    double wall[2] = {0, 0};
    long frames[2] = {0, 0};
    bool three_d = true;
    int in_block = 0;
    bool shown = true;
    for (auto _ : state) {
        if (in_block == block_frames) {
            state.PauseTiming();
            three_d = !three_d;
            in_block = 0;
            const bool switched = run.set_3d(three_d);
            for (int i = 0; switched && i < frames_after_switch; ++i) {
                run.top_up();
                run.frame();
                run.present();
            }
            state.ResumeTiming();
            if (!switched)
                break;
        }
        run.top_up();
        const double cpu_start = thread_cpu_seconds();
        const auto start = Clock::now();
        run.frame();
        shown = run.present() && shown;
        const auto end = Clock::now();
        const double cpu_end = thread_cpu_seconds();
        state.SetIterationTime(cpu_end - cpu_start);
        cpu[three_d] += cpu_end - cpu_start;
        wall[three_d] += benchsupport::seconds(start, end);
        ++frames[three_d];
        ++in_block;
    }
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    const auto mean = [&](const double* sums, int mode) { return frames[mode] > 0 ? sums[mode] / frames[mode] : 0; };
    state.counters["frame_3d_per_2d"] = mean(cpu, 0) > 0 ? mean(cpu, 1) / mean(cpu, 0) : 0;
    state.counters["frame_3d_per_2d_wall"] = mean(wall, 0) > 0 ? mean(wall, 1) / mean(wall, 0) : 0;
    state.counters["frame_3d_cpu_us"] = mean(cpu, 1) * 1e6;
    state.counters["frame_2d_cpu_us"] = mean(cpu, 0) * 1e6;
    state.counters["frames_3d"] = static_cast<double>(frames[1]);
    state.counters["frames_2d"] = static_cast<double>(frames[0]);
    if (!shown)
        state.SkipWithError("a frame was not presented");
    else if (run.screen().child_screen() || run.screen().is_paused())
        state.SkipWithError("the game screen was covered or paused during the run");
}

BENCHMARK(BM_GameScreenFrame3D)->UseManualTime()->Iterations(640);

} // namespace
