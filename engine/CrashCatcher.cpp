/*
 * Serves two roles in the same program: at start-up it installs the platform crash handler, and
 * when relaunched with the reporter argument it becomes the crash reporter that shows and sends
 * the report. Install decides between the two roles. SetApp and PrepareReport then give the
 * handler the running application's recording saver, sound silencer, handover lines and run
 * information. The handler passes that data to the relaunched program through a handover file.
 * RunReporter reads that file, resolves addresses against a map file, and drives a CrashReportFlow
 * through dialogs or a text view. The flow moves from Error to Submit to Progress, then to
 * RetryQuestion or Done; Submit sends the report as a multipart HTTP POST built by BuildRequest.
 */
#include "engine/CrashCatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "engine/CrashReportDialogs.h"
#include "engine/ZestyAppBase.h"
#include "engine/misc/StringUtils.h"
#include "platform/crash/crash_handler.h"
#include "platform/registry/registry.h"
#include "platform/sound/sound.h"
#include "platform/system/debug.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

namespace Zesty {

namespace {

// Gives the value 0 to 15 for a hex character in either case and -1 for anything else; ParseHex
// relies on the negative result to reject a string.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// __cxa_demangle allocates the plain name, and the unique_ptr frees it with std::free. A nonzero
// status, as for a plain C name, returns the name unchanged.
std::string Undecorate(const std::string& name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && plain ? std::string(plain.get()) : name;
}

using MapKey = std::pair<std::uint32_t, std::uint32_t>;

// The entry with the greatest key not above the address, in the address's segment.
template <typename Table>
typename Table::const_iterator FloorInSegment(const Table& table, const MapKey& key)
{
    // upper_bound finds the first key strictly above the address, so stepping back gives the
    // greatest key at or below it. With keys (1,0x100) and (1,0x200), the address (1,0x250) lands
    // on (1,0x200).
    auto it = table.upper_bound(key);
    if (it == table.begin())
        return table.end();
    --it;
    // A floor in another segment is refused, so an address is never credited to the last symbol of
    // the previous segment.
    return it->first.first == key.first ? it : table.end();
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The result is empty when the file could not be opened or the stream failed while reading.
    return in ? text.str() : std::string();
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields the same empty vector as an empty file.
    if (!in)
        return {};
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// Each digit shifts in four bits, so "1A" gives 0x1A. Empty text succeeds with 0. After eight
// digits the earliest digits shift out, and out is left untouched when a character is not hex.
bool ParseHex(const std::string& text, std::uint32_t& out)
{
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    out = value;
    return true;
}

const char* CrashCatcher::ExceptionName(std::uint32_t code)
{
    return platform::crash::exception_name(code);
}

bool CrashCatcher::Install(int argc, const char* const* argv, int& exitCode)
{
    const std::string prefix = kReporterArgument;
    // Arguments are scanned from index 1, so the program name never matches. Anything after the
    // prefix is the handover file path.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(prefix, 0) == 0) {
            exitCode = RunReporter(arg.substr(prefix.size()));
            // True tells the caller to end the process with exitCode instead of starting the
            // application.
            return true;
        }
    }
    platform::crash::Config config;
    config.report_path = kCrashFile;
    config.reporter_program = platform::crash::self_program();
    config.reporter_argument = kReporterArgument;
    // The process id in the name keeps handover files of programs running at the same time apart.
    config.handover_path =
        platform::temp_folder() + "/lexorb-crash-" + std::to_string(static_cast<long>(::getpid())) + ".txt";
    if (!platform::crash::install(config))
        platform::debug_output("The crash catcher could not be installed.\n");
    // A failed installation is only logged; the application runs either way.
    return false;
}

void CrashCatcher::Uninstall()
{
    platform::crash::uninstall();
}

namespace {

// Saves the running application's recording from the crash handler.
bool SaveRunningDemo(char* path, std::size_t size)
{
    ZestyAppBase* app = gZestyApp;
    if (!app || !app->SaveDemoFileFromSignal())
        return false;
    const std::string& name = app->mDemoFileName;
    // The name and its terminator must fit in the handler's buffer, so a name of exactly size
    // characters is refused.
    if (name.size() >= size)
        return false;
    std::memcpy(path, name.c_str(), name.size() + 1);
    return true;
}

// The part of hiding the application that is safe in a signal handler: its sound stops.
// The window stays until the process ends; closing it is not safe there.
void HideCrashedApplication()
{
    platform::sound::silence_output();
}

} // namespace

void CrashCatcher::SetApp(ZestyAppBase* app)
{
    platform::crash::set_application_present(app != nullptr);
    platform::crash::set_recording_saver(app ? SaveRunningDemo : nullptr);
    platform::crash::set_application_hider(app ? HideCrashedApplication : nullptr);
    // Without an application, the info text and handover lines are emptied, so a later crash
    // carries no data from an application that has gone.
    if (!app) {
        platform::crash::set_info_text("");
        platform::crash::set_handover_lines("");
    }
}

void CrashCatcher::PrepareReport(ZestyAppBase* app)
{
    if (!app)
        return;
    CrashHandover handover;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // Only a string-typed value is used. Text from the first NUL onward is dropped, so a stored
    // terminator does not reach the host name.
    if (app->ReadRegistryValue(kHostSetting, type, data) &&
        type == static_cast<std::uint32_t>(platform::RegistryType::String)) {
        std::string setting(data.begin(), data.end());
        setting.erase(std::find(setting.begin(), setting.end(), '\0'), setting.end());
        // An invalid setting leaves host empty, and the Error screen then offers no Send Report
        // button.
        handover.host = CheckedHost(setting);
    }
    handover.product = app->mProductName;
    handover.version = app->mProductVersion;
    app->GetCrashReportFields(handover.fields);
    app->GetCrashAttachmentPath(handover.attachmentPath);
    platform::crash::set_handover_lines(HandoverLines(handover));
    UpdateRunInfo(app);
    platform::crash::set_application_present(true);
}

void CrashCatcher::UpdateRunInfo(ZestyAppBase* app)
{
    if (app)
        platform::crash::set_info_text(app->GetRunInfoText(), "Time Loaded: ", app->mTimeLoaded);
}

void CrashCatcher::SetDemoSaver(CrashDemoSaver saver)
{
    platform::crash::set_recording_saver(saver);
}

// The write goes through volatile pointers so it cannot be optimised away and faults for real.
// no_sanitize keeps the undefined-behaviour checker from stopping the program first. abort is
// reached only if the write does not fault.
__attribute__((no_sanitize("undefined"))) void CrashCatcher::RaiseSyntheticFault()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0;
    std::abort();
}

