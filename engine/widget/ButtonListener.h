#pragma once

namespace Zesty {

// Receives the presses of push buttons by button id.
class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void ButtonPressed(int id, int clickCount) { ButtonPressed(id); (void)clickCount; }
    virtual void ButtonPressed(int) {}
    virtual void ButtonReleased(int) {}
    virtual void ButtonHeld(int) {}
    virtual void ButtonEntered(int) {}
    virtual void ButtonLeft(int) {}
    virtual void ButtonMouseMoved(int, int, int) {}
};

} // namespace Zesty
