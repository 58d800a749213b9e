// A stand-in for the developer property-window plug-in: it shows nothing and writes down
// every call made to it, for the tests to read back.
#include <string>

namespace {

std::string g_calls;

void record(const char* call)
{
    if (!g_calls.empty())
        g_calls += ",";
    g_calls += call;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void set_property_manager(void* manager)
{
    record(manager ? "attach" : "detach");
}

__attribute__((visibility("default"))) void show_property_wnd()
{
    record("show");
}

__attribute__((visibility("default"))) void hide_property_wnd()
{
    record("hide");
}

__attribute__((visibility("default"))) bool inited_property_wnd()
{
    record("ready?");
    return true;
}

// For the tests: the calls so far, separated by commas, and forgetting them.
__attribute__((visibility("default"))) const char* property_wnd_calls()
{
    return g_calls.c_str();
}

__attribute__((visibility("default"))) void property_wnd_forget_calls()
{
    g_calls.clear();
}

} // extern "C"
