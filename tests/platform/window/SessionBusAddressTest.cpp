// The session bus address the program connects to, and shows SDL: only one that is set,
// never a bus started on its behalf, and never a socket of another user's.
#include "platform/window/session_bus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace window_session_bus_address {

using platform::detail::session_bus_address;

// Sets an environment variable (or removes it) for the life of the object.
class ScopedVariable {
public:
    // Remembers the variable's earlier value before changing it, so the destructor can put back
    // exactly what was there: a value that was set is set again, and one that was not set is
    // removed rather than left empty.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        // The string is copied before setenv or unsetenv run, because the pointer getenv returns
        // may not stay valid once the environment changes.
        if (const char* was = std::getenv(name))
            was_ = was;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Objects declared in the same scope are destroyed in reverse order, so variables changed one
    // after another are put back in the opposite order.
    ~ScopedVariable()
    {
        if (was_)
            ::setenv(name_, was_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted because two copies would each restore the variable, and the later restore
    // would undo anything set in between.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> was_;
};

// Selects what the test places at "<runtime>/bus" before asking for the address: nothing, a socket
// the test process owns, a socket given to another owner, or an ordinary file.
enum class RuntimeBus { None, OwnSocket, OtherUsersSocket, PlainFile };

struct AddressCase {
    const char* name;
    std::optional<std::string> variable; // DBUS_SESSION_BUS_ADDRESS; nullopt: not set
    RuntimeBus runtime_bus;
    const char* expected; // "<runtime>" stands for the run-time folder, escaped
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << c.name;
}

class SessionBusAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SessionBusAddress, IsOnlyOneThatIsSet)
{
    const AddressCase& param = GetParam();
    testsupport::TempDir dir;
    // A folder name the address has to escape.
    const std::string runtime = dir.file("run time;1");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const std::string bus = runtime + "/bus";
    if (param.runtime_bus == RuntimeBus::OwnSocket || param.runtime_bus == RuntimeBus::OtherUsersSocket)
        testsupport::bind_socket(bus);
    if (param.runtime_bus == RuntimeBus::PlainFile)
        testsupport::write_file(bus, "");
    // Giving the socket to a different owner needs root, so other users skip this case; the socket
    // is already bound by then, and the temporary folder is still cleaned up.
    if (param.runtime_bus == RuntimeBus::OtherUsersSocket) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give the socket to another user";
        ASSERT_EQ(::chown(bus.c_str(), 65534, 65534), 0);
    }
    // Both variables are set only after the folder and socket exist, and are restored when the
    // test ends.
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", param.variable);
    const ScopedVariable folder("XDG_RUNTIME_DIR", runtime);
    std::string expected = param.expected;
    // 9 is the length of "<runtime>"; with dir.path() "/tmp/d", "unix:path=<runtime>/bus" becomes
    // "unix:path=/tmp/d/run%20time%3b1/bus", the space escaped as %20 and the semicolon as %3b.
    if (const auto at = expected.find("<runtime>"); at != std::string::npos)
        expected.replace(at, 9, dir.path() + "/run%20time%3b1");
    EXPECT_EQ(session_bus_address(), expected);
}

// The cases cover an address that is kept as set, autolaunch entries dropped, an empty variable
// treated as not set, and a run-time socket used only when it is a socket the test process owns;
// the last argument names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionBusAddress,
    ::testing::Values(
        AddressCase{"set", "unix:path=/run/user/1000/bus", RuntimeBus::OwnSocket, "unix:path=/run/user/1000/bus"},
        AddressCase{"set_with_guid", "unix:abstract=/tmp/dbus-x,guid=0123", RuntimeBus::None,
                    "unix:abstract=/tmp/dbus-x,guid=0123"},
        AddressCase{"autolaunch_entries_dropped", "autolaunch:;unix:path=/a;autolaunch:scope=*user", RuntimeBus::None,
                    "unix:path=/a"},
        AddressCase{"only_autolaunch", "autolaunch:", RuntimeBus::OwnSocket, ""},
        AddressCase{"empty_is_not_set", std::string(), RuntimeBus::OwnSocket, "unix:path=<runtime>/bus"},
        AddressCase{"not_set_runtime_socket", std::nullopt, RuntimeBus::OwnSocket, "unix:path=<runtime>/bus"},
        AddressCase{"not_set_no_runtime_bus", std::nullopt, RuntimeBus::None, ""},
        AddressCase{"not_set_runtime_bus_not_a_socket", std::nullopt, RuntimeBus::PlainFile, ""},
        AddressCase{"not_set_runtime_socket_of_another_user", std::nullopt, RuntimeBus::OtherUsersSocket, ""}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

} // namespace window_session_bus_address
