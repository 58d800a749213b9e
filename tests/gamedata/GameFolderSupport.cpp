/*
 * Walks a folder tree into sorted relative paths, reads a file's bytes whole, and swaps the
 * working folder and the registered archive interface for the life of one object, restoring both
 * when it is destroyed.
 */
#include "GameFolderSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/system/files.h"
#include "platform/system/folders.h"

namespace gamedata {

namespace {

void collect(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    std::vector<platform::FolderEntry> entries;
    // A folder that cannot be listed adds nothing, so an unreadable subfolder drops its files
    // without a failure.
    if (!platform::list_folder(folder, entries))
        return;
    for (const platform::FolderEntry& e : entries) {
        const std::string rel = prefix.empty() ? e.name : prefix + "/" + e.name;
        if (e.is_folder)
            collect(folder + "/" + e.name, rel, out);
        else
            out.push_back(rel);
    }
}

} // namespace

std::vector<std::string> files_under(const std::string& folder)
{
    std::vector<std::string> out;
    collect(folder, "", out);
    // Sorted so that the callers see one order whatever order the listing returns.
    std::sort(out.begin(), out.end());
    return out;
}

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    // A file that fails to open streams nothing, which gives the empty text.
    data << in.rdbuf();
    return data.str();
}

GameFolderScope::GameFolderScope(const std::string& folder, Zesty::PakInterfaceBase* pak)
    : old_folder_(platform::current_folder()), old_pak_(Zesty::GetPakInterface())
{
    platform::set_current_folder(folder);
    Zesty::SetPakInterface(pak);
}

GameFolderScope::~GameFolderScope()
{
    // Restored in the reverse order of the constructor's switches.
    Zesty::SetPakInterface(old_pak_);
    platform::set_current_folder(old_folder_);
}

} // namespace gamedata
