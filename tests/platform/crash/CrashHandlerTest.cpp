/*
 * Tests the crash handler's helpers and its install and uninstall cycle. exception_code turns a
 * signal, its si_code and a guard flag into a 32-bit code, and exception_name looks such codes up
 * in a table. logical_address resolves an address against a text laid out like /proc/self/maps.
 * escape_value and unescape_value carry values through a line-based handover. The last test
 * installs the handler with a report path in a temporary folder. It checks that threads started
 * while it is installed get an alternate signal stack of kThreadSignalStackSize, and that threads
 * started after uninstall do not.
 */
#include "platform/crash/crash_handler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/system/thread.h"
#include "support/TestSupport.h"

namespace platform::crash {
namespace {

// One row of the table: a signal, its si_code, whether the fault lies in the guard area, and the
// code expected back.
struct CodeCase {
    const char* name;
    int signal;
    int si_code;
    bool guard;
    std::uint32_t code;
};

class ExceptionCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(ExceptionCodes, FollowTheSignalAndItsCause)
{
    const CodeCase& c = GetParam();
    EXPECT_EQ(exception_code(c.signal, c.si_code, c.guard), c.code);
}

// The two SIGSEGV rows show that the guard flag, and not only the signal, picks the code. The
// SIGFPE rows show that each si_code picks its own code, and an FPE sent with SI_USER gets one
// outside that family.
const CodeCase kCodes[] = {
    {"Segv", SIGSEGV, SEGV_MAPERR, false, 0xC0000005},
    {"SegvInGuard", SIGSEGV, SEGV_ACCERR, true, 0xC00000FD},
    {"Bus", SIGBUS, BUS_ADRERR, false, 0xC0000006},
    {"BusMisaligned", SIGBUS, BUS_ADRALN, false, 0x80000002},
    {"Ill", SIGILL, ILL_ILLOPN, false, 0xC000001D},
    {"Trap", SIGTRAP, TRAP_BRKPT, false, 0x80000003},
    {"IntDivide", SIGFPE, FPE_INTDIV, false, 0xC0000094},
    {"IntOverflow", SIGFPE, FPE_INTOVF, false, 0xC0000095},
    {"FloatDivide", SIGFPE, FPE_FLTDIV, false, 0xC000008E},
    {"FloatOverflow", SIGFPE, FPE_FLTOVF, false, 0xC0000091},
    {"FloatUnderflow", SIGFPE, FPE_FLTUND, false, 0xC0000093},
    {"FloatInexact", SIGFPE, FPE_FLTRES, false, 0xC000008F},
    {"FloatInvalid", SIGFPE, FPE_FLTINV, false, 0xC0000090},
    {"FloatSubscript", SIGFPE, FPE_FLTSUB, false, 0xC000008C},
    {"FpeSent", SIGFPE, SI_USER, false, 0xE0000008},
    {"Abort", SIGABRT, SI_TKILL, false, 0xE0000006},
};

// The lambda turns each row's name into the test's suffix, so row names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ExceptionCodes, testing::ValuesIn(kCodes),
                         [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(ExceptionNames, FirstMatchOfTheTableOrNone)
{
    EXPECT_STREQ(exception_name(0xC0000094), "Integer Divide by Zero");
    EXPECT_STREQ(exception_name(0xC000013A), "Ctrl+C Exit");
    EXPECT_STREQ(exception_name(0x40000005), "Segment Notification");
    // The Abort row above yields this code, yet it has no name: a code the handler produces can
    // still be nameless.
    EXPECT_EQ(exception_name(0xE0000006), nullptr);
    EXPECT_EQ(exception_name(0xFFFFFFFF), nullptr);
}

// Files are numbered in order of first appearance: lexorb is 1, libc is 2 and the path with a
// blank is 3. The heap, the stack and anonymous ranges get no number. The text ends with a
// non-mapping line and an address cut off with no newline.
const char kMaps[] =
    "55d0c0000000-55d0c0100000 r--p 00000000 08:01 100 /usr/bin/lexorb\n"
    "55d0c0100000-55d0c0500000 r-xp 00100000 08:01 100 /usr/bin/lexorb\n"
    "55d0c1000000-55d0c1100000 rw-p 00000000 00:00 0 [heap]\n"
    "7f0000000000-7f0000010000 r--p 00000000 08:01 200 /lib/libc.so.6\n"
    "7f0000010000-7f0000090000 r-xp 00010000 08:01 200 /lib/libc.so.6\n"
    "7f00000a0000-7f00000b0000 rw-p 00000000 00:00 0\n"
    "7f00000b0000-7f00000c0000 r-xp 00000000 08:01 300 /lib/with a blank.so\n"
    "7f00000c0000-7f00000d0000 r--p 00020000 08:01 100 /usr/bin/lexorb\n"
    "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0 [stack]\n"
    "garbage line\n"
    "7ffd0000000";

struct Where {
    unsigned module = 0;
    std::uintptr_t offset = 0;
    std::string path;
    bool found = false;
};

// The default size leaves out the literal's terminating NUL. path and length point into kMaps and
// are copied into a string only on success.
Where Locate(std::uintptr_t address, std::size_t size = sizeof kMaps - 1)
{
    Where where;
    const char* path = nullptr;
    std::size_t length = 0;
    where.found = logical_address(kMaps, size, address, where.module, where.offset, path, length);
    if (where.found)
        where.path.assign(path, length);
    return where;
}

TEST(LogicalAddress, IsTheModuleNumberAndTheOffsetFromItsLoadBase)
{
    // The address lies in lexorb's r-xp range. Its offset is measured from lexorb's first mapping
    // at 0x55d0c0000000, giving 0x123456.
    Where w = Locate(0x55d0c0123456);
    EXPECT_TRUE(w.found);
    EXPECT_EQ(w.module, 1u);
    EXPECT_EQ(w.offset, 0x123456u);
    EXPECT_EQ(w.path, "/usr/bin/lexorb");

    w = Locate(0x7f0000012345);
    EXPECT_EQ(w.module, 2u);
    EXPECT_EQ(w.offset, 0x12345u);
    EXPECT_EQ(w.path, "/lib/libc.so.6");

    // The path is kept whole even though it contains a blank.
    w = Locate(0x7f00000b0010);
    EXPECT_EQ(w.module, 3u);
    EXPECT_EQ(w.path, "/lib/with a blank.so");

    // A later mapping of the first module keeps its number and base.
    w = Locate(0x7f00000c0008);
    EXPECT_EQ(w.module, 1u);
    EXPECT_EQ(w.offset, 0x7f00000c0008u - 0x55d0c0000000u);
}

TEST(LogicalAddress, NoModuleOutsideTheFileMappings)
{
    // The addresses are: 0, below every range; one in the heap; one in the anonymous range; one in
    // the stack; and 0x55d0c0500000, exactly the end of lexorb's text range, which shows that
    // range ends are exclusive.
    for (const std::uintptr_t address : {std::uintptr_t{0}, std::uintptr_t{0x55d0c1000010},
                                         std::uintptr_t{0x7f00000a0000}, std::uintptr_t{0x7ffc00000100},
                                         std::uintptr_t{0x55d0c0500000}})
        EXPECT_FALSE(Locate(address).found) << std::hex << address;
    // A text cut anywhere is read up to the cut.
    for (std::size_t size = 0; size < sizeof kMaps; size += 7)
        Locate(0x7f00000c0008, size);
    // Twenty characters cut the first line inside its range, so even an address in lexorb's first
    // mapping is not found.
    EXPECT_FALSE(Locate(0x55d0c0123456, 20).found);
}

TEST(HandoverValues, EscapeAndUnescapeRoundTrip)
{
    // The cases are empty, CR/LF, a literal backslash-n and a trailing backslash. The last two
    // show that escaping backslash itself keeps the result unambiguous.
    for (const std::string& text : {std::string(), std::string("plain"), std::string("two\nlines\r\n"),
                                   std::string("back\\slash\\n"), std::string("end\\")}) {
        const std::string escaped = escape_value(text);
        EXPECT_EQ(escaped.find('\n'), std::string::npos);
        EXPECT_EQ(unescape_value(escaped), text);
    }
}

TEST(ProcessArguments, AreReadFromTheSystem)
{
    const auto arguments = process_arguments();
    ASSERT_FALSE(arguments.empty());
    // self_program must name the running test binary.
    EXPECT_NE(self_program().find("test_platform_crash"), std::string::npos);
}

// Alternate signal stacks belong to each thread, so the query runs inside a fresh thread. The join
// makes sure that thread's write to stack is finished before it is returned.
stack_t ThreadSignalStack()
{
    stack_t stack{};
    platform::Thread thread([&] { ::sigaltstack(nullptr, &stack); });
    thread.join();
    return stack;
}

TEST(ThreadSignalStacks, EachThreadStartedWhileInstalledHasOne)
{
    testsupport::TempDir dir;
    Config config;
    config.report_path = dir.file("crash.txt");
    ASSERT_TRUE(install(config));
    // Two threads are started under one install to show every new thread gets a stack, not only
    // the first.
    const stack_t installed = ThreadSignalStack();
    const stack_t other = ThreadSignalStack();
    uninstall();
    const stack_t after = ThreadSignalStack();

    EXPECT_EQ(installed.ss_flags & SS_DISABLE, 0);
    EXPECT_EQ(installed.ss_size, kThreadSignalStackSize);
    EXPECT_NE(installed.ss_sp, nullptr);
    EXPECT_EQ(other.ss_size, kThreadSignalStackSize);
    // Without the catcher a thread keeps whatever stack it had (none, or a sanitizer's).
    EXPECT_TRUE((after.ss_flags & SS_DISABLE) != 0 || after.ss_size != kThreadSignalStackSize);
}

} // namespace
} // namespace platform::crash
