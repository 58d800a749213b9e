/*
 * Acts as the root control of one BasicScreen. It takes its background from the skin at
 * construction and draws it under the screen's own drawing. It forwards pointer moves and the
 * Enter and Escape keys to the screen, and it removes its widget from the system's widget manager
 * when destroyed.
 */
#include "tinbox/gui/ScreenControl.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/widget/WidgetManager.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

namespace quarn::tinbox {

ScreenControl::ScreenControl(const std::string& root_path, BasicScreen& screen)
    : Control(root_path), root_path_(root_path), screen_(screen)
{
    Skin* skin = Skin::instance();
    if (!skin)
        return;
    // The skin's picture cache keeps the image; the control only points at it.
    const std::string picture = root_path + "/background-image";
    // A background-image entry with a path attribute wins; otherwise the plain background entry is
    // looked up. Without a skin there is no background.
    if (skin->has_attribute(picture, "path"))
        background_ = skin->image_at(picture).get();
    else
        background_ = skin->find_image(root_path + "/background");
}

ScreenControl::~ScreenControl()
{
    if (ScreenSystem* system = screen_.screen_system(); system && system->widget_manager())
        system->widget_manager()->RemoveWidget(widget());
}

EventResult ScreenControl::accept_event(events::Event&)
{
    return EventResult(true);
}

EventResult ScreenControl::handle_event(events::Event& event)
{
    const bool top = screen_.system() && screen_.system()->top_screen() == &screen_;
    if (top && !event.handler()) {
        // Key codes 13 and 27 reach on_ok and on_cancel only when this screen is the top and no
        // earlier candidate handled the press.
        if (const auto* press = dynamic_cast<const KeyPressEvent*>(&event)) {
            if (press->key() == 13)
                screen_.on_ok();
            else if (press->key() == 27)
                screen_.on_cancel();
        }
    }
    // The root of the top screen, or of any modal screen, reports the event handled. It therefore
    // becomes the handler when no control collected before it took the event.
    return EventResult(screen_.is_modal() || top);
}

void ScreenControl::draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    if (background_) {
        const Zesty::Point own = size();
        // An image of exactly the control's size is drawn as it is. Any other size, say 800×600 in
        // a 1024×768 control, is stretched to fill.
        if (background_->mWidth == own.mX && background_->mHeight == own.mY)
            graphics->DrawImage(background_, 0, 0);
        else
            graphics->DrawImageStretched(background_, 0, 0, own.mX, own.mY);
    }
    screen_.on_draw(graphics);
}

void ScreenControl::on_mouse_move(int x, int y)
{
    screen_.on_mouse_move(x, y);
}

void ScreenControl::set_background(Zesty::Image* image)
{
    background_ = image;
    mark_dirty();
}

void ScreenControl::set_centered(bool centered)
{
    centered_ = centered;
    if (!centered)
        return;
    // Centred on the skin's base size, and only at this call: base 800×600 and size 400×300 give
    // position (200, 150).
    const Zesty::Point base = Skin::base_size();
    const Zesty::Point own = size();
    set_position({base.mX / 2 - own.mX / 2, base.mY / 2 - own.mY / 2});
}

} // namespace quarn::tinbox
