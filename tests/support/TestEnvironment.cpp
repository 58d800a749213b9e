// Linked into every test program as an object file, so that its initialiser always runs:
// tests never touch the user's own data and settings folders, and SDL runs headless.
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        const std::string home = LEXORB_TEST_HOME;
        mkdir(home.c_str(), 0755);
        const std::string data = home + "/data";
        const std::string config = home + "/config";
        mkdir(data.c_str(), 0755);
        mkdir(config.c_str(), 0755);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // A developer may still ask for a real window or sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The JPEG 2000 decode helper lies in the build folder, not beside the test programs.
        setenv("LEXORB_J2K_HELPER", LEXORB_J2K_HELPER, 0);
    }
};

const TestEnvironment environment;

} // namespace
