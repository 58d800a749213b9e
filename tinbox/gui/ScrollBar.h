#pragma once
#include "engine/widget/ButtonListener.h"
#include "engine/widget/ScrollListener.h"
#include "engine/widget/ScrollbarWidget.h"
#include "engine/widget/ScrollbuttonWidget.h"

#include <memory>
#include <string>

namespace Zesty {
class Image;
class ListWidget;
} // namespace Zesty

namespace quarn::tinbox {

class ScrollBar;

// An arrow button of a skin scroll bar: normal, active and selected pictures, or the
// engine's arrow when the skin lacks one of them.
class ScrollBarButton : public Zesty::ScrollbuttonWidget {
public:
    // kind: 1 up, 2 down (3 and 4 act as 1 and 2).
    ScrollBarButton(ScrollBar& bar, int kind, const std::string& skin_path);
    ~ScrollBarButton() override;

    void Paint(Zesty::Graphics* graphics) override;
    void MouseEntered() override;
    void MouseLeft() override;
    void MouseDownButton(int x, int y, int button, int count) override;
    void MouseUpButton(int x, int y, int button, int count) override;

    // Moves the bar by one line.
    class BL : public Zesty::ButtonListener {
    public:
        explicit BL(ScrollBarButton& button) : button_(button) {}
        using ButtonListener::ButtonPressed;
        void ButtonPressed(int id) override;

    private:
        ScrollBarButton& button_;
    };

    int kind() const { return kind_; }
    Zesty::Image* current_picture() const { return current_; }

private:
    void show(Zesty::Image* picture);

    ScrollBar& bar_;
    Zesty::Image* normal_ = nullptr;
    Zesty::Image* active_ = nullptr;
    Zesty::Image* selected_ = nullptr;
    Zesty::Image* current_ = nullptr;
    int kind_;
    BL listener_{*this};
};

// The engine scroll bar drawn with skin pictures; it scrolls one list widget, sitting at
// the list's right edge as its child.
class ScrollBar : public Zesty::ScrollbarWidget {
public:
    explicit ScrollBar(const std::string& skin_path);
    ~ScrollBar() override;

    void Tick() override;
    int TicksUntilDue() const override;
    void Paint(Zesty::Graphics* graphics) override;
    void MouseLeft() override;
    void MouseMoved(int x, int y) override;
    void MouseUpButton(int x, int y, int button, int count) override;
    void PaintThumb(Zesty::Graphics* graphics, int x, int y, int width, int height) override;
    int ThumbLength() override;
    void MouseDownButton(int x, int y, int button, int count) override;
    virtual void attach(Zesty::ListWidget* list);

    // Passes scroll positions on to the attached list.
    class SBListener : public Zesty::ScrollListener {
    public:
        void ScrollPositionChanged(int id, double position) override;
        Zesty::ListWidget* list = nullptr;
    };

    Zesty::ListWidget* attached_list() const { return list_; }
    Zesty::Image* current_thumb() const { return thumb_current_; }
    int thumb_length() const { return thumb_length_; }
    Zesty::Image* background() const { return background_; }

private:
    void show_thumb(Zesty::Image* picture);
    bool over_thumb(int x, int y);

    Zesty::ListWidget* list_ = nullptr;
    Zesty::Image* thumb_normal_ = nullptr;
    Zesty::Image* thumb_active_ = nullptr;
    Zesty::Image* thumb_selected_ = nullptr;
    Zesty::Image* thumb_current_ = nullptr;
    int thumb_length_ = -1;
    Zesty::Image* background_ = nullptr;
    std::shared_ptr<SBListener> listener_;
};

} // namespace quarn::tinbox
