// Full screen on a real X server (Xvfb), with and without a window manager: the window
// covers the screen, the picture shows whole in the window that the server really gives,
// scaled as large as fits, the pointer comes back in picture coordinates, and no OpenGL
// driver is loaded where the server offers no direct rendering. This program runs again on
// the server, since the video driver of a process is chosen once. The X headers stay in
// this file (it is compiled alone).
#include "platform/display/display.h"
#include "platform/window/window.h"
#include "support/TestSupport.h"
#include "support/XvfbRun.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace display_x11 {

constexpr const char* kOpenbox = "/usr/bin/openbox";
constexpr const char* kChildVariable = "LEXORB_DISPLAY_X11_CHILD";
constexpr const char* kManagedVariable = "LEXORB_DISPLAY_X11_MANAGED";
constexpr const char* kFollowVariable = "LEXORB_DISPLAY_X11_FOLLOW";
constexpr const char* kXdotool = "/usr/bin/xdotool";

constexpr int kWidth = 800, kHeight = 600;
constexpr std::uint16_t kBorder = 0xF800; // red, 8 pixels wide around the picture
constexpr std::uint16_t kInside = 0x3256; // a dark blue

struct XConnection {
    ::Display* display = XOpenDisplay(nullptr);
    ~XConnection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

bool has_window_manager(::Display* x)
{
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                          &after, &data) == Success
        && items == 1;
    if (data)
        XFree(data);
    return found;
}