std::string CrashCatcher::CheckedHost(const std::string& setting)
{
    const auto colon = setting.find(':');
    // A setting without a colon is taken whole as the host.
    if (colon == std::string::npos)
        return setting;
    const std::string port = setting.substr(colon + 1);
    long value = 0;
    // The port must have one to five digits. ok turns false at the first non-digit, and value
    // grows only while ok holds.
    bool ok = !port.empty() && port.size() <= 5;
    for (const char c : port) {
        ok = ok && c >= '0' && c <= '9';
        if (ok)
            value = value * 10 + (c - '0');
    }
    // For example, "host:8080" passes, while "host:70000" is out of range and ":80" has no name
    // before the colon; both are rejected.
    if (ok && value >= 1 && value <= 65535 && colon > 0)
        return setting;
    platform::debug_output(std::string("The setting \"") + kHostSetting + "\" has a bad port and is ignored: " +
                           setting + "\n");
    return {};
}

// Parses the map text into symbol starts and line starts, both keyed by segment and offset. It
// then replaces every segment:offset token in the report with its symbol and, when known, the
// source line.
std::string CrashCatcher::ResolveMapSymbols(const std::string& report, const std::string& mapText)
{
    std::map<MapKey, std::string> symbols;
    std::map<MapKey, std::pair<std::string, int>> lines;
    std::string sourceFile;
    bool haveSource = false;
    std::istringstream in(mapText);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Over-long lines are skipped before any index is taken.
        if (line.size() > 4096)
            continue;
        std::uint32_t segment = 0;
        std::uint32_t offset = 0;
        // A symbol line has the colon at index 5, the segment at 1 to 4, the offset at 6 to 13, a
        // blank at 20, and the name from 21 to the next blank; size above 22 keeps those indexes
        // in range.
        if (line.size() > 22 && line[5] == ':') {
            if (!ParseHex(line.substr(1, 4), segment) || !ParseHex(line.substr(6, 8), offset) || line[20] != ' ')
                continue;
            const auto blank = line.find(' ', 21);
            // A blank at index 21 would mean an empty name.
            if (blank == std::string::npos || blank == 21)
                continue;
            symbols[{segment, offset}] = line.substr(21, blank - 21);
        } else if (line.rfind("Line numbers", 0) == 0) {
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            const std::size_t from = open == std::string::npos ? 0 : open + 1;
            const std::size_t to = close == std::string::npos || close < from ? line.size() : close;
            sourceFile = line.substr(from, to - from);
            haveSource = true;
        } else if (haveSource && line.size() == 80) {
            for (std::size_t k = 0; k < 4; ++k) {
                const std::string entry = line.substr(20 * k, 20);
                if (ParseHex(entry.substr(7, 4), segment) && ParseHex(entry.substr(12, 8), offset))
                    lines[{segment, offset}] = {sourceFile, std::atoi(entry.substr(0, 6).c_str())};
            }
        }
    }
    // With no symbols the report comes back identical, and RunReporter then leaves the report file
    // alone.
    if (symbols.empty())
        return report;

    std::string out = report;
    std::size_t pos = 0;
    while ((pos = out.find(':', pos)) != std::string::npos) {
        // A token is 4 digits, the colon and 8 digits; one cut short stays as it is.
        if (pos < 4 || pos + 9 > out.size()) {
            ++pos;
            continue;
        }
        const std::size_t start = pos - 4;
        std::uint32_t segment = 0;
        std::uint32_t offset = 0;
        // Addresses beyond the map's greatest symbol key are left as they are.
        if (!ParseHex(out.substr(start, 4), segment) || !ParseHex(out.substr(pos + 1, 8), offset) ||
            std::prev(symbols.end())->first < MapKey{segment, offset}) {
            ++pos;
            continue;
        }
        const auto symbol = FloorInSegment(symbols, MapKey{segment, offset});
        if (symbol == symbols.end()) {
            ++pos;
            continue;
        }
        std::string text = Undecorate(symbol->second);
        // For a symbol at 0001:00001000 and the address 0001:00001234, the text becomes the name
        // followed by "+0x234".
        if (offset > symbol->first.second)
            text += FormatString("+0x%X", offset - symbol->first.second);
        const auto entry = FloorInSegment(lines, MapKey{segment, offset});
        if (entry != lines.end())
            text += FormatString("\r\n    %s line %d +0x%X", entry->second.first.c_str(), entry->second.second,
                                 offset - entry->first.second);
        // The 13 replaced characters are the four segment digits, the colon and the eight offset
        // digits.
        out.replace(start, 13, text);
        // Go on after the inserted text, so a name is never read as an address.
        pos = start + text.size();
    }
    return out;
}

