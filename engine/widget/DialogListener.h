#pragma once

namespace Zesty {

// Receives the button presses of dialogs by dialog id and button id.
class DialogListener {
public:
    virtual ~DialogListener() = default;
    virtual void DialogButtonPressed(int dialogId, int buttonId) = 0;
    virtual void DialogButtonReleased(int dialogId, int buttonId) = 0;
};

} // namespace Zesty
