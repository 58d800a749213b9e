#pragma once
#include "engine/widget/ListWidget.h"

#include <functional>
#include <memory>
#include <string>

namespace Zesty {
class Image;
class WidgetContainer;
} // namespace Zesty

namespace quarn::tinbox {

class ScrollBar;

// The engine list placed and coloured from the skin, with a skin scroll bar while its
// lines do not fit. It adds itself to its parent and must be destroyed before it.
class ListBox : public Zesty::ListWidget {
public:
    ListBox(Zesty::WidgetContainer* parent, const std::string& skin_path);
    ~ListBox() override;

    void Paint(Zesty::Graphics* graphics) override;
    void MouseLeft() override;

    virtual void on_line_clicked(int index);
    virtual void on_line_double_clicked(int index);
    virtual void on_hilite_changed(int old_index, int new_index);
    // A new scroll bar, owned by the caller.
    virtual ScrollBar* create_scroll_bar();

    void add_line(const std::string& text);
    void remove_line(int index);
    void clear();
    int line_count() const { return static_cast<int>(mLines.size()); }
    std::string line(int index) const;
    int selection() const { return mSelection; }
    void set_selection(int index) { mSelection = index; }
    const std::string& skin_path() const { return skin_path_; }
    void set_on_double_click(std::function<void(int)> callback) { on_double_click_ = std::move(callback); }
    ScrollBar* scroll_bar() const { return scroll_bar_.get(); }
    Zesty::Image* background() const { return background_; }

private:
    ListBox(Zesty::WidgetContainer* parent, const std::string& skin_path, Zesty::Font* font);
    void check_scroll_bar();

    std::string skin_path_;
    Zesty::Image* background_ = nullptr;
    std::function<void(int)> on_double_click_;
    std::function<void(int)> on_select_;
    Zesty::WidgetContainer* parent_;
    std::shared_ptr<ScrollBar> scroll_bar_;
};

} // namespace quarn::tinbox
