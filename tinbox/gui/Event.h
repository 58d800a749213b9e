/*
 * Input events come in two layers. events::Event carries only the control recorded as handler, and
 * its KeyboardEvent and CursorEvent are empty kinds under it. The tinbox classes of the same names
 * add BasicEvent, which points at a screen system's Input. Each concrete event holds its own data
 * (key, character, wheel delta, cursor motion) and reads keys and cursor live from that Input.
 * Events cannot be copied, and the Input must outlive every event made from it.
 */
#pragma once
#include "engine/graphics/Point.h"
#include "tinbox/gui/Input.h"

#include <cstdint>

namespace quarn::tinbox {
class Control;
}

namespace quarn::events {

// An input event; it lives for one delivery. The delivery records the first control
// that handled it, so that later controls can see it was taken.
class Event {
public:
    Event() = default;
    // With copying deleted, the handler set during a delivery belongs to exactly one event object.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    virtual ~Event() = default;

    tinbox::Control* handler() const { return handler_; }
    void set_handler(tinbox::Control* control) { handler_ = control; }

private:
    // Null until set_handler is called; each set_handler call overwrites any earlier value.
    tinbox::Control* handler_ = nullptr;
};

// Empty kinds, so a keyboard event can be told from a cursor event through events::Event alone,
// without the tinbox layer.
class KeyboardEvent : public Event {};
class CursorEvent : public Event {};

} // namespace quarn::events

namespace quarn::tinbox {

// Gives an event the screen system's input state.
class BasicEvent {
public:
    explicit BasicEvent(const Input& input) : input_(&input) {}

    bool is_key_down(int key) const { return input_->is_key_down(key); }
    Zesty::Point cursor_position() const { return input_->cursor_position(); }
    const Input& input() const { return *input_; }

private:
    // Not owned and kept as a pointer, so the Input must stay alive as long as the event.
    const Input* input_;
};

class KeyboardEvent : public events::KeyboardEvent, public BasicEvent {
public:
    using BasicEvent::BasicEvent;
};

class KeyEvent : public KeyboardEvent {
public:
    // The repeat count is stored as given; nothing bounds it.
    KeyEvent(const Input& input, int key, int repeat) : KeyboardEvent(input), key_(key), repeat_(repeat) {}
    int key() const { return key_; }
    int repeat() const { return repeat_; }

private:
    int key_;
    int repeat_;
};

class KeyPressEvent : public KeyEvent {
public:
    using KeyEvent::KeyEvent;
};

class KeyReleaseEvent : public KeyEvent {
public:
    // A release always reports a repeat of 0.
    KeyReleaseEvent(const Input& input, int key) : KeyEvent(input, key, 0) {}
};

class CharEvent : public KeyboardEvent {
public:
    // Both values are 8-bit, so wider arguments are converted modulo 256 at the call; for example,
    // a repeat of 300 arrives as 44.
    CharEvent(const Input& input, std::uint8_t character, std::uint8_t repeat)
        : KeyboardEvent(input), character_(character), repeat_(repeat)
    {
    }
    std::uint8_t character() const { return character_; }
    std::uint8_t repeat() const { return repeat_; }

private:
    std::uint8_t character_;
    std::uint8_t repeat_;
};

// Cursor events carry no position: controls read the cursor from the input state.
class CursorEvent : public events::CursorEvent, public BasicEvent {
public:
    using BasicEvent::BasicEvent;
};

class SelectPressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class SelectReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class ContextPressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class ContextReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class MiddlePressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class MiddleReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Left double click, delivered after its press.
class OpenEvent_ : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Right double click, delivered after its press.
class ContextOpenEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};

class WheelEvent : public CursorEvent {
public:
    WheelEvent(const Input& input, int delta) : CursorEvent(input), delta_(delta) {}
    int delta() const { return delta_; }

private:
    int delta_;
};

class PositionEvent : public CursorEvent {
public:
    // The dx and dy deltas are stored as given and are separate from the cursor position, which
    // comes from Input.
    PositionEvent(const Input& input, int dx, int dy) : CursorEvent(input), dx_(dx), dy_(dy) {}
    int dx() const { return dx_; }
    int dy() const { return dy_; }

private:
    int dx_;
    int dy_;
};

} // namespace quarn::tinbox
