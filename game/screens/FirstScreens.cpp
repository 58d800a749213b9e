#include "game/screens/FirstScreens.h"

#include "core/Log.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Rect.h"
#include "game/app/App.h"
#include "game/app/GameLog.h"
#include "game/app/GameMain.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarn::lexorb {

namespace {

struct Holders {
    std::unique_ptr<LogoScreen> logo;
    std::unique_ptr<LS> loading;
    std::unique_ptr<screens::Screen> menu;
    // Screens that released themselves, deleted once the screen system is done with them.
    std::vector<std::unique_ptr<screens::Screen>> released;
    bool failed = false;
};

// Never destroyed. A run that ends in order empties it (the start screens' release); a
// process ended by exit() in the middle of a frame still holds its screens here, and the
// registries their controls leave as they go (edit boxes, list boxes) were made after this
// holder, so they are gone before it would be: the screens are left to the process's end.
Holders& holders()
{
    alignas(Holders) static unsigned char storage[sizeof(Holders)];
    static Holders* const instance = ::new (static_cast<void*>(storage)) Holders;
    return *instance;
}

int live_logo_screens = 0;
int live_loading_screens = 0;

App& application()
{
    App* app = App::instance();
    if (!app)
        throw std::logic_error("The first screens need the game's application");
    return *app;
}

tinbox::ScreenSystem& application_screens()
{
    return application().screens();
}

// Moves the screen out of its holder when the holder still holds it.
template <class T>
void release_self(std::unique_ptr<T>& holder, const screens::Screen* self)
{
    if (holder && holder.get() == self)
        holders().released.push_back(std::move(holder));
}

// Deletes the released screens except the one asking.
void delete_released(const screens::Screen* asking)
{
    std::vector<std::unique_ptr<screens::Screen>>& released = holders().released;
    std::vector<std::unique_ptr<screens::Screen>> kept;
    std::vector<std::unique_ptr<screens::Screen>> doomed;
    for (std::unique_ptr<screens::Screen>& screen : released)
        (screen.get() == asking ? kept : doomed).push_back(std::move(screen));
    released = std::move(kept);
    // Out of the list before they go, so that nothing they do on the way reaches it.
    doomed.clear();
}

int skin_int(const char* path, const char* attribute)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    return skin ? skin->int_attribute(path, attribute) : 0;
}

Zesty::Point skin_position(const char* path)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    return skin ? skin->position(path) : Zesty::Point(0, 0);
}

// The logo picture the skin names under the element, read as written; null without one.
std::shared_ptr<Zesty::Image> read_logo(App& app, const char* element)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    std::string file;
    if (!skin || !skin->optional_attribute(element, "path", file))
        return nullptr;
    std::shared_ptr<Zesty::Image> image(app.GetImage(file, true));
    if (!image)
        log_text(game_log(), "A logo picture cannot be read, the logo is left out: ") << file << '\n';
    return image;
}

Zesty::SharedImageHandle read_picture(App& app, const char* file)
{
    Zesty::SharedImageHandle image = app.AcquireSharedImage(file, "");
    if (!image.GetImage())
        log_text(game_log(), "A loading-screen picture cannot be read, it is not drawn: ") << file << '\n';
    return image;
}

// The main menu from the seam into its holder and pushed; without one the program says
// so and every screen goes, which ends the main loop.
void open_main_menu(App& app)
{
    const auto& make = app.seams().create_main_menu_screen;
    std::unique_ptr<screens::Screen> menu;
    try {
        menu = make ? make() : nullptr;
    } catch (const std::exception& error) {
        // A menu that cannot be built (a missing picture) ends the run as a failed start.
        holders().menu.reset();
        holders().failed = true;
        report_start_failure(app, error.what());
        app.screens().pop_all_screens();
        return;
    }
    if (!menu) {
        holders().menu.reset();
        std::puts(no_screens_message);
        std::fflush(stdout);
        app.screens().pop_all_screens();
        return;
    }
    holders().menu = std::move(menu);
    app.screens().push_screen(holders().menu.get());
}

} // namespace

LogoScreen::LogoScreen() : tinbox::LogoFaderScreen(application_screens())
{
    ++live_logo_screens;
    App& app = application();
    set_step_seconds(static_cast<float>(app.step_period_ms()) * 0.001f);
    set_on_finished([this] { on_logos_done(); });
    publisher_image_ = read_logo(app, "root/logo/publisher_large");
    developer_image_ = read_logo(app, "root/logo/developer_large");
    if (publisher_image_)
        add_image(publisher_image_);
    if (developer_image_)
        add_image(developer_image_);
}

LogoScreen::~LogoScreen()
{
    --live_logo_screens;
}

int LogoScreen::live_count()
{
    return live_logo_screens;
}

void LogoScreen::on_deactivate()
{
    tinbox::LogoFaderScreen::on_deactivate();
    release_self(holders().logo, this);
}