// Only the current working directory is searched. Names are sorted so the choice is repeatable:
// the first .map file in name order wins, and a file named just ".map" is ignored.
std::string CrashCatcher::FindMapFile()
{
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("."), ::closedir);
    if (!folder)
        return {};
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0 && platform::is_file(name))
            found.push_back(name);
    }
    if (found.empty())
        return {};
    std::sort(found.begin(), found.end());
    return found.front();
}

std::string CrashCatcher::BuildRequest(const CrashHandover& handover, const std::string& userText,
                                       const std::vector<std::uint8_t>& attachment)
{
    const std::string b = kBoundary;
    // The body is built first so that Content-Length can be its exact size.
    std::string body;
    auto part = [&](const std::string& name, const std::string& value) {
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n" + "\r\n" + value + "\r\n";
    };
    // Application fields come before the fixed parts; a field named like a fixed part is sent
    // twice.
    for (const auto& [name, value] : handover.fields)
        part(name, value);
    part("prod", handover.product);
    part("version", handover.version);
    part("usertext", userText);
    part("errortitle", handover.title);
    part("errortext", handover.report);
    // The recording is appended as raw bytes, not encoded.
    if (handover.AttachDemo()) {
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tinbox.dmo\"\r\n" +
                "Content-Type: application/octet-stream\r\n" + "\r\n";
        body.append(attachment.begin(), attachment.end());
        body += "\r\n";
    }
    body += "--" + b + "--\r\n";
    return "POST /plush_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + b +
           "\r\nUser-Agent: Mozilla/4.0 (compatible; tinbox)\r\n" + "Host: " + handover.host + "\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n" + "Connection: close\r\n" + "\r\n" + body;
}

