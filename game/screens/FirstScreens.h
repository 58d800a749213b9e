#pragma once
#include "engine/SharedImage.h"
#include "engine/graphics/Point.h"
#include "tinbox/gui/LoadingScreen.h"
#include "tinbox/gui/LogoFaderScreen.h"

#include <memory>

namespace Zesty {
class Graphics;
class Image;
class MemoryImage;
} // namespace Zesty

namespace quarn::screens {
class Screen;
}

namespace quarn::lexorb {

// The publisher's and the developer's logos, faded in and out on black before anything
// is loaded. The screen lives in the logo-screen holder and releases itself when it is
// deactivated.
class LogoScreen : public tinbox::LogoFaderScreen {
public:
    LogoScreen();
    ~LogoScreen() override;

    void on_deactivate() override;

    // The fader's finished callback, which the fader repeats every step: the first call
    // gives way to the loading screen, later calls do nothing.
    void on_logos_done();

    // Null when the skin names no picture or the picture cannot be read.
    const std::shared_ptr<Zesty::Image>& publisher_image() const { return publisher_image_; }
    const std::shared_ptr<Zesty::Image>& developer_image() const { return developer_image_; }

    // How many logo screens exist in the process.
    static int live_count();

private:
    std::shared_ptr<Zesty::Image> publisher_image_;
    std::shared_ptr<Zesty::Image> developer_image_;
    bool done_ = false;
};

// The loading screen: loads the group "Common" a time budget per step over pictures read
// straight from their files, with a progress bar that grows in whole stages. It lives in
// the loading-screen holder and releases itself when it is deactivated.
class LS : public tinbox::LoadingScreen {
public:
    LS();
    ~LS() override;

    void on_deactivate() override;
    // Also deletes the logo screen released before it.
    void on_calculate() override;

    // The finished callback, which the loading screen repeats every step: the first call
    // gives way to the main menu (or ends the program without one), later calls do nothing.
    void on_loaded();
    void draw_progress(Zesty::Graphics* graphics, float fraction);

    Zesty::MemoryImage* progress_image() const { return progress_bar_.GetImage(); }
    Zesty::Point progress_position() const { return progress_position_; }
    // The skin's stage width, 1 when the skin gives none or one below 1.
    int stage_width() const { return stage_width_; }

    static int live_count();

private:
    // Shared by path, so the pictures the resource manager loads for the main menu are
    // the very ones drawn here; given back once the screen is done.
    Zesty::SharedImageHandle game_background_;
    Zesty::SharedImageHandle game_foreground_;
    Zesty::SharedImageHandle decor_;
    Zesty::SharedImageHandle loading_cover_;
    Zesty::SharedImageHandle menu_cover_;
    Zesty::SharedImageHandle progress_bar_;
    Zesty::Point cover_position_;
    Zesty::Point lower_cover_position_;
    Zesty::Point progress_position_;
    int stage_width_ = 1;
    bool loaded_ = false;
};

// The shown width of a progress bar picture image_width wide at the fraction: whole stages
// of stage_width pixels (a stage width below 1 counts as 1), rounded to the nearest stage,
// never wider than the picture.
int progress_bar_width(int image_width, int stage_width, float fraction);

// The logo screen into its holder and pushed.
void create_logo_screen();
// A new loading screen into its holder (deleting the one held) and pushed.
void create_loading_screen();
// A new main menu from the application's seam into its holder and pushed; without a main
// menu the program's "nothing to show" message is printed and every screen is popped, so
// that the program ends.
void show_main_menu();
// Each clears its holder, deleting the screen held.
void release_logo_screen();
void release_loading_screen();
void release_main_menu();

// The screens the holders hold, null when empty.
LogoScreen* logo_screen();
LS* loading_screen();
screens::Screen* main_menu_screen();

// Deletes the first screens that released themselves when they were deactivated. They
// stay alive until now, so that the screen system is done with them; the holders' own
// operations and the loading screen's steps call this, and so may the main menu.
void delete_released_first_screens();

// True when the loading screen's group failed to load or the main menu could not be built
// (reported already); cleared by the next logo screen or main menu.
bool first_screens_failed();

} // namespace quarn::lexorb
