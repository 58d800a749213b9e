#pragma once
#include <cstdint>
#include <string>

// The engine's path, folder and system-version functions. A separator is '\' or '/';
// none of these throws.
namespace Zesty {

std::string GetFileNamePart(const std::string& path);
// With noExtension the text stops before the name's last '.'.
std::string GetFileNamePart(const std::string& path, bool noExtension);
// The text before the last separator (with it when asked); empty when there is none.
std::string GetDirPart(const std::string& path, bool withSeparator);
std::string StripTrailingSeparator(const std::string& path);
// Appends '\' (backslash) or '/' unless the path is empty or already ends in a separator.
std::string AddTrailingSeparator(const std::string& path, bool backslash);
// relative combined with base, "." and ".." resolved; a path with a drive is kept.
std::string ResolvePathFrom(const std::string& relative, const std::string& base);

// Creates every folder along path; failures are ignored.
void MakeDirectories(const std::string& path);
// Deletes folder and all it holds. A symbolic link is removed as an entry, never
// followed; a folder given as a link is refused. False when anything stayed behind.
bool DeleteFolderTree(const std::string& folder);
// Last write time in seconds since 1970 UTC; 0 when the file is not found.
std::int32_t GetFileWriteTime(const std::string& path);

// The folder in front of the files the engine writes; empty until set.
void SetDataFolder(const std::string& folder);
std::string GetDataFolder();

// The common application-data folder followed directly by the sub-folder text, built
// once; empty while the application does not exist or no sub-folder is set.
void SetCommonDataSubfolder(const std::string& text);
std::string GetCommonDataFolder();
// The application object reports through this whether it exists; until a check is set
// the application counts as absent.
void SetApplicationExistsCheck(bool (*check)());

bool IsWin9x();
bool IsVistaOrLater();

} // namespace Zesty
