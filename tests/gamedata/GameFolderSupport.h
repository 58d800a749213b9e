#pragma once
// Where the built game folders and the data sources are, and small helpers shared by the
// game-folder suites.
#include <string>
#include <vector>

#include "engine/resources/PakInterface.h"

namespace gamedata {

inline std::string game_dir() { return LEXORB_GAME_DIR; }
inline std::string packed_dir() { return LEXORB_GAME_PACKED_DIR; }
inline std::string sources_dir() { return LEXORB_DATA_SOURCE_DIR; }

// Every file under folder, as paths relative to it with '/', sorted.
std::vector<std::string> files_under(const std::string& folder);

// The bytes of a file, or an empty text when it cannot be read.
std::string file_bytes(const std::string& path);

// Switches the working folder and the registered archive interface for one scope.
class GameFolderScope {
public:
    GameFolderScope(const std::string& folder, Zesty::PakInterfaceBase* pak);
    ~GameFolderScope();
    GameFolderScope(const GameFolderScope&) = delete;
    GameFolderScope& operator=(const GameFolderScope&) = delete;

private:
    std::string old_folder_;
    Zesty::PakInterfaceBase* old_pak_;
};

} // namespace gamedata