// Each value is escaped so it stays on its own line; ReadHandover reads the same keys back with
// unescape_value.
std::string CrashCatcher::HandoverLines(const CrashHandover& handover)
{
    using platform::crash::escape_value;
    std::string lines;
    lines += "host=" + escape_value(handover.host) + "\n";
    lines += "product=" + escape_value(handover.product) + "\n";
    lines += "version=" + escape_value(handover.version) + "\n";
    lines += "attachment=" + escape_value(handover.attachmentPath) + "\n";
    for (const auto& [name, value] : handover.fields)
        lines += "field." + escape_value(name) + "=" + escape_value(value) + "\n";
    return lines;
}

bool CrashCatcher::ReadHandover(const std::string& path, CrashHandover& handover)
{
    using platform::crash::unescape_value;
    const std::string text = ReadWholeFile(path);
    const std::string head = "lexorb-crash-handover 1\n";
    // The file must begin with this exact header line, or it is rejected.
    if (text.rfind(head, 0) != 0)
        return false;
    std::size_t pos = head.size();
    std::int32_t number = 0;
    std::uint32_t window = 0;
    while (pos < text.size()) {
        const auto eol = text.find('\n', pos);
        if (eol == std::string::npos)
            return false;
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        // Everything after the "report" line is the report, taken verbatim. rawReport keeps this
        // copy because report may later be replaced by the resolved text.
        if (line == "report") {
            handover.report = text.substr(pos);
            handover.rawReport = handover.report;
            return true;
        }
        const auto equals = line.find('=');
        // A line without '=', an unterminated line, or an end without a "report" line makes the
        // whole file invalid; unknown keys are skipped.
        if (equals == std::string::npos)
            return false;
        const std::string key = line.substr(0, equals);
        const std::string value = unescape_value(line.substr(equals + 1));
        // A negative or unreadable "shown" value becomes -1, meaning no pipe. An unreadable hex
        // "window" becomes 0.
        if (key == "title")
            handover.title = value;
        else if (key == "demo")
            handover.demoPath = value;
        else if (key == "app")
            handover.appPresent = value == "1";
        else if (key == "host")
            handover.host = value;
        else if (key == "product")
            handover.product = value;
        else if (key == "version")
            handover.version = value;
        else if (key == "attachment")
            handover.attachmentPath = value;
        else if (key == "crashfile")
            handover.reportPath = value;
        else if (key == "shown")
            handover.shownPipe = ParseInt(value, number) && number >= 0 ? number : -1;
        else if (key == "window")
            handover.window = ParseHex(value, window) ? window : 0;
        else if (key.rfind("field.", 0) == 0)
            handover.fields[unescape_value(key.substr(6))] = value;
    }
    return false;
}

// ---------------------------------------------------------------------------------------

CrashReportFlow::CrashReportFlow(CrashHandover handover, HTTPTransfer& transfer)
    : mReadAttachment(ReadBytes), mHandover(std::move(handover)), mTransfer(transfer)
{
}

std::string CrashReportFlow::WindowTitle() const
{
    // Done has no window, so it gets an empty title; HeaderText and Buttons likewise return
    // nothing for it.
    switch (mScreen) {
    case Screen::Error: return "Fatal Error!";
    case Screen::Submit: return "Error Details";
    case Screen::Progress: return "Submitting Report";
    case Screen::RetryQuestion: return "Connection Failed";
    case Screen::Done: break;
    }
    return {};
}

std::wstring CrashReportFlow::HeaderText() const
{
    switch (mScreen) {
    case Screen::Error: return kErrorText;
    case Screen::Submit: return kSubmitText;
    case Screen::Progress: return WideFromString(mProgressLine);
    case Screen::RetryQuestion: return kFailedText;
    case Screen::Done: break;
    }
    return {};
}

