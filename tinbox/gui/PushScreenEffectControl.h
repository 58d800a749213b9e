#pragma once
#include "tinbox/gui/Control.h"

namespace quarn::tinbox {

// Laid over a screen while a transition effect runs; no screen of this program gives
// one, so it takes every event and draws nothing.
class PushScreenEffectControl : public Control {
public:
    using Control::Control;

    EventResult accept_event(events::Event& event) override;
    EventResult handle_event(events::Event& event) override;
    bool started() const { return started_; }

private:
    bool started_ = false;
};

} // namespace quarn::tinbox
