#pragma once

namespace Zesty {

// Receives the button presses of dialogs by dialog id and button id (1000 the first
// button, 1001 the second).
class DialogListener {
public:
    virtual ~DialogListener() = default;
    virtual void DialogButtonPressed(int dialogId, int buttonId) { (void)dialogId, (void)buttonId; }
    virtual void DialogButtonReleased(int dialogId, int buttonId) { (void)dialogId, (void)buttonId; }
};

} // namespace Zesty
