#pragma once
#include "engine/graphics/Color.h"
#include "tinbox/gui/BasicButton.h"

#include <memory>
#include <string>

namespace Zesty {
class Font;
class MemoryImage;
} // namespace Zesty

namespace quarn::tinbox {

// A push button whose four state pictures are rendered once from a text label with
// per-state fonts and colours; it takes the size of its label.
class StringPushButton : public BasicButton {
public:
    // Style and label from the path itself.
    StringPushButton(Control* parent, const std::string& skin_path);
    // Style from style_path, label from skin_path + "/@label".
    StringPushButton(Control* parent, const std::string& skin_path, const std::string& style_path);
    // Style from style_path, label from label_path + "/@label".
    StringPushButton(Control* parent, const std::string& skin_path, const std::string& style_path,
                     const std::string& label_path);
    ~StringPushButton() override;

    void draw(Zesty::Graphics* graphics) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    void set_label(const std::string& label);
    const std::string& label() const { return label_; }
    float on_select_scale() const { return on_select_scale_; }

    Zesty::MemoryImage* normal_picture() const { return normal_.get(); }
    Zesty::MemoryImage* active_picture() const { return active_.get(); }
    Zesty::MemoryImage* selected_picture() const { return selected_.get(); }
    Zesty::MemoryImage* disabled_picture() const { return disabled_.get(); }
    Zesty::MemoryImage* current_picture() const { return current_; }
    Zesty::MemoryImage* shown_picture() const;

private:
    void read_style(const std::string& style_path);
    void render();

    std::unique_ptr<Zesty::MemoryImage> normal_;
    std::unique_ptr<Zesty::MemoryImage> active_;
    std::unique_ptr<Zesty::MemoryImage> selected_;
    std::unique_ptr<Zesty::MemoryImage> disabled_;
    Zesty::MemoryImage* current_ = nullptr;
    Zesty::Font* normal_font_ = nullptr;
    Zesty::Font* active_font_ = nullptr;
    Zesty::Font* disabled_font_ = nullptr;
    Zesty::Color normal_color_{0, 0, 0, 255};
    Zesty::Color active_color_{0, 0, 0, 255};
    Zesty::Color disabled_color_{0, 0, 0, 255};
    float on_select_scale_ = 0.95f;
    std::string label_;
};

} // namespace quarn::tinbox
