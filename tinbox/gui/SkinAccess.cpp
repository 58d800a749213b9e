/*
 * Keeps one process-wide table of skin lookups, created on the first call to current() and filled
 * with fallback lambdas; reset() overwrites that same object, so references taken earlier also see
 * the defaults.
 */
#include "tinbox/gui/SkinAccess.h"

namespace quarn::tinbox {

namespace {

SkinAccess defaults()
{
    SkinAccess access;
    access.base_size = [] { return Zesty::Point(800, 600); };
    access.position = [](const std::string&) { return Zesty::Point(); };
    access.dimensions = [](const std::string&) { return Zesty::Point(); };
    access.background = [](const std::string&) -> Zesty::Image* { return nullptr; };
    return access;
}

} // namespace

SkinAccess& SkinAccess::current()
{
    static SkinAccess instance = defaults();
    return instance;
}

void SkinAccess::reset()
{
    current() = defaults();
}

} // namespace quarn::tinbox
