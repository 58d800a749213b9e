#pragma once
#include "engine/graphics/Point.h"
#include "tinbox/gui/Control.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Font;
class Image;
} // namespace Zesty

namespace quarn::lexorb {

class RPGLevel;
class RPGTask;

// The current tasks, one row each: a frame filling up with the task's progress, the
// task's icon and, for a count above one, "x" and the count. Hovering a row hands its task
// to the callback (the mascot says what it asks for); leaving the rows hands null.
class RPGLevelControl : public tinbox::Control {
public:
    using TaskCallback = std::function<void(RPGTask*)>;

    struct HitRow {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        RPGTask* task = nullptr;
    };

    // Row offset, "first_line_x" and the font from the path; frames and progress
    // pictures from "root/rpg_tasks". A missing picture or font throws the skin's error.
    RPGLevelControl(tinbox::Control* parent, const std::string& skin_path);
    ~RPGLevelControl() override;

    void set_task_callback(TaskCallback callback) { task_callback_ = std::move(callback); }
    // A different level forgets the rows and the hovered task.
    void set_level(std::shared_ptr<RPGLevel> level);
    const std::shared_ptr<RPGLevel>& level() const { return level_; }

    // Cursor moves while the game is not paused.
    tinbox::EventResult accept_event(events::Event& event) override;
    tinbox::EventResult handle_event(events::Event& event) override;
    void draw(Zesty::Graphics* graphics) override;

    const std::vector<HitRow>& hit_rows() const { return hit_rows_; }
    RPGTask* hovered_task() const { return hovered_; }

private:
    void build_rows();

    std::shared_ptr<RPGLevel> level_;
    TaskCallback task_callback_;
    Zesty::Point row_offset_;
    int first_line_x_ = 0;
    Zesty::Font* font_ = nullptr;
    Zesty::Image* not_complete_ = nullptr;
    Zesty::Image* complete_ = nullptr;
    // Index 0 stands for no progress and has no picture.
    std::array<Zesty::Image*, 8> progress_{};
    std::vector<HitRow> hit_rows_;
    RPGTask* hovered_ = nullptr;
};

} // namespace quarn::lexorb
