/*
 * Provides string helpers for paths that accept both '\\' and '/', folder creation and recursive
 * deletion through the platform layer, and process-wide folder settings. All the settings live in
 * one FolderState that is created on first use. The common data folder is computed once, from the
 * application check and the subfolder, and then cached.
 */
#include "engine/misc/PathUtils.h"

#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace Zesty {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string::size_type LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

bool HasDrive(const std::string& path)
{
    // Any second character ':' counts as a drive, so "C:" and "C:x" both qualify.
    return path.size() >= 2 && path[1] == ':';
}

struct FolderState {
    std::string dataFolder;
    std::string commonSubfolder;
    std::string commonFolder;
    bool (*applicationExists)() = nullptr;
};

FolderState& Folders()
{
    static FolderState state;
    return state;
}

bool IsLink(const std::string& nativePath)
{
    std::error_code ec;
    // The error_code overload returns an empty status on failure, which is not a symlink, so a
    // path that cannot be examined counts as no link.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(nativePath, ec));
}

bool DeleteTree(const std::string& folder)
{
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(folder, entries))
        return false;
    // Removal goes on past failures so as much as possible is deleted. Any single failure makes
    // the result false.
    bool ok = true;
    for (const auto& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        // A link has is_folder false, so it is unlinked here and never walked.
        if (entry.is_folder && !entry.is_link) {
            if (!DeleteTree(path))
                ok = false;
        } else if (!platform::delete_file(path)) {
            ok = false;
        }
    }
    if (!platform::remove_folder(folder))
        ok = false;
    return ok;
}

} // namespace

std::string GetFileNamePart(const std::string& path)
{
    const auto sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string GetFileNamePart(const std::string& path, bool noExtension)
{
    std::string name = GetFileNamePart(path);
    if (noExtension) {
        // The search runs on the name only, so a dot in a folder never counts. For example,
        // "archive.tar.gz" gives "archive.tar" and ".hidden" gives "".
        const auto dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
    }
    return name;
}

std::string GetDirPart(const std::string& path, bool withSeparator)
{
    const auto sep = LastSeparator(path);
    if (sep == std::string::npos)
        return {};
    // For example, "a/b/c.txt" gives "a/b/", or "a/b" without the separator.
    return path.substr(0, withSeparator ? sep + 1 : sep);
}

std::string StripTrailingSeparator(const std::string& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSeparator(const std::string& path, bool backslash)
{
    // An empty path stays empty rather than becoming a root.
    if (path.empty() || IsSeparator(path.back()))
        return path;
    return path + (backslash ? '\\' : '/');
}

std::string ResolvePathFrom(const std::string& relative, const std::string& base)
{
    if (HasDrive(relative))
        return relative;

    // A single backslash in either argument makes every separator in the result a backslash.
    const bool backslashes = relative.find('\\') != std::string::npos || base.find('\\') != std::string::npos;
    const char sep = backslashes ? '\\' : '/';

    std::string drive;
    std::string folder = base;
    if (HasDrive(folder)) {
        drive = folder.substr(0, 2);
        folder.erase(0, 2);
    }
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder.push_back(sep);

    std::string rest = relative;
    // The folder is walked part by part. For example, "..\\img\\a.png" from "C:\\game\\data" goes
    // from "\\game\\data\\" to "\\game\\", then to "\\game\\img\\", and the last part "a.png" is
    // appended, giving "C:\\game\\img\\a.png". Once folder is empty, the remaining parts,
    // including any "..", stay as written.
    while (!folder.empty()) {
        const auto cut = rest.find_first_of("\\/");
        if (cut == std::string::npos)
            break;
        const std::string part = rest.substr(0, cut);
        rest.erase(0, cut + 1);

        if (part == "..") {
            // folder ends in a separator; its last component lies before that one.
            const auto prev = folder.size() >= 2 ? folder.find_last_of("\\/", folder.size() - 2) : std::string::npos;
            const auto start = prev == std::string::npos ? 0 : prev + 1;
            const std::string component = folder.substr(start, folder.size() - 1 - start);
            // Going up from a folder that already ends in ".." adds another level, because that
            // component cannot be removed.
            if (component == "..") {
                folder += "..";
                folder.push_back(sep);
            } else {
                folder.erase(start);
            }
        } else if (part.empty()) {
            // A leading or doubled separator restarts from the root.
            folder.assign(1, sep);
        } else if (part != ".") {
            folder += part;
            folder.push_back(sep);
        }
    }

    std::string result = drive + folder + rest;
    for (char& c : result)
        if (IsSeparator(c))
            c = sep;
    return result;
}

void MakeDirectories(const std::string& path)
{
    // Each prefix before a separator is created in turn, skipping position 0 so a leading root is
    // never made. The platform call's result is not checked.
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i]) && i > 0)
            platform::make_folder(platform::native_path(path.substr(0, i)));
    if (!path.empty())
        platform::make_folder(platform::native_path(path));
}

bool DeleteFolderTree(const std::string& folder)
{
    // Refuses "" and one-character paths such as "/" before anything is deleted.
    if (folder.size() <= 1)
        return false;
    const std::string root = StripTrailingSeparator(platform::native_path(folder));
    // A root that is a link is refused, so the tree behind it is never walked.
    if (root.empty() || IsLink(root))
        return false;
    return DeleteTree(root);
}

std::int32_t GetFileWriteTime(const std::string& path)
{
    std::int64_t seconds = 0;
    if (!platform::file_write_time(platform::native_path(path), seconds))
        return 0;
    // The platform's 64-bit seconds are narrowed to 32 bits. A failed lookup gives 0.
    return static_cast<std::int32_t>(seconds);
}

void SetDataFolder(const std::string& folder)
{
    // IsVistaOrLater below always returns true, so the folder is always stored, with a backslash
    // appended.
    if (!IsVistaOrLater())
        return;
    Folders().dataFolder = AddTrailingSeparator(folder, true);
}

std::string GetDataFolder()
{
    return Folders().dataFolder;
}

void SetCommonDataSubfolder(const std::string& text)
{
    Folders().commonSubfolder = text;
}

std::string GetCommonDataFolder()
{
    FolderState& state = Folders();
    // The folder is computed only once a check is registered and returns true. A result that stays
    // empty is retried on the next call, and a subfolder set after the value is cached has no
    // effect.
    if (state.commonFolder.empty() && state.applicationExists && state.applicationExists()) {
        const std::string folder = platform::app_data_folder(true);
        if (!folder.empty() && !state.commonSubfolder.empty())
            state.commonFolder = folder + state.commonSubfolder;
    }
    return state.commonFolder;
}

void SetApplicationExistsCheck(bool (*check)())
{
    Folders().applicationExists = check;
}

bool IsWin9x()
{
    return false;
}

bool IsVistaOrLater()
{
    return true;
}

} // namespace Zesty
