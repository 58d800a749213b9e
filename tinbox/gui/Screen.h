#pragma once
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quarn::screens {

class ScreenSystem;

// A screen of a ScreenSystem's stack. The owner (the game) creates and deletes it;
// pushing and popping never delete it.
class Screen {
public:
    explicit Screen(ScreenSystem& system);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    // A screen destroyed while in the stack leaves a null entry there (and queues a pop
    // when it is the shown top); queued requests naming it are dropped.
    virtual ~Screen();

    virtual void on_show() {}
    virtual void on_hide() {}
    virtual void on_request_noted() {}
    virtual void on_activate() {}
    virtual void on_deactivate() {}
    virtual void on_any_request_noted() {}
    virtual void on_calculate() {}
    virtual void unused_hook() {}

    // Null once the system is gone.
    ScreenSystem* system() const { return system_; }
    bool is_shown() const { return shown_; }
    bool is_modal() const { return modal_; }

    void set_shown(bool shown);
    void hide();

private:
    friend class ScreenSystem;

    ScreenSystem* system_;
    bool shown_ = false;
    bool modal_ = false;
};

// A stack of screens whose changes are queued and carried out by update, once per
// fixed step, so that no screen changes during input delivery or another update.
class ScreenSystem {
public:
    enum Request : int {
        push_request = 0,
        push_modal_request = 1,
        unimplemented_request = 2,
        pop_request = 3,
        pop_to_request = 4,
        pop_all_request = 5,
    };

    ScreenSystem() = default;
    ScreenSystem(const ScreenSystem&) = delete;
    ScreenSystem& operator=(const ScreenSystem&) = delete;
    // Does not touch the screens' lifetime; they forget the system.
    virtual ~ScreenSystem();

    virtual void on_push_requested(Screen* screen) { (void)screen; }
    virtual void on_push_modal_requested(Screen* screen) { (void)screen; }
    virtual void on_pop_requested() {}
    virtual void on_pushed(Screen* screen) { (void)screen; }
    virtual void on_pushed_modal(Screen* screen) { (void)screen; }
    virtual void on_popped() {}
    virtual void on_update() {}
    virtual void unused_hook() {}

    void push_screen(Screen* screen);
    void push_modal_screen(Screen* screen);
    void pop_screen();
    void pop_all_screens();

    // Runs the queued requests, then each shown screen's on_calculate.
    void update();

    Screen* top_screen() const;
    // Null entries (destroyed screens) count.
    bool is_empty() const { return stack_.empty(); }
    bool is_idle() const { return !busy_; }
    bool contains(const Screen* screen) const;

    const std::vector<Screen*>& stack() const { return stack_; }
    const std::vector<std::pair<int, Screen*>>& queued_requests() const { return queue_; }

private:
    friend class Screen;

    void queue(int code, Screen* screen);
    void run(int code, Screen* screen);
    void run_push(Screen* screen, bool modal);
    void run_pop();
    void screen_destroyed(Screen* screen);

    std::vector<Screen*> stack_;
    std::vector<std::pair<int, Screen*>> queue_;
    std::set<Screen*> screens_;
    bool busy_ = false;
};

} // namespace quarn::screens
