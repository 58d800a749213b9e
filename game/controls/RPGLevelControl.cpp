#include "game/controls/RPGLevelControl.h"

#include "engine/graphics/Color.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/App.h"
#include "game/core/ActiveProfile.h"
#include "game/tasks/RPGLevel.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <string>

namespace quarn::lexorb {

namespace {

// Room kept between the dial and the icon, and inside the column's right edge: the plate's
// rim lies 5 px inside it, and the row's pictures keep 3 px clear of it, so that scaled up
// to full screen they do not run into the rim's line. The count's outline and shadow (and a
// round digit's own overhang) reach this much past its measured width.
constexpr int row_margin = 3;
constexpr int right_margin = 8;
constexpr int count_overhang = 4;
// With a count under it, the icon's room ends this far above the dial's bottom.
constexpr int count_rise = 4;

} // namespace

RPGLevelControl::RPGLevelControl(tinbox::Control* parent, const std::string& skin_path)
    : Control(parent, skin_path)
{
    const tinbox::Skin& skin = tinbox::Skin::required("The task rows");
    row_offset_ = skin.offset(skin_path);
    first_line_x_ = skin.int_attribute(skin_path, "first_line_x");
    font_ = skin.font(skin_path + "/font");
    not_complete_ = skin.image("root/rpg_tasks/not_complete");
    complete_ = skin.image("root/rpg_tasks/complete");
    for (std::size_t i = 1; i < progress_.size(); ++i)
        progress_[i] = skin.image("root/rpg_tasks/progress/p" + std::to_string(i));
}

RPGLevelControl::~RPGLevelControl() = default;

void RPGLevelControl::set_level(std::shared_ptr<RPGLevel> level)
{
    if (level != level_) {
        hit_rows_.clear();
        hovered_ = nullptr;
    }
    level_ = std::move(level);
}

tinbox::EventResult RPGLevelControl::accept_event(events::Event& event)
{
    const App* app = App::instance();
    const bool paused = app && app->is_paused();
    return tinbox::EventResult(!paused && dynamic_cast<tinbox::PositionEvent*>(&event) != nullptr);
}

void RPGLevelControl::build_rows()
{
    const Zesty::Point origin = absolute_position();
    for (int i = 0; i < level_->task_count(); ++i) {
        HitRow row;
        row.left = origin.mX + first_line_x_ + i * row_offset_.mX;
        row.top = origin.mY + i * row_offset_.mY;
        row.right = origin.mX + Control::size().mX;
        row.bottom = row.top + row_offset_.mY;
        row.task = level_->entry(i).task.get();
        hit_rows_.push_back(row);
    }
}

tinbox::EventResult RPGLevelControl::handle_event(events::Event& event)
{
    tinbox::EventResult result;
    auto* move = dynamic_cast<tinbox::PositionEvent*>(&event);
    const ActiveProfile* profile = active_profile();
    if (!move || event.handler() || (profile && profile->in_tutorial()) || !level_)
        return result;
    if (hit_rows_.empty())
        build_rows();
    for (std::size_t i = 0; i < hit_rows_.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index >= level_->task_count() || level_->entry(index).task.get() != hit_rows_[i].task) {
            // The tasks changed: the rows are built again at the next move.
            hit_rows_.clear();
            return result;
        }
    }
    const Zesty::Point cursor = move->cursor_position();
    for (const HitRow& row : hit_rows_) {
        if (cursor.mX < row.left || cursor.mX >= row.right || cursor.mY < row.top || cursor.mY >= row.bottom)
            continue;
        if (row.task != hovered_) {
            hovered_ = row.task;
            if (task_callback_)
                task_callback_(hovered_);
        }
        return result;
    }
    if (hovered_) {
        hovered_ = nullptr;
        if (task_callback_)
            task_callback_(nullptr);
    }
    return result;
}

void RPGLevelControl::draw(Zesty::Graphics* graphics)
{
    if (!level_)
        return;
    const Zesty::Point origin = absolute_position();
    const int last_progress = static_cast<int>(progress_.size()) - 1;
    for (int i = 0; i < level_->task_count(); ++i) {
        const int x = first_line_x_ + i * row_offset_.mX;
        const int y = i * row_offset_.mY;
        Zesty::Image* frame = complete_;
        if (level_->task_remaining(i) > 0) {
            frame = not_complete_;
            graphics->DrawImage(frame, x, y);
            int index = static_cast<int>(level_->task_progress(i) * 8.0f + 0.5f);
            if (index > last_progress)
                index = last_progress;
            if (index > 0)
                graphics->DrawImage(progress_[static_cast<std::size_t>(index)], x, y);
        } else {
            graphics->DrawImage(frame, x, y);
        }
        RPGTask* task = level_->entry(i).task.get();
        Zesty::Image* icon = task ? task->icon() : nullptr;
        if (!icon)
            continue;
        // The row beside the dial: the icon fills the room up to the column's right
        // margin, and the count stands under it, right-aligned, so that neither runs into
        // the other or onto the column's rim. An icon larger than its room shrinks to fit it,
        // keeping its proportions.
        const int count = level_->task_total(i);
        std::string count_text;
        if (count > 1) {
            count_text = "x";
            count_text += std::to_string(count);
        }
        const int dial_height = complete_->GetHeight();
        const int icon_x = x + frame->GetWidth() + row_margin;
        const int right = size().mX - right_margin;
        const int room_width = std::max(right - icon_x, 1);
        const int room_height = std::max(count_text.empty() ? dial_height : dial_height - count_rise, 1);
        int icon_width = icon->GetWidth();
        int icon_height = icon->GetHeight();
        if (icon_width > room_width) {
            icon_height = std::max(icon_height * room_width / icon_width, 1);
            icon_width = room_width;
        }
        if (icon_height > room_height) {
            icon_width = std::max(icon_width * room_height / icon_height, 1);
            icon_height = room_height;
        }
        const int icon_y = y + (room_height - icon_height) / 2;
        if (icon_width == icon->GetWidth() && icon_height == icon->GetHeight())
            graphics->DrawImage(icon, icon_x, icon_y);
        else
            graphics->DrawImageStretched(icon, icon_x, icon_y, icon_width, icon_height);
        task->icon_blocks().x = origin.mX + icon_x;
        task->icon_blocks().y = origin.mY + icon_y;
        if (!count_text.empty()) {
            const int text_x = right - count_overhang - font_->GetStringWidth(count_text);
            const int text_y = y + room_height + font_->GetAscent();
            font_->DrawString(graphics, text_x, text_y, count_text, Zesty::Color(255, 255, 255), Zesty::Rect());
        }
    }
}

} // namespace quarn::lexorb
