// Full screen on a real X server (Xvfb at 1024 x 768), with and without a window manager:
// the picture shows whole in the window that the server really gives, the pointer comes
// back in picture coordinates, and no OpenGL driver is loaded where the server offers no
// direct rendering. This program runs again on the server, since the video driver of a
// process is chosen once. The X headers stay in this file (it is compiled alone).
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
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace display_x11 {

constexpr const char* kOpenbox = "/usr/bin/openbox";
constexpr const char* kChildVariable = "LEXORB_DISPLAY_X11_CHILD";
constexpr const char* kManagedVariable = "LEXORB_DISPLAY_X11_MANAGED";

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
    for (int i = 0; managed && i < 200 && !has_window_manager(x.display); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(has_window_manager(x.display), managed);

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
    play(1500);
    draw();
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    XSync(x.display, False);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(window->native(), &info), SDL_TRUE);
    const ::Window id = info.info.x11.window;
    // The picture shows whole where the window really is: as large as fits, centred; and
    // the pointer over picture point (600, 450) reports that point.
    const auto shows_picture = [&](const std::string& when, int& width) {
        SCOPED_TRACE(when);
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(x.display, id, &attributes));
        int wx = 0, wy = 0;
        ::Window child = 0;
        XTranslateCoordinates(x.display, id, DefaultRootWindow(x.display), 0, 0, &wx, &wy, &child);
        int pw = attributes.width, ph = attributes.height;
        if (pw * kHeight <= ph * kWidth)
            ph = kHeight * pw / kWidth;
        else
            pw = kWidth * ph / kHeight;
        const int px = wx + (attributes.width - pw) / 2, py = wy + (attributes.height - ph) / 2;
        const auto on_screen = [&](int picture_x, int picture_y) {
            return screen_pixel(x.display, px + picture_x * pw / kWidth, py + picture_y * ph / kHeight);
        };
        const std::uint32_t red = 0xF80000, blue = platform::PixelFormat::rgb565().to_argb(kInside) & 0xFFFFFFu;
        SCOPED_TRACE("window " + std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + " at "
                     + std::to_string(wx) + "," + std::to_string(wy));
        EXPECT_EQ(on_screen(1, 1), red) << "top left";
        EXPECT_EQ(on_screen(kWidth - 2, 1), red) << "top right";
        EXPECT_EQ(on_screen(1, kHeight - 2), red) << "bottom left";
        EXPECT_EQ(on_screen(kWidth - 2, kHeight - 2), red) << "bottom right";
        EXPECT_EQ(on_screen(kWidth - 12, kHeight - 12), blue) << "inside, by the bottom right";
        EXPECT_EQ(on_screen(kWidth / 2, kHeight / 2), blue) << "the middle";

        XWarpPointer(x.display, 0, DefaultRootWindow(x.display), 0, 0, 0, 0, px + 600 * pw / kWidth,
                     py + 450 * ph / kHeight);
        XSync(x.display, False);
        int last_x = -1, last_y = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end && !(last_x == 600 && last_y == 450)) {
            window->pump();
            WindowMessage m;
            while (window->next_message(m))
                if (m.message == platform::msg::MouseMove) {
                    last_x = platform::lparam_x(m.lparam);
                    last_y = platform::lparam_y(m.lparam);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(last_x, 600);
        EXPECT_EQ(last_y, 450);
        width = attributes.width;
    };
    int width = 0;
    shows_picture("first", width);
    if (managed) {
        EXPECT_EQ(width, 1024) << "the window manager made the window full screen";
    }

    if (!managed) {
        // Full screen granted late, as a window manager started afterwards would.
        XMoveResizeWindow(x.display, id, 0, 0, 1024, 768);
        XSync(x.display, False);
        play(1000);
        shows_picture("grown to the screen", width);
        EXPECT_EQ(width, 1024);
    }

    // Xvfb offers no direct rendering: OpenGL would only be a software rasteriser.
    EXPECT_FALSE(window->hardware_rendering_possible());
    EXPECT_NE(display->presenter(), "texture");
    EXPECT_EQ(loaded_gl_libraries(), "") << "no OpenGL driver is loaded";
}

struct ServerCase {
    const char* name;
    bool window_manager;
};

class DisplayX11 : public testing::TestWithParam<ServerCase> {};

TEST_P(DisplayX11, FullScreen)
{
    const ServerCase& c = GetParam();
    if (::access(xvfbrun::kXvfb, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb";
    if (c.window_manager && ::access(kOpenbox, X_OK) != 0)
        GTEST_SKIP() << "no openbox";
    xvfbrun::Process server;
    const std::string number = xvfbrun::start_xvfb(server, {"-screen", "0", "1024x768x24"});
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";

    testsupport::TempDir dir;
    std::vector<std::string> env = xvfbrun::environment_on(number, {"HOME=" + dir.path()}, {"HOME"});
    xvfbrun::Process manager;
    if (c.window_manager)
        manager.pid = xvfbrun::start(kOpenbox, {"openbox"}, env);
    env.push_back(std::string(kChildVariable) + "=1");
    if (c.window_manager)
        env.push_back(std::string(kManagedVariable) + "=1");
    xvfbrun::run_self("DisplayX11.DISABLED_FullScreenOnTheServer", env);
}

INSTANTIATE_TEST_SUITE_P(Servers, DisplayX11,
                         testing::Values(ServerCase{"no window manager", false}, ServerCase{"openbox", true}),
                         testsupport::ByNameField());

} // namespace display_x11
