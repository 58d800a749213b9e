/*
 * Keeps the program's folders in a function-local static that init fills on first use. Every
 * getter calls init first, so callers need no particular call order. The product folder is cleared
 * and nothing here sets it, and the postfix is never assigned, only logged.
 */
#include "tinbox/PathManager.h"

#include "core/Log.h"
#include "platform/system/folders.h"

namespace quarn::tinbox {

namespace {

LogChannel path_manager_channel("TinboxWrapper.PathManager", log_info, 0);

struct Folders {
    bool initialised = false;
    std::string postfix;
    std::string process;
    std::string user;
    std::string product;
};

Folders& folders()
{
    static Folders instance;
    return instance;
}

} // namespace

LogChannel& path_manager_log()
{
    return path_manager_channel;
}

void PathManager::init()
{
    Folders& f = folders();
    if (f.initialised)
        return;
    f.initialised = true;
    const std::string program = platform::program_folder();
    // An empty program folder stays empty instead of becoming '/', so product_path then yields the
    // relative path unchanged.
    f.process = program.empty() ? std::string() : program + "/";
    // Here the separator is appended whatever app_data_folder returns.
    f.user = platform::app_data_folder() + "/";
    f.product.clear();
    log_text(path_manager_channel, "Postfix: ") << f.postfix << '\n';
    log_text(path_manager_channel, "Process path: ") << f.process << '\n';
    log_text(path_manager_channel, "System's user path: ") << f.user << '\n';
    log_text(path_manager_channel, "System's product path: ") << f.product << '\n';
}

std::string PathManager::product_path(const std::string& relative_path)
{
    init();
    const Folders& f = folders();
    return (f.product.empty() ? f.process : f.product) + relative_path;
}

const std::string& PathManager::process_folder()
{
    init();
    return folders().process;
}

const std::string& PathManager::user_folder()
{
    init();
    return folders().user;
}

const std::string& PathManager::product_folder()
{
    init();
    return folders().product;
}

} // namespace quarn::tinbox
