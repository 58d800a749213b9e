#pragma once
#include "core/StreamObject.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/core/Game.h"

#include <memory>
#include <vector>

namespace quarn::lexorb {

class VocabularySymbolStat;
class RPGLevelManager;
class ValueGenerator;

// A per-step mover of cells, advanced until it reports that it is done.
class Controller : public io::Object {
public:
    virtual void update(float seconds) = 0;
    bool is_done() const { return done_; }

protected:
    void finish() { done_ = true; }
    // The base part of the saved form: record version 0 and the done flag.
    void save_base(io::OStream& out) const;
    void load_base(io::IStream& in);

private:
    bool done_ = false;
};

using ControllerRef = std::shared_ptr<Controller>;

// The controllers of the level, advanced in the order they were added.
class ControllerManager : public io::Object {
public:
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    void add(const ControllerRef& controller);
    void clear();
    // A controller that is done is dropped; every other one is advanced. Controllers
    // added meanwhile are advanced in the same walk.
    void update(float seconds);

    const std::vector<ControllerRef>& controllers() const { return controllers_; }

private:
    std::vector<ControllerRef> controllers_;
};

// Lets one cell fall to a lower row; the distance accumulates, so the fall speeds up.
class CellFallController : public Controller {
public:
    static constexpr int default_speed = 100;

    CellFallController() = default;
    CellFallController(GameLink game, CellRef cell, int target_y, int speed = default_speed);

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void update(float seconds) override;

    const CellRef& cell() const { return cell_; }
    int target_y() const { return target_y_; }

private:
    GameLink game_;
    CellRef cell_;
    int target_y_ = 0;
    int speed_ = default_speed;
    float accumulated_ = 0.0f;
};

// Refills the top line once all its cells are used and announces the new row.
class ArriveNewRowController : public Controller {
public:
    ArriveNewRowController() = default;
    ArriveNewRowController(std::shared_ptr<CellLine> line, std::weak_ptr<ValueGenerator> generator,
                           std::weak_ptr<ControllerManager> controllers, std::weak_ptr<VocabularySymbolStat> stats,
                           std::weak_ptr<RPGLevelManager> rpg_levels, GameLink game);

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    // Never finishes. The new-row event goes through the game's events manager only:
    // the task owner hears it there.
    void update(float seconds) override;

    const std::shared_ptr<CellLine>& line() const { return line_; }

private:
    void refill(Game& game);

    std::shared_ptr<CellLine> line_;
    std::weak_ptr<ValueGenerator> generator_;
    // Saved as a shared reference, held weakly: the manager holds this controller.
    std::weak_ptr<ControllerManager> controllers_;
    std::weak_ptr<VocabularySymbolStat> stats_;
    std::weak_ptr<RPGLevelManager> rpg_levels_;
    GameLink game_;
    int completed_level_ = -1;
};

// After the controllers, lets a cell at rest drop into a hidden cell right below it.
class CellFallPass {
public:
    CellFallPass() = default;
    CellFallPass(std::weak_ptr<ControllerManager> controllers, GameLink game);

    void clear() { lines_.clear(); }
    void add_line(const std::shared_ptr<CellLine>& line) { lines_.push_back(line); }
    const LineList& lines() const { return lines_; }
    // Every pair of neighbouring lines, the top pair first.
    void run();

    // Written inside the game's record: version 0, the lines, the manager, the game.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    void run_pair(CellLine& upper, CellLine& lower, ControllerManager& controllers);

    std::weak_ptr<ControllerManager> controllers_;
    GameLink game_;
    LineList lines_;
};

} // namespace quarn::lexorb
