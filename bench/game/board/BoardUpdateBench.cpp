// A full board's step (every line strafing, the word row moving, the cell-fall pass)
// timed against four full-screen SDL_BlitSurface alpha blends in the same run; the
// counters report the board's share of that reference and the allocations per step,
// which must stay 0.
#include "bench/support/FrameBudget.h"
#include "game/board/BoardServices.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/board/Strafe.h"
#include "game/board/Word.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

namespace lx = quarn::lexorb;
using Clock = std::chrono::steady_clock;

constexpr int lines = 8;
constexpr int cells_per_line = 7;
constexpr float step_seconds = 0.033f;

struct FullBoard {
    std::shared_ptr<lx::SimpleGameBoard> board =
        std::make_shared<lx::SimpleGameBoard>(nullptr, std::weak_ptr<lx::VocabularySymbolStat>(), nullptr, 8);
    std::shared_ptr<lx::ControllerManager> controllers = std::make_shared<lx::ControllerManager>();
    lx::CellFallPass fall_pass{controllers, lx::GameLink()};

    FullBoard()
    {
        lx::board_services().play_sound = [](const std::string&) {};
        for (int k = 0; k < lines; ++k) {
            auto line = std::make_shared<lx::CellLine>();
            for (int i = 0; i < cells_per_line; ++i) {
                auto cell = std::make_shared<lx::Cell>();
                cell->set_letter(static_cast<char>('a' + (k + i) % 26));
                cell->set_size(60, 60);
                cell->set_position({150 + 61 * i, 40 + 59 * k});
                board->add_cell(cell);
                line->add_cell(cell);
            }
            controllers->add(std::make_shared<lx::StrafeLineController>(line, 100, 650, 30 + 5 * k));
            fall_pass.add_line(line);
            board->add_line(line);
        }
        controllers->add(std::make_shared<lx::WordEffectController>(board, std::weak_ptr<lx::VocabularySymbolStat>()));
        // A word of four letters in the row.
        for (int i = 0; i < 4; ++i) {
            board->set_hovered(board->cells()[static_cast<std::size_t>(i)]);
            board->select_hovered();
        }
        for (int i = 0; i < 100; ++i)
            step();
    }

    void step()
    {
        controllers->update(step_seconds);
        fall_pass.run();
        board->cell_view()->update(step_seconds);
    }
};

void BM_FullBoardStep(benchmark::State& state)
{
    FullBoard full;
    benchsupport::FourBlends blends;

    double ours = 0;
    double reference = 0;
    long allocated = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const long before = benchsupport::allocation_count();
        full.step();
        allocated += benchsupport::allocation_count() - before;
        const auto t1 = Clock::now();
        reference += blends.run();
        ours += benchsupport::seconds(t0, t1);
        state.SetIterationTime(benchsupport::seconds(t0, t1));
    }
    state.counters["share_of_4_blends"] = reference > 0 ? ours / reference : 0;
    state.counters["allocations_per_step"] =
        state.iterations() > 0 ? static_cast<double>(allocated) / static_cast<double>(state.iterations()) : 0;
    if (allocated != 0)
        state.SkipWithError("the board allocated while stepping");
}

// Fixed iterations: the step is far shorter than the blends, and manual time alone would
// run the blends for minutes before the step reached the minimum time.
BENCHMARK(BM_FullBoardStep)->UseManualTime()->Iterations(1000);

} // namespace
