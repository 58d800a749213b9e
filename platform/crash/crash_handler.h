#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform::crash {

// The fatal-signal catcher. install() prepares everything the handler needs (an
// alternate stack, the text buffers, the paths and the reporter's arguments, a warmed
// backtrace), so the handler itself allocates nothing and takes no lock: it writes the
// report file, stops the process's other threads where they stand, ends the JPEG 2000
// decode helpers running (platform::end_j2k_helpers), lets a registered saver store a
// running recording, gives up the process's single-instance names (a later start then
// runs), writes the hand-over file, runs the reporter program and waits for it, then lets
// the signal kill the process with its default action. The wait is for as long as the
// report is on the screen; a reporter that has not shown it within show_timeout_ms is
// left to itself and the process ends all the same. The threads are stopped with a
// real-time signal of the catcher's own (SIGRTMIN + 4).

// Saves a running recording; fills path (NUL-terminated, at most size bytes) and
// returns true when one was saved. Called inside the signal handler: it must be
// async-signal-safe.
using RecordingSaver = bool (*)(char* path, std::size_t size);

struct Config {
    std::string report_path;       // the report ("crash.txt" in the working folder)
    std::string handover_path;     // what the reporter reads; empty: no reporter
    std::string reporter_program;  // run with reporter_argument + handover_path
    std::string reporter_argument; // e.g. "--crash-reporter="
    int show_timeout_ms = 5000;    // how long the report may take to come up
};

// The code a signal is reported with, from its number, si_code and whether the fault
// lies in a stack's guard area.
std::uint32_t exception_code(int signal, int si_code, bool in_stack_guard);
// The name of an exception code; null for a code not in the table.
const char* exception_name(std::uint32_t code);

// Where an address lies: the module's 1-based number in the order of the mappings, the
// offset from the module's load base, and the module's path. Reads a maps text in the
// layout of /proc/<pid>/maps; false for an address outside every file mapping.
bool logical_address(const char* maps, std::size_t size, std::uintptr_t address, unsigned& module,
                     std::uintptr_t& offset, const char*& path, std::size_t& path_length);

// The signal stack each platform::Thread started after install() runs the handler on.
constexpr std::size_t kThreadSignalStackSize = 128 * 1024;

bool install(const Config& config);
// Restores the previous handlers; the prepared buffers stay.
void uninstall();
bool installed();

// Text appended to every report (the application's information); replaced whole. Where
// elapsed_label occurs in it, the handler writes the time since origin_tick (a
// platform::tick_count() value) after the label as hh:mm:ss, in place of the rest of that
// line, so the report tells how long the program ran up to the crash.
void set_info_text(const std::string& text, const std::string& elapsed_label = {}, std::uint32_t origin_tick = 0);
// Lines copied into the hand-over file ahead of the report ("key=value\n" each).
void set_handover_lines(const std::string& lines);
// Whether an application was running; the hand-over file says so.
void set_application_present(bool present);
void set_recording_saver(RecordingSaver saver);
// Called first in the handler to quiet and still the application (its sound); it must
// be async-signal-safe.
using ApplicationHider = void (*)();
void set_application_hider(ApplicationHider hider);

// The application's main window (null for none). The hand-over names it, so that the
// reporter can take the crashed program's frozen picture off the screen.
void set_application_window(SDL_Window* window);

// For the reporter. The hand-over's "shown" line names the pipe on which the crashed
// program waits: report_shown tells it that the report is on the screen (and closes it;
// a descriptor that is no pipe is left alone). withdraw_window takes the crashed
// program's window (the hand-over's "window" line) off the screen, through the display
// connection of the reporter's own window; false when that cannot be done.
void report_shown(int fd);
bool withdraw_window(SDL_Window* own, std::uint64_t window);

namespace detail {
void set_window_id(std::uint64_t id);
} // namespace detail

// The program's own path (/proc/self/exe resolved).
std::string self_program();
// The argument list of the running process, read from /proc/self/cmdline.
std::vector<std::string> process_arguments();

// A hand-over value with '\\', newline and carriage return escaped, and its reverse.
std::string escape_value(const std::string& text);
std::string unescape_value(const std::string& text);

} // namespace platform::crash
