/*
 * Builds pak archives. MakePakImage lays out an 8-byte header (magic and version, each as four
 * little-endian bytes), then a directory with one record per entry (a zero flag byte, a
 * name-length byte, the name, a 32-bit size, and the file time as low and high 32-bit halves),
 * then an end flag, then every entry's bytes in directory order, and XORs every byte with the
 * scramble key. BuildPakFile walks a folder with CollectFiles, which skips links, excluded names
 * and the output file. It sorts the files by stored name, reads each one with its write time, and
 * writes the image through a temporary file that is synced and then renamed over the output.
 */
#include "engine/resources/PakBuilder.h"

#include "platform/system/files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace Zesty {

namespace {

// Appends v low byte first, so 0x01020304 becomes the bytes 04 03 02 01; ReadU32 in the reader
// puts them back together in the same order.
void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string StoredName(const std::string& name)
{
    std::string s = name;
    // Stored names always use '\\', the same separator the reader's normalised lookup keys use.
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

bool NameLeavesRoot(const std::string& name)
{
    // Absolute names, with a leading '\\' or a drive letter, are refused. The name is never empty
    // here, because MakePakImage tests for emptiness before calling.
    if (name[0] == '\\' || (name.size() >= 2 && name[1] == ':'))
        return true;
    std::size_t start = 0;
    // Walks the '\\'-separated components, including an empty last one. A component that is
    // exactly ".." refuses the name; "..x" or "x.." pass.
    while (start <= name.size()) {
        std::size_t end = name.find('\\', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// Whether name, or a folder above it, is among the excluded names (all '\\'-separated).
bool IsExcluded(const std::string& name, const std::vector<std::string>& excluded)
{
    for (const std::string& e : excluded) {
        // Matches whole components only: excluded "art" leaves out "art" and "art\\x.png" but not
        // "artwork". The comparison is case-sensitive, as the names come from the folder listing.
        if (name.size() >= e.size() && name.compare(0, e.size(), e) == 0 &&
            (name.size() == e.size() || name[e.size()] == '\\'))
            return true;
    }
    return false;
}

// Appends (stored name, disk path) pairs for every file under folder, recursing into sub-folders.
// The first folder that cannot be listed stops the whole walk, with error set.
bool CollectFiles(const std::string& folder, const std::string& prefix, const std::string& skip,
    const std::vector<std::string>& excluded, std::vector<std::pair<std::string, std::string>>& files,
    std::string& error)
{
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(folder, entries)) {
        error = "Cannot list folder " + folder;
        return false;
    }
    for (const platform::FolderEntry& e : entries) {
        // Links are never followed, so a link cycle cannot make the walk recurse forever.
        if (e.is_link)
            continue;
        const std::string path = folder + "/" + e.name;
        const std::string name = prefix.empty() ? e.name : prefix + "\\" + e.name;
        if (IsExcluded(name, excluded))
            continue;
        if (e.is_folder) {
            if (!CollectFiles(path, name, skip, excluded, files, error))
                return false;
        } else if (path != skip) {
            files.emplace_back(name, path);
        }
    }
    return true;
}

} // namespace

bool MakePakImage(const std::vector<PakBuildEntry>& entries, std::string& image, std::string& error)
{
    std::string plain;
    PutU32(plain, PAK_MAGIC);
    PutU32(plain, PAK_VERSION);
    std::uint64_t total = 0;
    for (const PakBuildEntry& e : entries) {
        const std::string name = StoredName(e.mName);
        // PAK_MAX_NAME keeps each name within what its single length byte can hold.
        if (name.empty() || name.size() > PAK_MAX_NAME || NameLeavesRoot(name)) {
            error = "Bad name for a packed file: " + e.mName;
            return false;
        }
        // Each entry's size is stored in 32 bits.
        if (e.mData.size() > 0xFFFFFFFFu) {
            error = "File too large to pack: " + e.mName;
            return false;
        }
        // A zero flag byte starts each record; the reader stops at the first flag byte with
        // PAK_FLAG_END set.
        plain += '\0';
        plain += static_cast<char>(name.size());
        plain += name;
        PutU32(plain, static_cast<std::uint32_t>(e.mData.size()));
        // The 64-bit FileTime is stored as its low half, then its high half.
        PutU32(plain, static_cast<std::uint32_t>(e.mFileTime & 0xFFFFFFFFu));
        PutU32(plain, static_cast<std::uint32_t>(e.mFileTime >> 32));
        total += e.mData.size();
    }
    plain += static_cast<char>(PAK_FLAG_END);
    // The whole archive must stay within 32 bits because the reader keeps start positions and
    // sizes as 32-bit values.
    if (plain.size() + total > 0xFFFFFFFFu) {
        error = "Archive would be larger than 4 GB";
        return false;
    }
    for (const PakBuildEntry& e : entries)
        plain += e.mData;
    // Every byte is XORed, header included; the reader XORs again with the same key to recover the
    // plain bytes.
    for (char& c : plain)
        c = static_cast<char>(static_cast<std::uint8_t>(c) ^ PAK_SCRAMBLE_KEY);
    image = std::move(plain);
    return true;
}

bool BuildPakFile(const std::string& folder, const std::string& output, std::string& error,
    const std::vector<std::string>& excluded)
{
    const std::string root = platform::native_path(folder);
    if (!platform::is_folder(root)) {
        error = "Not a folder: " + folder;
        return false;
    }
    const std::string outPath = platform::native_path(output);
    std::vector<std::string> excludedNames;
    for (const std::string& e : excluded) {
        std::string name = StoredName(e);
        // Trailing separators are dropped, so "art/" excludes exactly what "art" does; a name made
        // only of separators excludes nothing.
        while (!name.empty() && name.back() == '\\')
            name.pop_back();
        if (!name.empty())
            excludedNames.push_back(name);
    }
    std::vector<std::pair<std::string, std::string>> files;
    if (!CollectFiles(root, "", outPath, excludedNames, files, error))
        return false;
    // Sorting the pairs orders them by stored name, so the archive's layout does not depend on the
    // order in which the folder was listed.
    std::sort(files.begin(), files.end());

    std::vector<PakBuildEntry> entries;
    for (const auto& [name, path] : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "Cannot read " + path;
            return false;
        }
        std::ostringstream data;
        data << in.rdbuf();
        PakBuildEntry e;
        e.mName = name;
        e.mData = data.str();
        std::int64_t seconds = 0;
        // A file whose write time cannot be read keeps a time of 0.
        if (platform::file_write_time(path, seconds))
            e.mFileTime = FileTimeFromUnix(seconds);
        entries.push_back(std::move(e));
    }

    std::string image;
    if (!MakePakImage(entries, image, error))
        return false;

    // Writing goes to output + ".tmp", which replaces output only after a complete write, close
    // and sync. On any failure the temp file is deleted and any earlier archive at output stays as
    // it was.
    const std::string temp = outPath + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        error = "Cannot write " + temp;
        return false;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed || !platform::sync_file(temp) || !platform::replace_file(temp, outPath)) {
        platform::delete_file(temp);
        error = "Cannot write " + output;
        return false;
    }
    return true;
}

} // namespace Zesty
