#pragma once
#include "engine/resources/PakInterface.h"

#include <string>
#include <vector>

namespace Zesty {

// One file to pack: its name inside the archive ('\' or '/' between components),
// its bytes and its file time.
struct PakBuildEntry {
    std::string mName;
    std::string mData;
    FileTime mFileTime = 0;
};

// The bytes of an archive holding the entries in the given order. False, with the
// reason in error, when a name is empty, longer than 255 bytes or leaves the archive's
// root, or when the archive would pass 4 GB.
bool MakePakImage(const std::vector<PakBuildEntry>& entries, std::string& image, std::string& error);

// Packs every file under folder (sub-folders included, symbolic links skipped, names
// sorted) into an archive at output, written to a temporary file and renamed over it.
// Excluded names are files or folders relative to folder ('/' or '\\' between
// components); a folder leaves out everything below it.
bool BuildPakFile(const std::string& folder, const std::string& output, std::string& error,
    const std::vector<std::string>& excluded = {});

} // namespace Zesty
