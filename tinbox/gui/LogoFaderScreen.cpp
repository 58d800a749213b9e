/*
 * Plays a queue of logos over a black picture, one fixed step at a time. on_calculate counts the
 * current phase down only after a draw has happened. on_draw paints the background and the front
 * logo, then advance moves through fading in, holding and fading out, dropping each logo after its
 * fade-out. Impl holds the queue, the timings and a CancelControl whose select or key press calls
 * skip. LogoButton is a separate control: it keeps a picture centred on a point, sets cursor kind
 * 1 while the pointer is over it, and opens its address when clicked.
 */
#include "tinbox/gui/LogoFaderScreen.h"

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/system/open_url.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/Skin.h"

#include <cmath>

namespace quarn::tinbox {

namespace {

// Uses the app window's size, or the skin's base size when no app exists.
Zesty::Point window_size()
{
    if (Zesty::gZestyApp)
        return {Zesty::gZestyApp->mWidth, Zesty::gZestyApp->mHeight};
    return Skin::base_size();
}

} // namespace

void ImageLogoFaderObject::draw(Zesty::Graphics* graphics, float alpha)
{
    if (!graphics || !image_)
        return;
    // Rounded to the nearest 0–255 step: alpha 0.5 gives 127.5 + 0.5 = 128, and alpha 1 gives 255.
    const int a = static_cast<int>(std::trunc(alpha * 255.0f + 0.5f));
    // The state is pushed so that the colour, tint and draw mode set here do not reach later
    // drawing.
    graphics->PushState();
    graphics->SetDrawMode(Zesty::DRAWMODE_NORMAL);
    graphics->SetColor(Zesty::Color(255, 255, 255, a));
    graphics->SetTintImages(true);
    graphics->DrawImage(image_.get(), 0, 0);
    graphics->PopState();
}

CancelControl::CancelControl(Control* parent, std::function<void()> callback)
    : Control(parent, std::string()), callback_(std::move(callback))
{
}

EventResult CancelControl::accept_event(events::Event& event)
{
    // Accepting both kinds makes this control a candidate for every select and key press,
    // whichever control ends up handling it.
    return EventResult(dynamic_cast<SelectPressEvent*>(&event) != nullptr ||
                       dynamic_cast<KeyPressEvent*>(&event) != nullptr);
}

EventResult CancelControl::handle_event(events::Event& event)
{
    (void)event;
    // Any press accepted above calls the callback, so one click or key ends the whole queue
    // through skip.
    if (callback_)
        callback_();
    return EventResult();
}

struct LogoFaderScreen::Impl {
    explicit Impl(LogoFaderScreen& screen) : root(&screen.control()), cancel(root, [&screen] { screen.skip(); })
    {
        const Zesty::Point size = window_size();
        background.Create(size.mX, size.mY);
        Zesty::Graphics graphics(&background);
        graphics.SetColor(Zesty::Color(0, 0, 0, 255));
        graphics.FillRect(0, 0, size.mX, size.mY);
    }

