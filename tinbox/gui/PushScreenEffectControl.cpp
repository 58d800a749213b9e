/*
 * Accepts every event and reports each handled, becoming handler unless an earlier candidate did.
 */
#include "tinbox/gui/PushScreenEffectControl.h"

namespace quarn::tinbox {

EventResult PushScreenEffectControl::accept_event(events::Event&)
{
    return EventResult(true);
}

EventResult PushScreenEffectControl::handle_event(events::Event&)
{
    return EventResult(true);
}

} // namespace quarn::tinbox
