// One frame of a full board (8 lines of 7 cells, a word in the row): the step and the
// drawing of every visible cell with its composed picture into an 800x600 image, timed
// against four full-screen SDL_BlitSurface alpha blends in the same run. The counters
// report the frame's share of that reference, the cell draws per frame (which must equal
// the visible cells) and the allocations per frame after warm-up (which must be 0).
#include "bench/support/BoardFrame.h"
#include "bench/support/FrameBudget.h"
#include "game/cells/CellImageCache.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

namespace lx = quarn::lexorb;
using Clock = std::chrono::steady_clock;
using benchsupport::FullBoard;

void BM_FullBoardFrame(benchmark::State& state)
{
    FullBoard full;
    benchsupport::FourBlends blends;

    double ours = 0;
    double reference = 0;
    long allocated = 0;
    long wrong_draws = 0;
    const long drawn_before = full.pictures.draws;
    for (auto _ : state) {
        const long visible = full.visible_cells();
        const long draws = full.pictures.draws;
        const auto t0 = Clock::now();
        const long before = benchsupport::allocation_count();
        full.frame();
        allocated += benchsupport::allocation_count() - before;
        const auto t1 = Clock::now();
        reference += blends.run();
        wrong_draws += full.pictures.draws - draws != visible ? 1 : 0;
        ours += benchsupport::seconds(t0, t1);
        state.SetIterationTime(benchsupport::seconds(t0, t1));
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["share_of_4_blends"] = reference > 0 ? ours / reference : 0;
    state.counters["visible_cells"] = static_cast<double>(full.visible_cells());
    state.counters["draws_per_frame"] = frames > 0 ? static_cast<double>(full.pictures.draws - drawn_before) / frames : 0;
    state.counters["allocations_per_frame"] = frames > 0 ? static_cast<double>(allocated) / frames : 0;
    state.counters["composed_pictures"] = static_cast<double>(lx::CellImageCache::instance().image_count());
    if (allocated != 0)
        state.SkipWithError("the board allocated while stepping and drawing");
    else if (wrong_draws != 0)
        state.SkipWithError("a frame did not draw each visible cell once");
}

BENCHMARK(BM_FullBoardFrame)->UseManualTime()->Iterations(500);

} // namespace
