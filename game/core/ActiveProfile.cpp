/*
 * Keeps one process-wide profile source in a function-local static and asks it on each call; with
 * no source the answer is null.
 */
#include "game/core/ActiveProfile.h"

namespace quarn::lexorb {
namespace {

std::function<ActiveProfile*()>& profile_source()
{
    static std::function<ActiveProfile*()> source;
    return source;
}

} // namespace

ActiveProfile* active_profile()
{
    const auto& source = profile_source();
    return source ? source() : nullptr;
}

void set_active_profile_source(std::function<ActiveProfile*()> source)
{
    profile_source() = std::move(source);
}

} // namespace quarn::lexorb