    std::list<std::shared_ptr<LogoFaderObject>> logos;
    Zesty::MemoryImage background;
    float hold_time = 2.0f;
    float fade_time = 2.0f;
    float time_left = 0.0f;
    // True at the start so that the very first on_calculate begins the first fade-in without
    // waiting for a draw.
    bool drawn = true;
    int phase = Idle;
    // Seconds subtracted from time_left per counted step. With 0.032 and a fade time of 2 the
    // count reaches 62.5 steps, so the fade-in ends on the 63rd.
    float step = 0.032f;
    std::function<void()> on_finished;
    ScreenControl* root;
    CancelControl cancel;
};

LogoFaderScreen::LogoFaderScreen(ScreenSystem& system) : BasicScreen(system, std::string())
{
    // Built in the body, after BasicScreen exists, because Impl takes the screen's root control.
    impl_ = std::make_unique<Impl>(*this);
    control().set_position({0, 0});
    control().set_size(window_size());
}

LogoFaderScreen::~LogoFaderScreen() = default;

void LogoFaderScreen::add_image(std::shared_ptr<Zesty::Image> image)
{
    impl_->logos.push_back(std::make_shared<ImageLogoFaderObject>(std::move(image)));
}

void LogoFaderScreen::add_logo(std::shared_ptr<LogoFaderObject> logo)
{
    if (logo)
        impl_->logos.push_back(std::move(logo));
}

void LogoFaderScreen::set_step_seconds(float seconds)
{
    impl_->step = seconds;
}

void LogoFaderScreen::set_on_finished(std::function<void()> callback)
{
    impl_->on_finished = std::move(callback);
}

std::size_t LogoFaderScreen::logo_count() const
{
    return impl_->logos.size();
}

int LogoFaderScreen::phase() const
{
    return impl_->phase;
}

float LogoFaderScreen::time_left() const
{
    return impl_->time_left;
}

void LogoFaderScreen::set_hold_time(float seconds)
{
    impl_->hold_time = seconds;
}

void LogoFaderScreen::set_fade_time(float seconds)
{
    impl_->fade_time = seconds;
}

void LogoFaderScreen::on_calculate()
{
    Impl& d = *impl_;
    // With no logos left, whether all were shown or skipped, this runs the finished callback at
    // every step.
    if (d.logos.empty()) {
        if (d.on_finished)
            d.on_finished();
        return;
    }
    // Time advances only if on_draw has run since the last step, so a slow draw rate slows the
    // fade instead of skipping frames.
    if (!d.drawn)
        return;
    d.drawn = false;
    // Idle here means the first logo has not started yet. After the last logo, advance sets Idle
    // but the list is empty, so nothing restarts.
    if (d.phase == Idle) {
        d.phase = FadingIn;
        d.time_left = d.fade_time;
    }
    // time_left may go below zero; advance then starts the next phase from its full time and does
    // not carry the overrun.
    d.time_left -= d.step;
    control().mark_dirty();
}

void LogoFaderScreen::on_draw(Zesty::Graphics* graphics)
{
    Impl& d = *impl_;
    d.drawn = true;
    if (graphics)
        graphics->DrawImage(&d.background, 0, 0);
    if (d.phase != Idle && !d.logos.empty()) {
        // Holding keeps alpha at 1. Fading in with fade_time 2 and time_left 1.5 gives (2 − 1.5) /
        // 2 = 0.25; fading out at the same time left gives 0.75.
        float alpha = 1.0f;
        // A zero fade time shows the logo at once rather than dividing by zero.
        const float faded = d.fade_time > 0.0f ? (d.fade_time - d.time_left) / d.fade_time : 1.0f;
        if (d.phase == FadingIn)
            alpha = faded;
        else if (d.phase == FadingOut)
            alpha = 1.0f - faded;
        // A time_left below zero makes faded exceed 1, for example −0.016 gives 1.008, so the
        // fade-in alpha is capped. A negative fade-out alpha is left out by the next check.
        if (alpha > 1.0f)
            alpha = 1.0f;
        if (alpha > 0.0f)
            d.logos.front()->draw(graphics, alpha);
    }
    // Called after drawing, so the frame that brings time_left to zero or below is still painted
    // in the finishing phase.
    advance();
}

void LogoFaderScreen::advance()
{
    Impl& d = *impl_;
    // Nothing changes until the current phase's time is used up.
    if (d.logos.empty() || d.time_left > 0.0f)
        return;
    switch (d.phase) {
    case FadingIn:
        d.phase = Holding;
        d.time_left = d.hold_time;
        break;
    case Holding:
        d.phase = FadingOut;
        d.time_left = d.fade_time;
        break;
    case FadingOut:
        // The faded-out logo is dropped, and the next one, if any, starts its fade-in at once.
        d.logos.pop_front();
        if (d.logos.empty()) {
            d.phase = Idle;
            // on_finished is called here once. After that, on_calculate calls it again at each
            // later step while the list stays empty.
            if (d.on_finished)
                d.on_finished();
        } else {
            d.phase = FadingIn;
            d.time_left = d.fade_time;
        }
        break;
    default:
        break;
    }
}

void LogoFaderScreen::skip()
{
    // Clearing the queue makes every later on_calculate call on_finished. phase and time_left are
    // left as they were, and on_draw then paints only the background.
    impl_->logos.clear();
    if (impl_->on_finished)
        impl_->on_finished();
}

LogoButton::LogoButton(Control* parent) : Control(parent, std::string()) {}

LogoButton::~LogoButton() = default;

void LogoButton::lay_out()
{
    // Example: centre (100, 50) and a 41×20 image give position (100 − 20, 50 − 10) = (80, 40).
    // Without an image the control is empty at the centre.
    const Zesty::Point size = image_ ? Zesty::Point(image_->GetWidth(), image_->GetHeight()) : Zesty::Point(0, 0);
    set_size(size);
    set_position({center_.mX - size.mX / 2, center_.mY - size.mY / 2});
}

void LogoButton::set_image(Zesty::Image* image)
{
    // Any change of image or centre lays the button out again, so the two can be set in either
    // order.
    image_ = image;
    lay_out();
}

void LogoButton::set_center(const Zesty::Point& center)
{
    center_ = center;
    lay_out();
}

void LogoButton::set_cursor(int kind)
{
    if (Zesty::gZestyApp)
        Zesty::gZestyApp->SetCursorKind(kind);
}

EventResult LogoButton::accept_event(events::Event& event)
{
    // Only pointer events make this a candidate; key presses never reach it.
    return EventResult(dynamic_cast<CursorEvent*>(&event) != nullptr);
}

EventResult LogoButton::handle_event(events::Event& event)
{
    auto* cursor = dynamic_cast<CursorEvent*>(&event);
    if (!cursor)
        return EventResult();
    // Computed once from the shared cursor position and used by both the move branch and the press
    // branch.
    const bool inside = contains(cursor->cursor_position());
    if (dynamic_cast<PositionEvent*>(&event)) {
        // Cursor kind 1 is set only when no earlier candidate handled the move. If another control
        // handled it, or the pointer left, a kind this button set is put back to 0. hand_set_
        // keeps the button from resetting a kind it did not set.
        if (image_ && !url_.empty() && inside) {
            if (!event.handler()) {
                set_cursor(1);
                hand_set_ = true;
            } else if (hand_set_) {
                set_cursor(0);
                hand_set_ = false;
            }
        } else if (hand_set_) {
            set_cursor(0);
            hand_set_ = false;
        }
    } else if (dynamic_cast<SelectPressEvent*>(&event)) {
        // Only http and https addresses are opened, as one argument and without a shell.
        if (!url_.empty() && !event.handler() && inside)
            platform::open_url(url_);
    }
    return EventResult();
}

void LogoButton::draw(Zesty::Graphics* graphics)
{
    // Drawn at the control's own origin; lay_out has already sized the control to the image.
    if (image_ && graphics)
        graphics->DrawImage(image_, 0, 0);
}

} // namespace quarn::tinbox
