#include "platform/system/message_box.h"

#include "platform/system/utf8.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex box_mutex;
std::function<int(const MessageBoxRequest&)> box_handler;
SDL_Window* box_owner = nullptr;
bool box_headless = false;

bool window_system_missing()
{
    if (box_headless)
        return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

int first_button(MessageButtons buttons)
{
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? message_ok : message_yes;
}

int to_stderr(const MessageBoxRequest& r)
{
    std::fprintf(stderr, "%s: %s\n", utf8_from_8bit(r.caption).c_str(), utf8_from_8bit(r.text).c_str());
    std::fflush(stderr);
    return first_button(r.buttons);
}

} // namespace

int show_message_box(const MessageBoxRequest& request)
{
    std::function<int(const MessageBoxRequest&)> handler;
    SDL_Window* owner = nullptr;
    bool headless = false;
    {
        std::lock_guard<std::mutex> guard(box_mutex);
        handler = box_handler;
        owner = box_owner;
        headless = window_system_missing();
    }
    if (handler)
        return handler(request);
    if (headless)
        return to_stderr(request);

    std::vector<SDL_MessageBoxButtonData> buttons;
    const auto add = [&](int id, const char* text) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = id;
        b.text = text;
        buttons.push_back(b);
    };
    switch (request.buttons) {
    case MessageButtons::Ok:
        add(message_ok, "OK");
        break;
    case MessageButtons::OkCancel:
        add(message_ok, "OK");
        add(message_cancel, "Cancel");
        break;
    case MessageButtons::YesNo:
        add(message_yes, "Yes");
        add(message_no, "No");
        break;
    case MessageButtons::YesNoCancel:
        add(message_yes, "Yes");
        add(message_no, "No");
        add(message_cancel, "Cancel");
        break;
    }
    // Enter picks the first button; Escape the last, which is the "no" answer of a question.
    buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons.size() > 1)
        buttons.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

    const std::string text = utf8_from_8bit(request.text);
    const std::string caption = utf8_from_8bit(request.caption);
    SDL_MessageBoxData data{};
    data.flags = request.icon == MessageIcon::Error ? SDL_MESSAGEBOX_ERROR
        : request.icon == MessageIcon::Warning      ? SDL_MESSAGEBOX_WARNING
                                                    : SDL_MESSAGEBOX_INFORMATION;
    data.window = owner;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0)
        return to_stderr(request);
    // Closing the box without a button counts as its escape answer.
    if (chosen < 0)
        return buttons.size() > 1 ? buttons.back().buttonid : buttons.front().buttonid;
    return chosen;
}

void set_message_box_handler(std::function<int(const MessageBoxRequest&)> handler)
{
    std::lock_guard<std::mutex> guard(box_mutex);
    box_handler = std::move(handler);
}

namespace detail {

void set_message_box_owner(SDL_Window* window)
{
    std::lock_guard<std::mutex> guard(box_mutex);
    box_owner = window;
}

void forget_message_box_owner(SDL_Window* window)
{
    std::lock_guard<std::mutex> guard(box_mutex);
    if (box_owner == window)
        box_owner = nullptr;
}

void set_message_box_headless(bool headless)
{
    std::lock_guard<std::mutex> guard(box_mutex);
    box_headless = headless;
}

} // namespace detail

} // namespace platform