std::vector<CrashReportFlow::Button> CrashReportFlow::Buttons() const
{
    // Send Report appears only when a host is known. It and Continue are disabled when the
    // handover says no application was present.
    switch (mScreen) {
    case Screen::Error:
        if (!mHandover.host.empty())
            return {{"Send Report", mHandover.appPresent}, {"Close Now", true}};
        return {{"Close Now", true}};
    case Screen::Submit: return {{"Continue", mHandover.appPresent}, {"Abort", true}};
    case Screen::Progress: return {{"Abort", true}};
    case Screen::RetryQuestion: return {{"Retry", true}, {"Cancel", true}};
    case Screen::Done: break;
    }
    return {};
}

void CrashReportFlow::SetUserText(const std::string& text)
{
    mUserText = text.substr(0, kMaxUserText);
}

void CrashReportFlow::Press(const std::string& label)
{
    // A label not on the current screen, or disabled there, is ignored, so a press from a stale
    // view does nothing.
    bool enabled = false;
    for (const Button& button : Buttons())
        enabled = enabled || (button.label == label && button.enabled);
    if (!enabled)
        return;
    // Abort ends the flow on the Submit screen. On Progress it only asks the transfer to stop, and
    // Tick moves on once the transfer reports a result.
    if (label == "Close Now" || (label == "Abort" && mScreen == Screen::Submit) || label == "Cancel") {
        mScreen = Screen::Done;
    } else if (label == "Send Report") {
        mScreen = Screen::Submit;
    } else if (label == "Continue" || label == "Retry") {
        Submit();
    } else if (label == "Abort") {
        mTransfer.abortRequested = true;
        mTransfer.stop = true;
    }
}

void CrashReportFlow::Close()
{
    // Closing a window acts like that screen's cancelling button; on Progress it aborts the
    // running transfer.
    switch (mScreen) {
    case Screen::Error:
    case Screen::Submit: mScreen = Screen::Done; break;
    case Screen::Progress: Press("Abort"); break;
    case Screen::RetryQuestion: Press("Cancel"); break;
    case Screen::Done: break;
    }
}

void CrashCatcher::SubmitReport(const CrashHandover& handover, const std::string& userText,
                                const std::function<std::vector<std::uint8_t>(const std::string&)>& readAttachment,
                                HTTPTransfer& transfer)
{
    // The attachment is read only when a recording is attached. Through the flow, the reader is
    // mReadAttachment, which starts as ReadBytes.
    const std::vector<std::uint8_t> attachment =
        handover.AttachDemo() ? readAttachment(handover.AttachPath()) : std::vector<std::uint8_t>();
    transfer.StartRaw(handover.host, BuildRequest(handover, userText, attachment));
}

void CrashReportFlow::Submit()
{
    // The screen becomes Progress before the transfer starts, so Tick polls it. mSubmissions
    // counts every attempt, retries included.
    mScreen = Screen::Progress;
    ++mSubmissions;
    CrashCatcher::SubmitReport(mHandover, mUserText, mReadAttachment, mTransfer);
}

void CrashReportFlow::Tick()
{
    if (mScreen != Screen::Progress)
        return;
    mTransfer.PollStatus();
    const std::int32_t result = mTransfer.result;
    // Idle and running results keep the Progress screen; done or aborted ends the flow.
    if (result == TransferIdle || result == TransferRunning)
        return;
    if (result == TransferDone || result == TransferAborted) {
        mScreen = Screen::Done;
        return;
    }
    // Any other result counts as a failed connection: the transfer is cancelled and the retry
    // question is shown.
    mTransfer.Cancel();
    mScreen = Screen::RetryQuestion;
}

void CrashReportFlow::Second()
{
    if (mScreen != Screen::Progress)
        return;
    ++mProgressTicks;
    mProgressLine = "Please Wait";
    // The dot count cycles from 0 to 9. After 13 calls, 13 % 10 = 3 gives "Please Wait . . .".
    for (int i = 0; i < mProgressTicks % 10; ++i)
        mProgressLine += " .";
}

// ---------------------------------------------------------------------------------------

