#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/HTTPTransfer.h"

namespace Zesty {

class ZestyAppBase;

// Saves a running recording from inside the crash handler (async-signal-safe: no
// allocation, stdio or locks). Writes the file's path (NUL-terminated, at most size
// bytes) and returns true when a recording was saved.
using CrashDemoSaver = bool (*)(char* path, std::size_t size);

// Hexadecimal digits only (an empty text gives 0); false for any other character.
bool ParseHex(const std::string& text, std::uint32_t& out);

// What the crashed process hands to the reporter process.
struct CrashHandover {
    std::string title;
    std::string demoPath;
    bool appPresent = false;
    std::string host;
    std::string product;
    std::string version;
    std::string attachmentPath;
    std::string reportPath;
    std::map<std::string, std::string> fields;
    std::string report;
    // The report as the crashed program wrote it, before map symbols were resolved:
    // what goes to the clipboard.
    std::string rawReport;
    // The pipe on which the crashed program waits until the report is on the screen
    // (-1: none), and the crashed program's window (0: none).
    int shownPipe = -1;
    std::uint32_t window = 0;

    // The file sent with the report: the application's attachment, else the saved demo.
    bool AttachDemo() const { return !AttachPath().empty(); }
    const std::string& AttachPath() const { return attachmentPath.empty() ? demoPath : attachmentPath; }
};

// The crash catcher: a fatal signal writes "crash.txt", saves a running recording and
// starts this program again as the reporter, which shows the report and can send it.
class CrashCatcher {
public:
    static constexpr const char* kReporterArgument = "--lexorb-crash-reporter=";
    static constexpr const char* kHostSetting = "CrashReportHost";
    static constexpr const char* kCrashFile = "crash.txt";
    static constexpr const char* kBoundary = "---------------------------7d3e1f30eec";

    // When the arguments ask for the reporter, runs it and returns true with its exit
    // code; the caller then ends. Otherwise installs the handler and returns false.
    static bool Install(int argc, const char* const* argv, int& exitCode);
    static void Uninstall();
    // The application the report describes; set by its constructor, cleared by its
    // destructor. PrepareReport takes its texts and settings once they are known.
    static void SetApp(ZestyAppBase* app);
    static void PrepareReport(ZestyAppBase* app);
    // Refreshes the application's run information in the report (after a screen mode
    // change); the time since loading is taken at the crash itself.
    static void UpdateRunInfo(ZestyAppBase* app);
    // What saves the running recording at a crash: the application's own recording while
    // an application is set; replaceable.
    static void SetDemoSaver(CrashDemoSaver saver);
    // Hands a fault to the handler, as the "-crash" option asks.
    [[noreturn]] static void RaiseSyntheticFault();

    static const char* ExceptionName(std::uint32_t code);
    // The "CrashReportHost" setting when it is usable: a bad port is logged and gives "".
    static std::string CheckedHost(const std::string& setting);
    // Replaces the logical addresses of a report by the names a map file gives them.
    static std::string ResolveMapSymbols(const std::string& report, const std::string& mapText);
    // The first "*.map" file of the working folder, "" when there is none.
    static std::string FindMapFile();
    // The whole upload request for a report and the user's text.
    static std::string BuildRequest(const CrashHandover& handover, const std::string& userText,
                                    const std::vector<std::uint8_t>& attachment);
    // Sends a report: reads the attachment, builds the request and starts the transfer.
    static void SubmitReport(const CrashHandover& handover, const std::string& userText,
                             const std::function<std::vector<std::uint8_t>(const std::string&)>& readAttachment,
                             HTTPTransfer& transfer);
    static bool ReadHandover(const std::string& path, CrashHandover& handover);
    static std::string HandoverLines(const CrashHandover& handover);
    // The reporter: resolves the map symbols, then shows the report; returns the exit code.
    // Once the report windows are closed, the process ends there and then.
    static int RunReporter(const std::string& handoverPath);
};

// The report windows' chain as one state machine: the error window, the submit window,
// the progress window and the retry question. Views (engine dialogs or text) show the
// current screen and feed the user's choices back.
class CrashReportFlow {
public:
    enum class Screen { Error, Submit, Progress, RetryQuestion, Done };
    struct Button {
        std::string label;
        bool enabled = true;
    };

    static constexpr const wchar_t* kErrorText = L"An unexpected error has occured!";
    static constexpr const wchar_t* kSubmitText =
        L"Please help out by providing as much information as you can about this crash.";
    static constexpr const wchar_t* kFailedText = L"Failed to connect to server.";
    static constexpr std::size_t kMaxUserText = 8191;

    CrashReportFlow(CrashHandover handover, HTTPTransfer& transfer);

    Screen GetScreen() const { return mScreen; }
    std::string WindowTitle() const;
    std::wstring HeaderText() const;
    std::vector<Button> Buttons() const;
    const std::string& ProgressLine() const { return mProgressLine; }
    const CrashHandover& Handover() const { return mHandover; }
    const std::string& UserText() const { return mUserText; }
    int Submissions() const { return mSubmissions; }

    void SetUserText(const std::string& text);
    // A button by its label; a disabled or absent button does nothing.
    void Press(const std::string& label);
    // The window's close box.
    void Close();
    // The 20-millisecond and the one-second timers of the progress window.
    void Tick();
    void Second();

    // Reads the attachment for a send; replaceable for tests.
    std::function<std::vector<std::uint8_t>(const std::string&)> mReadAttachment;

private:
    // Shows the progress and sends through CrashCatcher::SubmitReport.
    void Submit();

    CrashHandover mHandover;
    HTTPTransfer& mTransfer;
    Screen mScreen = Screen::Error;
    std::string mUserText;
    std::string mProgressLine = "Please Wait";
    int mProgressTicks = 0;
    int mSubmissions = 0;
};

} // namespace Zesty
