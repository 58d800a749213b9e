/*
 * Keeps a stack of screens that changes only through queued requests. Push, modal push, pop and
 * pop-all requests are queued, and their request hooks are called at once. update runs the
 * requests later, calling the push, pop, activate, deactivate, show and hide hooks in a fixed
 * order. Every living screen sits in the system's screens_ set from construction to destruction.
 * This lets update and screen_destroyed drop requests and stack entries that name a destroyed
 * screen.
 */
#include "tinbox/gui/Screen.h"

#include "core/Exception.h"

#include <algorithm>

namespace quarn::screens {

Screen::Screen(ScreenSystem& system) : system_(&system)
{
    // Registered so that update can tell whether a queued request still names a living screen.
    system.screens_.insert(this);
}

Screen::~Screen()
{
    if (system_) {
        // Runs while the screen is still in screens_, so the pop it may queue is handled normally;
        // the set entry is removed afterwards.
        system_->screen_destroyed(this);
        system_->screens_.erase(this);
    }
}

void Screen::set_shown(bool shown)
{
    // Setting the same state again calls no hook.
    if (shown_ == shown)
        return;
    shown_ = shown;
    if (shown)
        on_show();
    else
        on_hide();
}

void Screen::hide()
{
    if (!shown_)
        return;
    shown_ = false;
    on_hide();
}

ScreenSystem::~ScreenSystem()
{
    // The screens outlive the system here, so each one is told to skip the system in its own
    // destructor.
    for (Screen* screen : screens_)
        screen->system_ = nullptr;
}

void ScreenSystem::push_screen(Screen* screen)
{
    on_push_requested(screen);
    queue(push_request, screen);
}

void ScreenSystem::push_modal_screen(Screen* screen)
{
    on_push_modal_requested(screen);
    queue(push_modal_request, screen);
}

void ScreenSystem::pop_screen()
{
    on_pop_requested();
    queue(pop_request, nullptr);
}

void ScreenSystem::pop_all_screens()
{
    queue(pop_all_request, nullptr);
}

void ScreenSystem::queue(int code, Screen* screen)
{
    queue_.emplace_back(code, screen);
    busy_ = true;
    // A null top is the entry of a destroyed screen and gets no hooks.
    if (stack_.empty() || !stack_.back())
        return;
    Screen* top = stack_.back();
    // A modal top, or a pop-all request, does not call on_request_noted; on_any_request_noted runs
    // for every request.
    if (code != pop_all_request && !top->is_modal())
        top->on_request_noted();
    // The hook above may have changed the stack.
    if (!stack_.empty() && stack_.back())
        stack_.back()->on_any_request_noted();
}

void ScreenSystem::update()
{
    // Requests queued while these run wait for the next update.
    std::vector<std::pair<int, Screen*>> requests;
    requests.swap(queue_);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        run(requests[i].first, requests[i].second);
        // A screen destroyed by a hook must not be reached by a later request.
        for (std::size_t j = i + 1; j < requests.size(); ++j)
            if (requests[j].second && !screens_.contains(requests[j].second))
                requests[j] = {-1, nullptr};
    }
    // busy_ stays true only when hooks queued new requests during this update.
    busy_ = !queue_.empty();
    on_update();
    // Walks the stack bottom to top by index. Destroyed screens leave null entries, which are
    // skipped.
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        Screen* screen = stack_[i];
        if (screen && screen->is_shown())
            screen->on_calculate();
    }
}

void ScreenSystem::run(int code, Screen* screen)
{
    switch (code) {
    case push_request:
        run_push(screen, false);
        break;
    case push_modal_request:
        run_push(screen, true);
        break;
    case unimplemented_request:
        throw_exception("NOT IMPLEMENTED");
    case pop_request:
        run_pop();
        break;
    case pop_all_request:
        while (!stack_.empty())
            run_pop();
        break;
    // pop_to_request, and the −1 marks set by update, land here and do nothing.
    default:
        break;
    }
}

void ScreenSystem::run_push(Screen* screen, bool modal)
{
    if (!screen)
        return;
    if (!stack_.empty() && stack_.back()) {
        Screen* top = stack_.back();
        // A modal push leaves the screen below shown and only deactivates it; a normal push hides
        // it.
        if (!modal)
            top->hide();
        top->on_deactivate();
    }
    // A screen already in the stack moves to the top instead of appearing twice.
    stack_.erase(std::remove(stack_.begin(), stack_.end(), screen), stack_.end());
    // modal_ is only ever set here and never cleared, so a screen pushed modal once stays modal.
    if (modal)
        screen->modal_ = true;
    stack_.push_back(screen);
    if (modal)
        on_pushed_modal(screen);
    else
        on_pushed(screen);
    // The push hook runs before the screen is activated and shown.
    screen->on_activate();
    screen->set_shown(true);
}

void ScreenSystem::run_pop()
{
    // Pops the top, then keeps popping while the new top is a null entry. Example: for [A, null,
    // B], B is hidden, deactivated and removed after on_popped. The null entry is then removed
    // with its own on_popped, and A is activated and shown.
    while (!stack_.empty()) {
        if (Screen* top = stack_.back()) {
            top->hide();
            top->on_deactivate();
        }
        // on_popped runs before pop_back, so the leaving screen is still top_screen during the
        // hook.
        on_popped();
        stack_.pop_back();
        if (stack_.empty())
            return;
        if (Screen* top = stack_.back()) {
            top->on_activate();
            if (!top->is_shown())
                top->set_shown(true);
            return;
        }
    }
}

Screen* ScreenSystem::top_screen() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

bool ScreenSystem::contains(const Screen* screen) const
{
    return std::find(stack_.begin(), stack_.end(), screen) != stack_.end();
}

void ScreenSystem::screen_destroyed(Screen* screen)
{
    auto it = std::find(stack_.begin(), stack_.end(), screen);
    if (it != stack_.end()) {
        // Only a shown top queues a pop, and only when no pop of any kind is already queued, so
        // the screen below comes back once.
        if (screen == stack_.back() && screen->is_shown()) {
            const bool pop_queued = std::any_of(queue_.begin(), queue_.end(), [](const auto& request) {
                return request.first == pop_request || request.first == pop_to_request ||
                       request.first == pop_all_request;
            });
            if (!pop_queued)
                pop_screen();
        }
        // The pop hooks above may have moved entries.
        it = std::find(stack_.begin(), stack_.end(), screen);
        if (it != stack_.end())
            *it = nullptr;
    }
    // Any queued request still naming this screen is dropped.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [screen](const auto& request) { return request.second == screen; }),
                 queue_.end());
}

} // namespace quarn::screens