void LogoScreen::on_logos_done()
{
    if (done_)
        return;
    done_ = true;
    application_screens().pop_screen();
    create_loading_screen();
}

LS::LS()
    : tinbox::LoadingScreen(
          application_screens(), "Common", [this](Zesty::Graphics* graphics, float fraction) {
              draw_progress(graphics, fraction);
          },
          [this] { on_loaded(); }, skin_int("root/loading/progress", "tick"))
{
    ++live_loading_screens;
    App& app = application();
    game_background_ = read_picture(app, "data/game/game_background.png");
    game_foreground_ = read_picture(app, "data/game/game_foreground.png");
    decor_ = read_picture(app, "data/game/decor.png");
    loading_cover_ = read_picture(app, "data/loading/gag_up.png");
    menu_cover_ = read_picture(app, "data/main_menu/gag.png");
    progress_bar_ = read_picture(app, "data/loading/progress.png");
    cover_position_ = skin_position("root/loading/gag");
    lower_cover_position_ = skin_position("root/loading/gag_down");
    progress_position_ = skin_position("root/loading/progress");
    // The bar is divided by the stage width; a skin without one shows it pixel by pixel.
    stage_width_ = std::max(1, skin_int("root/loading/progress", "stage"));
}

LS::~LS()
{
    --live_loading_screens;
}

int LS::live_count()
{
    return live_loading_screens;
}

void LS::on_deactivate()
{
    tinbox::LoadingScreen::on_deactivate();
    // Drawn no more: the pictures only the loading screen shows are freed.
    for (Zesty::SharedImageHandle* picture :
         {&game_background_, &game_foreground_, &decor_, &loading_cover_, &menu_cover_, &progress_bar_})
        picture->Release();
    release_self(holders().loading, this);
}

void LS::on_calculate()
{
    delete_released(this);
    tinbox::LoadingScreen::on_calculate();
}

void LS::on_loaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    App& app = application();
    tinbox::ScreenSystem& system = app.screens();
    // The loading code logs a resource that does not load and counts the group as
    // loaded; the game cannot run without it.
    if (tinbox::ResourceManager* manager = system.resource_manager(); manager && manager->HadError()) {
        holders().failed = true;
        report_start_failure(app, resource_group_failure(group(), manager->GetErrorText()));
        system.pop_all_screens();
        return;
    }
    system.pop_screen();
    open_main_menu(app);
    app.setup_cursors();
}

void LS::draw_progress(Zesty::Graphics* graphics, float fraction)
{
    if (!graphics)
        return;
    for (Zesty::MemoryImage* image : {game_background_.GetImage(), game_foreground_.GetImage(), decor_.GetImage()})
        if (image)
            graphics->DrawImage(image, 0, 0);
    if (Zesty::MemoryImage* cover = loading_cover_.GetImage())
        graphics->DrawImage(cover, cover_position_.mX, cover_position_.mY);
    if (Zesty::MemoryImage* cover = menu_cover_.GetImage())
        graphics->DrawImage(cover, lower_cover_position_.mX, lower_cover_position_.mY);
    Zesty::MemoryImage* bar = progress_bar_.GetImage();
    if (!bar)
        return;
    const int width = progress_bar_width(bar->mWidth, stage_width_, fraction);
    if (width > 0)
        graphics->DrawImageRegion(bar, progress_position_.mX, progress_position_.mY,
                                  Zesty::Rect(0, 0, width, bar->mHeight));
}

int progress_bar_width(int image_width, int stage_width, float fraction)
{
    if (image_width <= 0)
        return 0;
    const int stage = std::max(1, stage_width);
    const int stages = image_width / stage;
    const int shown = static_cast<int>(std::trunc(static_cast<float>(stages) * fraction + 0.5f));
    return std::clamp(shown * stage, 0, image_width);
}

void create_logo_screen()
{
    delete_released(nullptr);
    holders().failed = false;
    auto screen = std::make_unique<LogoScreen>();
    application_screens().push_screen(screen.get());
    holders().logo = std::move(screen);
}

void create_loading_screen()
{
    // Called from the logo screen's step: nothing is deleted here.
    Holders& h = holders();
    h.loading = std::make_unique<LS>();
    application_screens().push_screen(h.loading.get());
}

void show_main_menu()
{
    delete_released(nullptr);
    holders().failed = false;
    open_main_menu(application());
}

void release_logo_screen()
{
    delete_released(nullptr);
    holders().logo.reset();
}

void release_loading_screen()
{
    delete_released(nullptr);
    holders().loading.reset();
}

void release_main_menu()
{
    delete_released(nullptr);
    holders().menu.reset();
}

LogoScreen* logo_screen()
{
    return holders().logo.get();
}

LS* loading_screen()
{
    return holders().loading.get();
}

screens::Screen* main_menu_screen()
{
    return holders().menu.get();
}

void delete_released_first_screens()
{
    delete_released(nullptr);
}

bool first_screens_failed()
{
    return holders().failed;
}

} // namespace quarn::lexorb
