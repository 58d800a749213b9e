#pragma once
#include <string>

namespace quarn {
class LogChannel;
}

namespace quarn::tinbox {

// The program's folders, and the full path of a per-product file.
class PathManager {
public:
    // Sets the folders the first time; later calls do nothing.
    static void init();
    // The product folder + the relative path, or the process folder + the relative path
    // while the product folder is empty (always, in this program). The relative path is
    // appended unchanged.
    static std::string product_path(const std::string& relative_path);

    // Each with its trailing separator; empty when it cannot be had.
    static const std::string& process_folder();
    static const std::string& user_folder();
    static const std::string& product_folder();
};

// "TinboxWrapper.PathManager", information level.
LogChannel& path_manager_log();

} // namespace quarn::tinbox
