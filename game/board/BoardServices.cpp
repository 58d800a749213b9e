/*
 * Keeps one process-wide BoardServices, built on first use with defaults that reach the skin
 * singleton, and lets tests replace it and restore the defaults.
 */
#include "game/board/BoardServices.h"

#include "game/words/PointsSettings.h"
#include "tinbox/Sound.h"
#include "tinbox/gui/Skin.h"

namespace quarn::lexorb {

namespace {

BoardServices default_services()
{
    BoardServices services;
    services.play_sound = [](const std::string& skin_path) {
        if (tinbox::Skin* skin = tinbox::Skin::instance())
            tinbox::play_sound(skin->path(skin_path), false);
    };
    services.skin_position = [](const std::string& skin_path) {
        tinbox::Skin* skin = tinbox::Skin::instance();
        return skin ? skin->position(skin_path) : Zesty::Point();
    };
    return services;
}

} // namespace

BoardServices& board_services()
{
    // A function-local static, built on the first call; every later call returns this same object,
    // which callers overwrite in place.
    static BoardServices services = default_services();
    return services;
}

const PointsSettings& board_points_settings()
{
    const PointsSettings* settings = board_services().points_settings;
    return settings ? *settings : PointsSettings::instance();
}

void reset_board_services()
{
    board_services() = default_services();
}

} // namespace quarn::lexorb
