/*
 * Tests CrashCatcher's string helpers and the CrashReportFlow dialog. The helpers covered are hex
 * parsing, resolving map-file addresses against a built map text, exception names, host checks,
 * the exact HTTP request bytes and the hand-over file format. The flow tests move a
 * CrashReportFlow through its screens with Press, Tick and Second, sending either to a
 * LoopbackServer or to a host that cannot be reached. Sending needs two presses, Send Report and
 * then Continue, to reach the progress screen. The tests then call Tick until the screen leaves
 * Progress.
 */
#include "engine/CrashCatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "LoopbackServer.h"
#include "support/TestSupport.h"

namespace Zesty {
namespace {

// One ParseHex case; value is compared only when ok is true.
struct HexCase {
    const char* name;
    const char* text;
    bool ok;
    std::uint32_t value;
};

class ParseHexTable : public testing::TestWithParam<HexCase> {};

TEST_P(ParseHexTable, ReadsOnlyHexDigits)
{
    // The non-zero start shows that the Empty case really writes 0 and does not just leave value
    // untouched.
    std::uint32_t value = 0xDEAD;
    EXPECT_EQ(ParseHex(GetParam().text, value), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(value, GetParam().value);
    }
}

// Empty text parses as zero, and letters of either case are read. A blank, a 0x prefix or a sign
// makes the parse fail.
const HexCase kHexCases[] = {
    {"Empty", "", true, 0},
    {"Digits", "00401000", true, 0x401000},
    {"MixedCase", "aBcDeF", true, 0xABCDEF},
    {"Blank", "12 4", false, 0},
    {"Prefix", "0x10", false, 0},
    {"Sign", "-1", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseHexTable, testing::ValuesIn(kHexCases),
                         [](const testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

// One line-number entry: the line in 6 places, a blank, segment:offset.
std::string Entry(int line, const char* address)
{
    // "%6d %s" with a 13-character address gives 6 + 1 + 13 = 20 characters, so 32 bytes hold it
    // and four entries fill 80.
    char text[32];
    std::snprintf(text, sizeof text, "%6d %s", line, address);
    return text;
}

// A map file in the linker's layout: public symbols, then line numbers in rows of four.
std::string MapFixture()
{
    // Four 20-character entries give exactly 80 characters, which is the row width the line-number
    // cases expect to be read.
    const std::string row80 =
        Entry(10, "0001:00001000") + Entry(11, "0001:00001008") + Entry(12, "0001:00001010") + Entry(13, "0001:00001020");
    const std::string row79 = (Entry(90, "0001:00002000") + Entry(91, "0001:00002004") + Entry(92, "0001:00002008") +
                               Entry(93, "0001:0000200C"))
                                  .substr(0, 79);
    const std::string row81 = Entry(95, "0001:00002010") + Entry(96, "0001:00002014") + Entry(97, "0001:00002018") +
                              Entry(98, "0001:0000201C") + " ";
    // These checks guard the fixture itself: if Entry's width drifted, the 79 and 81 cases would
    // no longer test row length.
    EXPECT_EQ(row80.size(), 80u);
    EXPECT_EQ(row79.size(), 79u);
    EXPECT_EQ(row81.size(), 81u);
    // The symbol list ends with two malformed rows, one with a segment of letters and one with an
    // 'x' straight after the offset. The line-number header carries the source path in
    // parentheses, and the closing header has none.
    return std::string(" lexorb\r\n") +
           "  Address         Publics by Value              Rva+Base       Lib:Object\r\n" +
           " 0001:00001000       _Z7DoThingv                00401000 f   main.o\r\n" +
           " 0001:00002000       plain_function             00402000 f   main.o\r\n" +
           " 0003:00000100       data_thing                 00405100     main.o\r\n" +
           " zzzz:00001000       broken_segment             00401000 f   main.o\r\n" +
           " 0001:00003000x      no_blank_at_twenty         00403000 f   main.o\r\n" +
           ":::::::::::::::::::::::::::::\r\n" +
           "Line numbers for main.o(c:\\src\\main.cpp) segment .text\r\n" + row80 + "\r\n" + row79 + "\r\n" +
           row81 + "\r\n" + "Line numbers without parentheses\r\n";
}

struct MapCase {
    const char* name;
    std::string report;
    std::string expected;
};

class MapSymbols : public testing::TestWithParam<MapCase> {};

TEST_P(MapSymbols, ReplaceOnlyWholeAddressesTheMapNames)
{
    EXPECT_EQ(CrashCatcher::ResolveMapSymbols(GetParam().report, MapFixture()), GetParam().expected);
}

const MapCase kMapCases[] = {
    {"AtSymbolAndLine", "Logical Address: 0001:00001000\r\n",
     "Logical Address: DoThing()\r\n    c:\\src\\main.cpp line 10 +0x0\r\n"},
    {"PastSymbolStart", "at 0001:00001012 here",
     "at DoThing()+0x12\r\n    c:\\src\\main.cpp line 12 +0x2 here"},
    {"RowsOf79And81AddNoLines", "0001:00002014",
     "plain_function+0x14\r\n    c:\\src\\main.cpp line 13 +0xFF4"},
    {"OtherSegmentHasNoSymbol", "0002:00000010", "0002:00000010"},
    {"BelowFirstSymbol", "0001:00000500", "0001:00000500"},
    {"BeyondTheLastEntry", "0003:00000200", "0003:00000200"},
    {"LastEntryItself", "0003:00000100", "data_thing"},
    {"TokenCutAtTheEnd", "crash at 0001:0000101", "crash at 0001:0000101"},
    {"TokenAtTheStart", "01:00001010", "01:00001010"},
    {"NotHex", "RAX:0000000000001000", "RAX:0000000000001000"},
    {"TwoTokens", "0001:00001008 0001:00002000",
     "DoThing()+0x8\r\n    c:\\src\\main.cpp line 11 +0x0 plain_function\r\n    c:\\src\\main.cpp line 13 +0xFE0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MapSymbols, testing::ValuesIn(kMapCases),
                         [](const testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST(MapSymbolsInput, AnyMapTextLeavesAReportWithoutAddressesAlone)
{
    const std::string report = "Exception: Access Violation (code 0xc0000005)\r\nRIP:0000000000401000\r\n";
    // These maps are empty, only line breaks, a long run of colons, cut-off rows, an 80-blank row,
    // an unclosed "Line numbers(" and a truncated fixture. RIP:0000000000401000 has no four-digit
    // hex segment, so the report must come back unchanged each time.
    const std::string maps[] = {"", "\r\n\r\n", std::string(5000, ':'), " 0001:", " 0001:00001000 ",
                                std::string(80, ' '), "Line numbers(", MapFixture().substr(0, 200)};
    for (const std::string& map : maps)
        EXPECT_EQ(CrashCatcher::ResolveMapSymbols(report, map), report);
    // An empty map resolves nothing, even for an address the fixture would name.
    EXPECT_EQ(CrashCatcher::ResolveMapSymbols("0001:00001000", ""), "0001:00001000");
}

TEST(MapSymbolsInput, ANameShapedLikeAnAddressIsNotReadAgain)
{
    // A map is outside input: a name may look like an address, even its own. The scan goes
    // on after the text it inserted, so it ends, and the name stays as the map gives it.
    const std::string map = " 0001:00000010       0001:00000020              00000010 f   odd.o\r\n"
                            " 0001:00000020       second                     00000020 f   odd.o\r\n"
                            " 0001:00000030       0001:00000030              00000030 f   odd.o\r\n";
    // The first token becomes the name "0001:00000020" and is not resolved again to second. The
    // second token's symbol is named exactly like the token, so the output looks unchanged.
    EXPECT_EQ(CrashCatcher::ResolveMapSymbols("at 0001:00000010 and 0001:00000030", map),
              "at 0001:00000020 and 0001:00000030");
}

TEST(CrashCatcher, ExceptionNamesFollowTheTable)
{
    EXPECT_STREQ(CrashCatcher::ExceptionName(0xC0000005), "Access Violation");
    EXPECT_STREQ(CrashCatcher::ExceptionName(0xC00000FD), "Stack Overflow");
    EXPECT_STREQ(CrashCatcher::ExceptionName(0x80000003), "Breakpoint");
    EXPECT_STREQ(CrashCatcher::ExceptionName(0), "Wait 0");
    // A code missing from the table gives nullptr rather than a placeholder string.
    EXPECT_EQ(CrashCatcher::ExceptionName(0xE06D7363), nullptr);
}

// The raw setting and the host CheckedHost should return for it, empty when the setting is
// rejected.
struct HostCase {
    const char* name;
    const char* setting;
    const char* host;
};

class ReportHost : public testing::TestWithParam<HostCase> {};

TEST_P(ReportHost, ABadPortIsIgnored)
{
    EXPECT_EQ(CrashCatcher::CheckedHost(GetParam().setting), GetParam().host);
}

// A port must be a decimal number from 1 to 65535 after a non-empty name. PortLong is rejected
// even though its value is 80, so the number of digits is limited too.
const HostCase kHostCases[] = {
    {"Empty", "", ""},
    {"NameOnly", "reports.example.org", "reports.example.org"},
    {"NameAndPort", "reports.example.org:8080", "reports.example.org:8080"},
    {"HighestPort", "10.0.0.1:65535", "10.0.0.1:65535"},
    {"PortZero", "host:0", ""},
    {"PortTooHigh", "host:65536", ""},
    {"PortMissing", "host:", ""},
    {"PortNotANumber", "host:80x", ""},
    {"HostMissing", ":80", ""},
    {"PortLong", "host:0000080", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportHost, testing::ValuesIn(kHostCases),
                         [](const testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

CrashHandover SampleHandover()
{
    CrashHandover handover;
    handover.title = "Exception at 0001:00001234";
    handover.host = "reports.example.org:8080";
    handover.product = "Lexorb";
    handover.version = "1.0.0.0";
    // Fields are given zeta first; the request test expects alpha first.
    handover.fields = {{"zeta", "last"}, {"alpha", "first"}};
    handover.report = "Exception: Access Violation\r\n";
    handover.appPresent = true;
    return handover;
}

TEST(CrashRequest, HasTheExactBytes)
{
    CrashHandover handover = SampleHandover();
    handover.demoPath = "/data/zestyapp.dmo";
    const std::vector<std::uint8_t> demo = {'A', 'B', 0, 'C'};
    // The boundary is fixed, so the request bytes can be compared whole. The parts come in this
    // order: the two fields as alpha then zeta, then prod, version, usertext, errortitle,
    // errortext and the file. errortext gets an extra CRLF because the report already ends with
    // one.
    const std::string b = "---------------------------7d3e1f30eec";
    std::string body = "--" + b + "\r\nContent-Disposition: form-data; name=\"alpha\"\r\n\r\nfirst\r\n" + "--" + b +
                       "\r\nContent-Disposition: form-data; name=\"zeta\"\r\n\r\nlast\r\n" + "--" + b +
                       "\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nLexorb\r\n" + "--" + b +
                       "\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n1.0.0.0\r\n" + "--" + b +
                       "\r\nContent-Disposition: form-data; name=\"usertext\"\r\n\r\nit broke\r\n" + "--" + b +
                       "\r\nContent-Disposition: form-data; name=\"errortitle\"\r\n\r\nException at 0001:00001234\r\n" +
                       "--" + b +
                       "\r\nContent-Disposition: form-data; name=\"errortext\"\r\n\r\nException: Access Violation\r\n\r\n" +
                       "--" + b +
                       "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tinbox.dmo\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n" +
                       std::string("AB\0C", 4) + "\r\n" + "--" + b + "--\r\n";
    // Content-Length is taken from the same body string, so any change to a part changes the
    // expected header with it.
    const std::string expected = "POST /plush_error.php HTTP/1.1\r\n"
                                 "Content-Type: multipart/form-data; boundary=" +
                                 b +
                                 "\r\n"
                                 "User-Agent: Mozilla/4.0 (compatible; tinbox)\r\n"
                                 "Host: reports.example.org:8080\r\n"
                                 "Content-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    EXPECT_EQ(CrashCatcher::BuildRequest(handover, "it broke", demo), expected);

    // Without a recording or an attachment there is no file part.
    handover.demoPath.clear();
    // Both an empty demoPath and an empty demo buffer are given here.
    EXPECT_EQ(CrashCatcher::BuildRequest(handover, "", {}).find("demofile"), std::string::npos);
}

TEST(CrashHandoverFile, RoundTripsEveryValue)
{
    testsupport::TempDir dir;
    CrashHandover out = SampleHandover();
    // A newline and a backslash in the path check that HandoverLines escapes them, or the
    // line-based file would split the value.
    out.attachmentPath = "/tmp/extra\nfile\\name";
    const std::string path = dir.file("handover");
    // The file is the header line, hand-written title, demo, app and crashfile lines, the
    // HandoverLines output, and then a "report" line. Everything after that line is the report
    // text.
    testsupport::write_file(path, "lexorb-crash-handover 1\ntitle=" + out.title + "\ndemo=/d/x.dmo\napp=1\ncrashfile=" +
                                      dir.file("crash.txt") + "\n" +
                                      CrashCatcher::HandoverLines(out) + "report\n" + out.report);
    CrashHandover in;
    ASSERT_TRUE(CrashCatcher::ReadHandover(path, in));
    EXPECT_EQ(in.title, out.title);
    EXPECT_EQ(in.demoPath, "/d/x.dmo");
    EXPECT_TRUE(in.appPresent);
    EXPECT_EQ(in.host, out.host);
    EXPECT_EQ(in.product, out.product);
    EXPECT_EQ(in.version, out.version);
    EXPECT_EQ(in.attachmentPath, out.attachmentPath);
    EXPECT_EQ(in.reportPath, dir.file("crash.txt"));
    EXPECT_EQ(in.fields, out.fields);
    EXPECT_EQ(in.report, out.report);
    EXPECT_EQ(in.rawReport, out.report);
    // The application's attachment wins over the recording.
    EXPECT_EQ(in.AttachPath(), out.attachmentPath);

    // The same `in` is reused for three failures: no report line, a wrong first line, and a file
    // that does not exist.
    testsupport::write_file(path, "lexorb-crash-handover 1\ntitle=x\n");
    EXPECT_FALSE(CrashCatcher::ReadHandover(path, in));
    testsupport::write_file(path, "something else\nreport\n");
    EXPECT_FALSE(CrashCatcher::ReadHandover(path, in));
    EXPECT_FALSE(CrashCatcher::ReadHandover(dir.file("missing"), in));
}

// ---------------------------------------------------------------------------------------

using Screen = CrashReportFlow::Screen;

std::vector<std::string> Labels(const CrashReportFlow& flow)
{
    std::vector<std::string> labels;
    for (const auto& button : flow.Buttons())
        labels.push_back(button.label + (button.enabled ? "" : " (off)"));
    return labels;
}

// The sample report addressed to the test's server.
CrashHandover HandoverTo(const testsupport::LoopbackServer& server)
{
    CrashHandover handover = SampleHandover();
    handover.host = "127.0.0.1:" + std::to_string(server.port());
    return handover;
}

// From the error window through the submit window to the progress window.
void StartSending(CrashReportFlow& flow)
{
    flow.Press("Send Report");
    flow.Press("Continue");
}

// Runs the progress timers until the screen changes (at most ten seconds).
void RunProgress(CrashReportFlow& flow)
{
    // 500 rounds of 20 ms bound the wait at ten seconds. The loop also stops as soon as the screen
    // leaves Progress.
    for (int i = 0; i < 500 && flow.GetScreen() == Screen::Progress; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flow.Tick();
    }
}

TEST(CrashReportFlow, WithoutAServerOnlyCloseNowShows)
{
    CrashHandover handover = SampleHandover();
    handover.host.clear();
    HTTPTransfer transfer;
    CrashReportFlow flow(handover, transfer);
    EXPECT_EQ(flow.WindowTitle(), "Fatal Error!");
    EXPECT_EQ(flow.HeaderText(), L"An unexpected error has occured!");
    // Without a host only Close Now is listed, and pressing Send Report leaves the Error screen as
    // it was.
    EXPECT_EQ(Labels(flow), std::vector<std::string>{"Close Now"});
    flow.Press("Send Report");
    EXPECT_EQ(flow.GetScreen(), Screen::Error);
    flow.Press("Close Now");
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
}

TEST(CrashReportFlow, SendingNeedsTheApplication)
{
    CrashHandover handover = SampleHandover();
    handover.appPresent = false;
    HTTPTransfer transfer;
    CrashReportFlow flow(handover, transfer);
    // Without the application, Send Report is listed but disabled, and pressing it does nothing.
    EXPECT_EQ(Labels(flow), (std::vector<std::string>{"Send Report (off)", "Close Now"}));
    flow.Press("Send Report");
    EXPECT_EQ(flow.GetScreen(), Screen::Error);
    flow.Close();
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
}

TEST(CrashReportFlow, SendsTheReportAndTheUsersText)
{
    testsupport::LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    const CrashHandover handover = HandoverTo(server);
    HTTPTransfer transfer;
    CrashReportFlow flow(handover, transfer);
    flow.Press("Send Report");
    EXPECT_EQ(flow.GetScreen(), Screen::Submit);
    EXPECT_EQ(flow.WindowTitle(), "Error Details");
    EXPECT_EQ(Labels(flow), (std::vector<std::string>{"Continue", "Abort"}));
    flow.SetUserText(std::string(9000, 'u'));
    // 9000 characters are cut to 8191.
    EXPECT_EQ(flow.UserText().size(), 8191u);
    flow.SetUserText("it broke");
    flow.Press("Continue");
    EXPECT_EQ(flow.GetScreen(), Screen::Progress);
    EXPECT_EQ(flow.WindowTitle(), "Submitting Report");
    RunProgress(flow);
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
    // The server must have received exactly the bytes BuildRequest makes for the same handover and
    // text with no demo.
    EXPECT_EQ(server.request(), CrashCatcher::BuildRequest(handover, "it broke", {}));
}

TEST(CrashReportFlow, AFailedSendAsksToRetry)
{
    CrashHandover handover = SampleHandover();
    // This name cannot resolve, so the send fails and the flow asks to retry.
    handover.host = "no..such..host";
    HTTPTransfer transfer;
    CrashReportFlow flow(handover, transfer);
    StartSending(flow);
    RunProgress(flow);
    ASSERT_EQ(flow.GetScreen(), Screen::RetryQuestion);
    EXPECT_EQ(flow.HeaderText(), L"Failed to connect to server.");
    EXPECT_EQ(flow.WindowTitle(), "Connection Failed");
    // The transfer is idle again at the question, so Retry can start a fresh send; that send is
    // the second submission.
    EXPECT_EQ(transfer.result, TransferIdle);
    flow.Press("Retry");
    EXPECT_EQ(flow.Submissions(), 2);
    RunProgress(flow);
    ASSERT_EQ(flow.GetScreen(), Screen::RetryQuestion);
    flow.Press("Cancel");
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
}

TEST(CrashReportFlow, AbortClosesWithoutARetryQuestion)
{
    // The response announces 10 bytes but sends only 3, so the transfer stays in progress until
    // Abort. Abort ends it as TransferAborted and goes straight to Done.
    testsupport::LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhal", true);
    HTTPTransfer transfer;
    CrashReportFlow flow(HandoverTo(server), transfer);
    StartSending(flow);
    server.request();
    flow.Tick();
    EXPECT_EQ(flow.GetScreen(), Screen::Progress);
    flow.Press("Abort");
    RunProgress(flow);
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
    EXPECT_EQ(transfer.result, TransferAborted);
}

TEST(CrashReportFlow, TheProgressLineCountsSeconds)
{
    testsupport::LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", true);
    HTTPTransfer transfer;
    CrashReportFlow flow(HandoverTo(server), transfer);
    StartSending(flow);
    // Each Second call adds one dot: three calls give three dots. After ten calls in all the line
    // is back to none.
    EXPECT_EQ(flow.ProgressLine(), "Please Wait");
    for (int i = 0; i < 3; ++i)
        flow.Second();
    EXPECT_EQ(flow.ProgressLine(), "Please Wait . . .");
    for (int i = 0; i < 7; ++i)
        flow.Second();
    EXPECT_EQ(flow.ProgressLine(), "Please Wait");
    // Close during the progress screen still leads to Done once the timers run.
    flow.Close();
    RunProgress(flow);
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
}

TEST(CrashReportFlow, TheAttachmentTravelsWithTheReport)
{
    testsupport::TempDir dir;
    // Ten bytes including a NUL, so the test can check the file is sent as bytes and not cut at
    // the NUL.
    testsupport::write_file(dir.file("game.dmo"), std::string("DEMO\0bytes", 10));
    testsupport::LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    CrashHandover handover = HandoverTo(server);
    handover.demoPath = dir.file("game.dmo");
    HTTPTransfer transfer;
    CrashReportFlow flow(handover, transfer);
    StartSending(flow);
    RunProgress(flow);
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
    // The 16-byte pattern keeps the NUL and requires the content to sit right after the part's
    // blank line and before its closing CRLF.
    EXPECT_NE(server.request().find(std::string("\r\n\r\nDEMO\0bytes\r\n", 16)), std::string::npos);
}

} // namespace
} // namespace Zesty