// Whether the window manager shows a probe window within the time. Just after it names
// itself it may take a window's map request and not act on it until something else
// happens on the screen, and a window's show would wait for good; the root window is
// touched meanwhile, which wakes it.
bool window_manager_shows_windows(::Display* x, double seconds)
{
    const ::Window root = DefaultRootWindow(x);
    const ::Window probe = XCreateSimpleWindow(x, root, 0, 0, 16, 16, 0, 0, 0);
    XSelectInput(x, probe, StructureNotifyMask);
    XMapWindow(x, probe);
    const Atom nudge = XInternAtom(x, "_LEXORB_TEST_NUDGE", False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < end) {
        const long value = 1;
        XChangeProperty(x, root, nudge, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(x, False);
        XEvent event;
        while (XCheckTypedWindowEvent(x, probe, MapNotify, &event))
            shown = true;
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XDestroyWindow(x, probe);
    XDeleteProperty(x, root, nudge);
    XSync(x, False);
    return shown;
}

// The screen's pixel at a point, as 0xRRGGBB.
std::uint32_t screen_pixel(::Display* x, int sx, int sy)
{
    XImage* image = XGetImage(x, DefaultRootWindow(x), sx, sy, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xDEADBEEF;
    const std::uint32_t v = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return v;
}

// The share of the screen that shows neither colour of the picture.
double share_unused(::Display* x, std::uint32_t red, std::uint32_t blue)
{
    XWindowAttributes root{};
    XGetWindowAttributes(x, DefaultRootWindow(x), &root);
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, static_cast<unsigned>(root.width),
                              static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
    if (!image)
        return 1.0;
    long long unused = 0;
    for (int y = 0; y < root.height; ++y)
        for (int xx = 0; xx < root.width; ++xx) {
            const std::uint32_t v = static_cast<std::uint32_t>(XGetPixel(image, xx, y)) & 0xFFFFFFu;
            unused += v != red && v != blue;
        }
    XDestroyImage(image);
    return static_cast<double>(unused) / (static_cast<double>(root.width) * root.height);
}

// A player's hand: xdotool moves the pointer and clicks through the server's test
// extension. Ended if it has not finished within 30 s.
bool xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    const pid_t pid = xvfbrun::start(kXdotool, std::move(args), std::move(env));
    if (pid <= 0)
        return false;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

std::string loaded_gl_libraries()
{
    const std::string maps = testsupport::read_file("/proc/self/maps");
    std::string found;
    for (const char* name : {"libGL", "libEGL", "_dri.so", "libLLVM", "libgallium"})
        if (maps.find(name) != std::string::npos)
            found += std::string(name) + " ";
    return found;
}

// Runs on the X server that the parent started.
TEST(DisplayX11, DISABLED_FullScreenOnTheServer)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "run by DisplayX11.FullScreen only";
    XConnection x;
    ASSERT_NE(x.display, nullptr);
    const bool managed = std::getenv(kManagedVariable) != nullptr;
    // A window manager on a loaded machine may take many seconds to start.
    const auto wm_end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (managed && !has_window_manager(x.display) && std::chrono::steady_clock::now() < wm_end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(has_window_manager(x.display), managed);
    if (managed) {
        ASSERT_TRUE(window_manager_shows_windows(x.display, 60)) << "the window manager shows no window";
    }

    using platform::DisplayOptions;
    using platform::SurfaceLock;
    using platform::SurfaceResult;
    using platform::WindowMessage;
    platform::set_offscreen(false);
    platform::WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.full_screen = true;
    o.x = 0;
    o.y = 0;
    std::string error;
    auto window = platform::Window::create(o, &error);
    ASSERT_TRUE(window) << error;
    DisplayOptions opt;
    opt.windowed = false;
    opt.width = kWidth;
    opt.height = kHeight;
    opt.full_screen_bits = 16;
    SurfaceResult result = SurfaceResult::NotAvailable;
    std::unique_ptr<platform::Display> display;
    auto draw = [&] {
        SurfaceLock l;
        ASSERT_EQ(display->primary()->lock(l), SurfaceResult::Ok);
        for (int y = 0; y < kHeight; ++y)
            for (int xx = 0; xx < kWidth; ++xx) {
                const bool border = xx < 8 || y < 8 || xx >= kWidth - 8 || y >= kHeight - 8;
                const std::uint16_t v = border ? kBorder : kInside;
                std::memcpy(l.pixels + y * l.pitch + xx * 2, &v, 2);
            }
        display->primary()->unlock();
    };
    // As the game does: opened while the window is hidden, and opened again whenever a
    // present fails.
    const auto open = [&] {
        display.reset();
        display = platform::Display::open(*window, opt, result, &error);
        ASSERT_EQ(result, SurfaceResult::Ok) << error;
        draw();
    };
    open();
    window->show(true);
    const auto play = [&](int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            window->pump();
            WindowMessage m;
            while (window->next_message(m)) {
            }
            if (display->present() != SurfaceResult::Ok)
                open();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(window->native(), &info), SDL_TRUE);
    const ::Window id = info.info.x11.window;
    XWindowAttributes screen{};
    ASSERT_TRUE(XGetWindowAttributes(x.display, DefaultRootWindow(x.display), &screen));
    const std::uint32_t red = 0xF80000, blue = platform::PixelFormat::rgb565().to_argb(kInside) & 0xFFFFFFu;
    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Where the window really is on the screen, and where the picture belongs in it: as
    // large as fits, centred.
    const auto window_place = [&](Place& in) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x.display, id, &attributes))
            return false;
        ::Window child = 0;
        XTranslateCoordinates(x.display, id, DefaultRootWindow(x.display), 0, 0, &in.x, &in.y, &child);
        in.width = attributes.width;
        in.height = attributes.height;
        return true;
    };
    const auto picture_place = [](const Place& in) {
        int pw = in.width, ph = in.height;
        if (pw * kHeight <= ph * kWidth)
            ph = kHeight * pw / kWidth;
        else
            pw = kWidth * ph / kHeight;
        return Place{in.x + (in.width - pw) / 2, in.y + (in.height - ph) / 2, pw, ph};
    };
    const auto picture_pixel = [&](const Place& place, int picture_x, int picture_y) {
        return screen_pixel(x.display, place.x + picture_x * place.width / kWidth, place.y + picture_y * place.height / kHeight);
    };
    // Plays until the window has the size and the picture shows whole in it: a window
    // manager grants a size, and the program follows it, when the machine lets them.
    const auto play_until_shown = [&](int width, int height) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            Place in;
            if (window_place(in) && in.width == width && in.height == height) {
                const Place place = picture_place(in);
                if (picture_pixel(place, 1, 1) == red && picture_pixel(place, kWidth - 2, kHeight - 2) == red &&
                    picture_pixel(place, kWidth / 2, kHeight / 2) == blue)
                    return true;
            }
            if (std::chrono::steady_clock::now() >= end)
                return false;
            play(100);
        }
    };
    EXPECT_TRUE(play_until_shown(screen.width, screen.height)) << "the picture never showed whole on the screen";
    draw();
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    XSync(x.display, False);
    // Pumps the window until a message of the kind comes (30 s at most); its point, or
    // (-1, -1).
    const auto wait_for = [&](std::uint32_t message, int expected_x, int expected_y, int& got_x, int& got_y) {
        got_x = got_y = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end && !(got_x == expected_x && got_y == expected_y)) {
            window->pump();
            WindowMessage m;
            while (window->next_message(m))
                if (m.message == message) {
                    got_x = platform::lparam_x(m.lparam);
                    got_y = platform::lparam_y(m.lparam);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    // The picture shows whole where the window really is: as large as fits, centred; and
    // the pointer over picture point (600, 450) reports that point.
    const auto shows_picture = [&](const std::string& when, Place& in) {
        SCOPED_TRACE(when);
        // Where the picture shows on the screen: as large as fits in the window, centred.
        ASSERT_TRUE(window_place(in));
        const Place place = picture_place(in);
        const auto on_screen = [&](int picture_x, int picture_y) { return picture_pixel(place, picture_x, picture_y); };
        SCOPED_TRACE("window " + std::to_string(in.width) + "x" + std::to_string(in.height) + " at " + std::to_string(in.x)
                     + "," + std::to_string(in.y));
        EXPECT_EQ(on_screen(1, 1), red) << "top left";
        EXPECT_EQ(on_screen(kWidth - 2, 1), red) << "top right";
        EXPECT_EQ(on_screen(1, kHeight - 2), red) << "bottom left";
        EXPECT_EQ(on_screen(kWidth - 2, kHeight - 2), red) << "bottom right";
        EXPECT_EQ(on_screen(kWidth - 12, kHeight - 12), blue) << "inside, by the bottom right";
        EXPECT_EQ(on_screen(kWidth / 2, kHeight / 2), blue) << "the middle";

        XWarpPointer(x.display, 0, DefaultRootWindow(x.display), 0, 0, 0, 0, place.x + 600 * place.width / kWidth,
                     place.y + 450 * place.height / kHeight);
        XSync(x.display, False);
        int last_x = -1, last_y = -1;
        wait_for(platform::msg::MouseMove, 600, 450, last_x, last_y);
        EXPECT_EQ(last_x, 600);
        EXPECT_EQ(last_y, 450);
    };
    Place in;
    shows_picture("first", in);

    {
        // Full screen with or without a window manager: the window is the screen, and the
        // picture fills it as far as its aspect lets it, with black bars beside.
        SCOPED_TRACE("screen " + std::to_string(screen.width) + "x" + std::to_string(screen.height));
        EXPECT_EQ(in.x, 0);
        EXPECT_EQ(in.y, 0);
        EXPECT_EQ(in.width, screen.width);
        EXPECT_EQ(in.height, screen.height);
        // Where the picture belongs: as large as fits in the screen, centred.
        Place place{0, 0, screen.width, screen.height};
        if (place.width * kHeight <= place.height * kWidth)
            place.height = kHeight * place.width / kWidth;
        else
            place.width = kWidth * place.height / kHeight;
        place.x = (screen.width - place.width) / 2;
        place.y = (screen.height - place.height) / 2;
        const int right = place.x + place.width - 1, bottom = place.y + place.height - 1;
        EXPECT_EQ(screen_pixel(x.display, place.x, place.y), red) << "the picture's top left corner";
        EXPECT_EQ(screen_pixel(x.display, right, place.y), red) << "top right";
        EXPECT_EQ(screen_pixel(x.display, place.x, bottom), red) << "bottom left";
        EXPECT_EQ(screen_pixel(x.display, right, bottom), red) << "bottom right";
        if (place.y > 0) {
            EXPECT_EQ(screen_pixel(x.display, 0, 0), 0u) << "the bar above";
            EXPECT_EQ(screen_pixel(x.display, screen.width - 1, screen.height - 1), 0u) << "the bar below";
        }
        const double bars = 1.0 - static_cast<double>(place.width) * place.height / (static_cast<double>(screen.width) * screen.height);
        const double unused = share_unused(x.display, red, blue);
        std::printf("share of the screen unused: %.2f %% (bars %.2f %%)\n", unused * 100, bars * 100);
        EXPECT_NEAR(unused, bars, 0.001) << "the share of the screen that shows no picture";

        // A click at the picture's corners on the screen (at 4:3 the screen's corners)
        // reaches the picture's corners.
        for (const auto& [sx, sy, px, py] : {std::tuple{place.x, place.y, 0, 0}, std::tuple{right, bottom, kWidth - 1, kHeight - 1}}) {
            SCOPED_TRACE("click at " + std::to_string(sx) + "," + std::to_string(sy));
            ASSERT_TRUE(xdotool({"mousemove", std::to_string(sx), std::to_string(sy), "click", "1"}));
            int got_x = -1, got_y = -1;
            wait_for(platform::msg::LButtonDown, px, py, got_x, got_y);
            EXPECT_EQ(got_x, px);
            EXPECT_EQ(got_y, py);
        }
    }

    if (std::getenv(kFollowVariable)) {
        // Another client sizes the window (a window manager that came and went), and then
        // full screen is granted late, as a window manager started afterwards would: the
        // picture follows.
        XMoveResizeWindow(x.display, id, 100, 50, 640, 480);
        XSync(x.display, False);
        EXPECT_TRUE(play_until_shown(640, 480)) << "the picture never followed the smaller window";
        shows_picture("shrunk by another client", in);
        EXPECT_EQ(in.width, 640);
        XMoveResizeWindow(x.display, id, 0, 0, screen.width, screen.height);
        XSync(x.display, False);
        EXPECT_TRUE(play_until_shown(screen.width, screen.height)) << "the picture never followed the larger window";
        shows_picture("grown to the screen", in);
        EXPECT_EQ(in.width, screen.width);
    }

    // Xvfb offers no direct rendering: OpenGL would only be a software rasteriser.
    EXPECT_FALSE(window->hardware_rendering_possible());
    EXPECT_NE(display->presenter(), "texture");
    EXPECT_EQ(loaded_gl_libraries(), "") << "no OpenGL driver is loaded";

    if (!managed) {
        // A window that is not full screen keeps its size and place.
        platform::WindowOptions windowed = o;
        windowed.full_screen = false;
        windowed.x = 112;
        windowed.y = 84;
        windowed.visible = true;
        auto second = platform::Window::create(windowed, &error);
        ASSERT_TRUE(second) << error;
        second->show(true);
        for (int i = 0; i < 10; ++i) {
            second->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        SDL_SysWMinfo second_info;
        SDL_VERSION(&second_info.version);
        ASSERT_EQ(SDL_GetWindowWMInfo(second->native(), &second_info), SDL_TRUE);
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(x.display, second_info.info.x11.window, &attributes));
        EXPECT_EQ(attributes.x, 112);
        EXPECT_EQ(attributes.y, 84);
        EXPECT_EQ(attributes.width, kWidth);
        EXPECT_EQ(attributes.height, kHeight);
    }
}

struct ServerCase {
    const char* name;
    bool window_manager;
    const char* screen;
    bool follow; // the window is sized by another client too
};

class DisplayX11 : public testing::TestWithParam<ServerCase> {};

TEST_P(DisplayX11, FullScreen)
{
    const ServerCase& c = GetParam();
    if (::access(xvfbrun::kXvfb, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb";
    if (c.window_manager && ::access(kOpenbox, X_OK) != 0)
        GTEST_SKIP() << "no openbox";
    if (::access(kXdotool, X_OK) != 0)
        GTEST_SKIP() << "no xdotool";
    xvfbrun::Process server;
    const std::string number = xvfbrun::start_xvfb(server, {"-screen", "0", std::string(c.screen) + "x24"});
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";

    testsupport::TempDir dir;
    std::vector<std::string> env = xvfbrun::environment_on(number, {"HOME=" + dir.path()}, {"HOME"});
    xvfbrun::Process manager;
    if (c.window_manager)
        manager.pid = xvfbrun::start(kOpenbox, {"openbox"}, env);
    env.push_back(std::string(kChildVariable) + "=1");
    if (c.window_manager)
        env.push_back(std::string(kManagedVariable) + "=1");
    if (c.follow)
        env.push_back(std::string(kFollowVariable) + "=1");
    xvfbrun::run_self("DisplayX11.DISABLED_FullScreenOnTheServer", env);
}

INSTANTIATE_TEST_SUITE_P(Servers, DisplayX11,
                         testing::Values(ServerCase{"no window manager", false, "1024x768", true},
                                         ServerCase{"openbox", true, "1024x768", false},
                                         ServerCase{"no window manager 1280x1024", false, "1280x1024", false}),
                         testsupport::ByNameField());

} // namespace display_x11
