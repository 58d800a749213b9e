#pragma once

namespace quarn::tinbox {

// Whether a control took part in (accept_event) or handled (handle_event) an event.
class EventResult {
public:
    EventResult() = default;
    explicit EventResult(bool handled) : handled_(handled) {}

    void set_handled(bool handled) { handled_ = handled; }
    bool handled() const { return handled_; }
    explicit operator bool() const { return handled_; }

private:
    bool handled_ = false;
};

} // namespace quarn::tinbox
