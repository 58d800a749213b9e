#pragma once
// What decides where the program keeps its files, as a test sets it while it runs: the
// environment's variables, and the home folder the system's user list names for the
// account.
#include "platform/system/folders.h"

#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The environment variables named, set (or unset, for a null value) while it lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The account's home folder in the system's user list, as the program looks it up: the
// folder given (null: the account has no entry) while it lives, then the system's again.
class ScopedAccountHome {
public:
    explicit ScopedAccountHome(const char* home)
    {
        folder() = home ? home : "";
        platform::set_account_home_lookup([] { return folder(); });
    }
    ~ScopedAccountHome() { platform::set_account_home_lookup(nullptr); }
    ScopedAccountHome(const ScopedAccountHome&) = delete;
    ScopedAccountHome& operator=(const ScopedAccountHome&) = delete;

private:
    static std::string& folder()
    {
        static std::string home;
        return home;
    }
};

// A table's paths placed in a folder of the test's own: an absolute one under the folder,
// a relative one as it is, and none (null) stays none, as ScopedEnvironment and
// ScopedAccountHome take them. The texts live as long as this does.
class PlacedPaths {
public:
    explicit PlacedPaths(std::string root) : root_(std::move(root)) {}

    const char* operator()(const char* path)
    {
        if (!path)
            return nullptr;
        return placed_.emplace_back(path[0] == '/' ? root_ + path : std::string(path)).c_str();
    }

private:
    std::string root_;
    std::deque<std::string> placed_;
};

} // namespace testsupport