namespace {

// The report windows as text on the terminal: each screen is printed with its buttons
// numbered; without a terminal to answer, every screen is closed.
void RunTextView(CrashReportFlow& flow, std::istream& in, std::ostream& out, bool interactive)
{
    using Screen = CrashReportFlow::Screen;
    // The report text is printed only the first time the Error screen appears, with its CRLF line
    // ends reduced to LF.
    bool reportShown = false;
    while (flow.GetScreen() != Screen::Done) {
        const Screen screen = flow.GetScreen();
        out << "== " << flow.WindowTitle() << " ==\n" << StringFromWide(flow.HeaderText()) << "\n";
        if (screen == Screen::Error && !reportShown) {
            std::string report = flow.Handover().report;
            report.erase(std::remove(report.begin(), report.end(), '\r'), report.end());
            out << report << "\n";
            reportShown = true;
        }
        if (screen == Screen::Progress) {
            std::string shown = flow.ProgressLine();
            // The flow is polled every 20 ms, and every 50 polls, about one second, Second updates
            // the line; a line is printed only when it changed.
            for (int tick = 1; flow.GetScreen() == Screen::Progress; ++tick) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                flow.Tick();
                if (tick % 50 == 0) {
                    flow.Second();
                    if (flow.ProgressLine() != shown)
                        out << (shown = flow.ProgressLine()) << "\n" << std::flush;
                }
            }
            continue;
        }
        const auto buttons = flow.Buttons();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            out << "  [" << i + 1 << "] " << buttons[i].label << (buttons[i].enabled ? "" : " (unavailable)") << "\n";
        out << std::flush;
        // Without a terminal each screen is closed, which from Error ends the flow without
        // sending.
        if (!interactive) {
            flow.Close();
            continue;
        }
        if (screen == Screen::Submit) {
            out << "Describe the crash; an empty line ends the text:\n" << std::flush;
            std::string text;
            std::string line;
            // The description is gathered as CRLF-ended lines until an empty line or the end of
            // input.
            while (std::getline(in, line) && !line.empty())
                text += line + "\r\n";
            flow.SetUserText(text);
        }
        out << "> " << std::flush;
        std::string answer;
        // The end of input closes the current screen as the window's close would.
        if (!std::getline(in, answer)) {
            flow.Close();
            continue;
        }
        // atoi gives 0 for a non-number; any choice out of range leaves the screen to be shown
        // again.
        const int choice = std::atoi(answer.c_str());
        if (choice >= 1 && static_cast<std::size_t>(choice) <= buttons.size())
            flow.Press(buttons[static_cast<std::size_t>(choice) - 1].label);
    }
}

} // namespace

int CrashCatcher::RunReporter(const std::string& handoverPath)
{
    CrashHandover handover;
    const bool read = ReadHandover(handoverPath, handover);
    // The handover file is deleted whether or not it could be read.
    platform::delete_file(handoverPath);
    if (!read) {
        std::cerr << "The crash report cannot be read: " << handoverPath << "\n";
        return 1;
    }
    const std::string mapFile = FindMapFile();
    if (!mapFile.empty()) {
        const std::string resolved = ResolveMapSymbols(handover.report, ReadWholeFile(mapFile));
        // The report file is rewritten only when resolution changed the text.
        if (resolved != handover.report) {
            handover.report = resolved;
            if (!handover.reportPath.empty()) {
                std::ofstream file(handover.reportPath, std::ios::binary | std::ios::trunc);
                file << resolved;
            }
        }
    }
    // The pipe is the crashed program's alone: nothing started from here inherits it.
    const int shownPipe = handover.shownPipe;
    if (shownPipe >= 0)
        ::fcntl(shownPipe, F_SETFD, FD_CLOEXEC);
    HTTPTransfer transfer;
    CrashReportFlow flow(std::move(handover), transfer);
    // Dialogs where there is a window system, else text; one flow drives either.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Either variable counts only when set and non-empty.
    if ((x11 && *x11) || (wayland && *wayland)) {
        CrashReportDialogs dialogs(flow);
        // When RunChain answers true the process exits straight away; otherwise control falls
        // through to the text view.
        if (dialogs.RunChain()) {
            // Closed: the reporter ends at once, as the crashed program does after it. Its
            // application keeps nothing worth the time (its settings are not the player's),
            // and the crashed program is waiting for this process to end.
            std::cout.flush();
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
    platform::crash::report_shown(shownPipe);
    // The text view drives the same flow from whatever screen it is on, and it takes answers only
    // when standard input is a terminal.
    RunTextView(flow, std::cin, std::cout, ::isatty(STDIN_FILENO) != 0);
    return 0;
}

} // namespace Zesty
