#pragma once
#include "engine/graphics/Point.h"

#include <list>
#include <memory>
#include <vector>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::tinbox {
class BasicSpot;
}

namespace quarn::lexorb {

// A short-lived effect drawn over the game. The base draws and updates an optional spot.
class InterfaceHint {
public:
    InterfaceHint() = default;
    explicit InterfaceHint(std::shared_ptr<tinbox::BasicSpot> spot) : spot_(std::move(spot)) {}
    virtual ~InterfaceHint() = default;
    InterfaceHint(const InterfaceHint&) = delete;
    InterfaceHint& operator=(const InterfaceHint&) = delete;

    virtual void update(float seconds);
    virtual void draw(Zesty::Graphics& graphics);
    void finish() { finished_ = true; }
    bool is_finished() const { return finished_; }

protected:
    std::shared_ptr<tinbox::BasicSpot> spot_;

private:
    bool finished_ = false;
};

using InterfaceHintRef = std::shared_ptr<InterfaceHint>;

// The game's effects in insertion order; a finished hint stays until the next update but
// is not drawn.
class InterfaceHintList {
public:
    void add(InterfaceHintRef hint) { hints_.push_back(std::move(hint)); }
    void update(float seconds);
    void draw(Zesty::Graphics& graphics);
    void finish_all();
    const std::list<InterfaceHintRef>& hints() const { return hints_; }

private:
    std::list<InterfaceHintRef> hints_;
};

// A removed cell breaking into five pieces that fall off the screen.
class CellBreakInterfaceHint : public InterfaceHint {
public:
    explicit CellBreakInterfaceHint(const Zesty::Point& cell_position);
    ~CellBreakInterfaceHint() override;
    void update(float seconds) override;
    void draw(Zesty::Graphics& graphics) override;
    int piece_count() const;
    // The break path is read from the skin once for the whole run, by the first break.
    static bool is_path_loaded();

private:
    struct Pieces;
    std::unique_ptr<Pieces> pieces_;
};

// Rain streaks; the owner sets the intensity (0 to 1) and finishes the hint.
class RainInterfaceHint : public InterfaceHint {
public:
    RainInterfaceHint();
    ~RainInterfaceHint() override;
    void update(float seconds) override;
    void draw(Zesty::Graphics& graphics) override;
    int drop_count() const;

    float intensity = 0.0f;

private:
    struct Drops;
    std::unique_ptr<Drops> drops_;
};

// A task's icon as its control last drew it: the blocks left to right, the step between
// them and the absolute position of the first.
struct TaskIcon {
    std::vector<std::shared_ptr<Zesty::Image>> blocks;
    int step = 0;
    int x = 0;
    int y = 0;
};

// The blocks of a completed task's icon flying away.
class TaskCompleteInerfaceHint : public InterfaceHint {
public:
    explicit TaskCompleteInerfaceHint(const TaskIcon& icon);
    ~TaskCompleteInerfaceHint() override;
    void update(float seconds) override;
    void draw(Zesty::Graphics& graphics) override;
    int block_count() const;

private:
    struct Blocks;
    std::unique_ptr<Blocks> blocks_;
};

} // namespace quarn::lexorb
