/*
 * Serves file reads from pak archives, falling back to the file system. AddPakFile maps an
 * archive, checks its header, walks the directory and files each entry in mPakRecordMap under its
 * upper-cased name; the record points into a mapping that mPakCollectionList keeps alive. For read
 * modes, FOpen normalises the name and, on a hit, returns a PFILE that holds a copy of the record
 * and a position, which the other F-functions use to unscramble bytes straight from the mapping. A
 * PFILE with mFP set passes every call through to stdio. The free Pak* wrappers call the
 * registered interface and fall back to stdio when none is registered.
 */
#include "engine/resources/PakInterface.h"

#include "engine/resources/FuzzInputFile.h"
#include "platform/system/codepage.h"
#include "platform/system/debug.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string_view>

namespace Zesty {

namespace {

// The interface the Pak* wrappers call. It is atomic, so registering and looking up from different
// threads always see a whole pointer.
std::atomic<PakInterfaceBase*> gRegisteredPak{nullptr};

// Keys and lookups are upper-cased in the program's code page, never by the C locale.
char UpperChar(char c)
{
    return platform::to_upper(c);
}

std::string UpperString(const std::string& s)
{
    return platform::to_upper(s);
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool IsReadMode(const std::string& mode)
{
    // Only plain read modes look in the archives; the mode is upper-cased first, so "rb" and "RB"
    // both count. "r+" and every write mode always go to the disk.
    const std::string m = UpperString(mode);
    return m == "R" || m == "RB" || m == "RT";
}

// A stored name must stay inside the archive's root: relative, no ".." component.
bool IsSafeEntryName(const std::string& name)
{
    // Both separators count here, because names read from an archive are checked as stored, before
    // any normalising.
    if (name.empty() || IsSeparator(name[0]))
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    // Unscrambles four bytes and assembles them low byte first, matching the builder's PutU32.
    return static_cast<std::uint32_t>(p[0] ^ PAK_SCRAMBLE_KEY)
        | static_cast<std::uint32_t>(p[1] ^ PAK_SCRAMBLE_KEY) << 8
        | static_cast<std::uint32_t>(p[2] ^ PAK_SCRAMBLE_KEY) << 16
        | static_cast<std::uint32_t>(p[3] ^ PAK_SCRAMBLE_KEY) << 24;
}

// Win32 wildcard match, without regard to case: '*' any run, '?' one character;
// "*.*" matches every name.
bool WildcardMatch(const std::string& pattern, const std::string& name)
{
    // Greedy match with one backtrack point: on a mismatch, the last '*' absorbs one more
    // character and matching resumes. For "*.TXT" against "A.B.TXT", the star first covers
    // nothing, then "A", then "A.B", where the rest matches. "*.*" becomes "*", so names without a
    // dot match too.
    const std::string p = pattern == "*.*" ? std::string("*") : UpperString(pattern);
    const std::string n = UpperString(name);
    std::size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern may match nothing.
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// Copies n bytes undoing the scrambling, eight at a time.
void Unscramble(std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    // The key byte is repeated in all eight lanes, so one 64-bit XOR undoes eight bytes at once,
    // and memcpy avoids unaligned loads. For example, n = 13 does 8 bytes in the loop and 5 in the
    // tail.
    constexpr std::uint64_t key = 0x0101010101010101ull * PAK_SCRAMBLE_KEY;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, src + i, 8);
        v ^= key;
        std::memcpy(dst + i, &v, 8);
    }
    for (; i < n; ++i)
        dst[i] = src[i] ^ PAK_SCRAMBLE_KEY;
}

const std::uint8_t* RecordData(const PakRecord& record)
{
    // Points into the archive's mapping, which lives as long as its collection stays in
    // mPakCollectionList.
    return record.mCollection->mMapping.data() + record.mStartPos;
}

// A file of the file system, outside every archive; null when it cannot be opened.
PFILE* OpenLooseFile(const std::string& name, const std::string& mode)
{
    std::FILE* fp = std::fopen(platform::native_path(name).c_str(), mode.c_str());
    if (!fp)
        return nullptr;
    // A loose PFILE has mFP set and no record; every F-function uses this to tell the two kinds
    // apart.
    auto file = new PFILE;
    file->mFP = fp;
    return file;
}

} // namespace

// Search state behind a PakFindHandle. The packed phase resumes after mLastFind; the disk phase
// then walks mDiskResults using mDiskIndex.
struct PakFindData {
    std::string mLastFind;     // key of the last packed match
    bool mLastFindValid = false;
    std::string mFindCriteria; // normalised pattern
    bool mDiskPhase = false;   // the disk search has started
    std::vector<PakFindFileData> mDiskResults;
    std::size_t mDiskIndex = 0;
};

FileTime FileTimeFromUnix(std::int64_t seconds)
{
    constexpr std::int64_t kEpochDifference = 11644473600; // 1601 to 1970, seconds
    const std::int64_t s = seconds + kEpochDifference;
    // Counts 100-nanosecond ticks since 1601: Unix time 0 gives 11644473600 × 10^7 =
    // 116444736000000000. Times at or before 1601 clamp to 0.
    return s <= 0 ? 0 : static_cast<FileTime>(s) * 10000000u;
}

// Constructed during static initialisation, so it registers itself unless an interface is already
// registered.
PakInterface* gPakInterface = new PakInterface;

PakInterfaceBase* GetPakInterface()
{
    return gRegisteredPak.load();
}

void SetPakInterface(PakInterfaceBase* pak)
{
    gRegisteredPak.store(pak);
}

PakInterface::PakInterface()
{
    PakInterfaceBase* expected = nullptr;
    // Registers only when nothing is registered yet. A later PakInterface, such as the one
    // FuzzPakReader makes, does not replace the first.
    gRegisteredPak.compare_exchange_strong(expected, this);
}

PakInterface::~PakInterface()
{
    PakInterfaceBase* expected = this;
    // Unregisters only if this object is still the registered one.
    gRegisteredPak.compare_exchange_strong(expected, nullptr);
}

// Errors are collected in mErrors and echoed to the debug output; they never stop a load on their
// own.
void PakInterface::AddError(const std::string& text)
{
    mErrors.push_back(text);
    platform::debug_output("PakInterface: " + text + "\n");
}

// Builds the lookup key for a name: relative to the working folder when the name lies under it,
// one '\\' for each run of separators, ".." components folded, and everything upper-cased. For
// example, "a//b/../c" becomes "A\\C".
std::string PakInterface::NormalizePath(const std::string& name)
{
    std::string in = name;
    // An absolute name under the working folder is looked up by its relative part.
    const bool absolute = !in.empty() && (IsSeparator(in[0]) || (in.size() > 1 && in[1] == ':'));
    const std::string cwd = absolute ? platform::current_folder() : std::string();
    // The character right after the working folder must be a separator, so a working folder
    // "C:\\GAME" is not stripped from "C:\\GAMES\\x". The comparison ignores case and treats '/'
    // and '\\' alike.
    if (!cwd.empty() && in.size() > cwd.size() && IsSeparator(in[cwd.size()])) {
        bool same = true;
        for (std::size_t i = 0; i < cwd.size() && same; ++i) {
            const char a = UpperChar(in[i]), b = UpperChar(cwd[i]);
            same = a == b || (IsSeparator(a) && IsSeparator(b));
        }
        if (same)
            in = in.substr(cwd.size() + 1);
    }

    std::string out;
    bool lastWasSeparator = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (IsSeparator(c)) {
            if (!lastWasSeparator)
                out += '\\';
            lastWasSeparator = true;
        } else if (c == '.' && lastWasSeparator && i + 1 < in.size() && in[i + 1] == '.') {
            // Drop the separator just written (none after an earlier "..") and the
            // component before it, back to the previous separator, which stays.
            std::size_t end = out.size();
            if (end > 0 && out[end - 1] == '\\')
                --end;
            // A ".." with nothing left to drop stays in the name: "A/../../B" drops "A" at the
            // first "..", finds nothing at the second, and yields "..\\B".
            const std::size_t prev = end == 0 ? std::string::npos : out.rfind('\\', end - 1);
            const std::size_t start = prev == std::string::npos ? 0 : prev + 1;
            const std::string_view component(out.data() + start, end - start);
            if (component.empty() || component == "..") {
                // Nothing left to drop: the name climbs above its start. The ".." stays,
                // so the name matches no packed entry and still means the same on disk.
                // The output is empty or ends in a separator here.
                out += "..\\";
            } else {
                // Erasing from start keeps the separator before the dropped component, so "A\\B\\"
                // with ".." becomes "A\\".
                out.erase(start);
            }
            // Skips the second dot. lastWasSeparator stays true, so the separator after ".." is
            // not written a second time.
            ++i;
        } else {
            out += UpperChar(c);
            lastWasSeparator = false;
        }
    }
    return out;
}

// Maps and indexes one archive. It returns false, indexing nothing, when the file cannot be
// mapped, is over 4 GB, or has the wrong magic or version. Entries with bad names or with data
// outside the file are reported and skipped, yet the archive still counts as added. A later
// archive, or a later duplicate name within one archive, replaces the earlier key.
bool PakInterface::AddPakFile(const std::string& path)
{
    auto collection = std::make_unique<PakCollection>();
    if (!collection->mMapping.open(path))
        return false;
    const std::uint8_t* base = collection->mMapping.data();
    const std::size_t fileSize = collection->mMapping.size();
    // Start positions and sizes are kept in 32 bits.
    if (fileSize > 0xFFFFFFFFu) {
        AddError(path + ": archive too large");
        return false;
    }
    if (fileSize < 8 || ReadU32(base) != PAK_MAGIC || ReadU32(base + 4) != PAK_VERSION)
        return false;

    PakCollection* pc = collection.get();
    // The collection is stored before parsing because every record points at its mapping.
    mPakCollectionList.push_back(std::move(collection));

    // The archive itself is an entry too, read unscrambled.
    PakRecord self;
    self.mCollection = pc;
    self.mFileName = path;
    self.mStartPos = 0;
    self.mSize = static_cast<std::uint32_t>(fileSize);
    mPakRecordMap[UpperString(path)] = self;

    struct Pending {
        PakRecord record;
        std::uint64_t offset;
        bool good;
    };
    std::vector<Pending> pending;
    // The directory starts right after the 8-byte header.
    std::size_t pos = 8;
    std::uint64_t dataOffset = 0;
    while (pos < fileSize) {
        const std::uint8_t flags = base[pos] ^ PAK_SCRAMBLE_KEY;
        ++pos;
        if (flags & PAK_FLAG_END)
            break;
        if (pos >= fileSize) {
            AddError(path + ": directory ends inside a record");
            break;
        }
        const std::size_t nameLen = base[pos] ^ PAK_SCRAMBLE_KEY;
        ++pos;
        // Each record needs the name plus 12 bytes (the size and two time halves). The test is
        // written as a subtraction so it cannot wrap, since pos never exceeds fileSize here.
        if (fileSize - pos < nameLen + 12) {
            AddError(path + ": directory ends inside a record");
            // Setting pos to fileSize puts the directory end at the end of the file, so every
            // entry found so far that has data is then rejected as lying outside the archive.
            pos = fileSize;
            break;
        }
        std::string name(nameLen, '\0');
        for (std::size_t i = 0; i < nameLen; ++i)
            name[i] = static_cast<char>(base[pos + i] ^ PAK_SCRAMBLE_KEY);
        pos += nameLen;
        const std::uint32_t size = ReadU32(base + pos);
        const std::uint64_t timeLow = ReadU32(base + pos + 4);
        const std::uint64_t timeHigh = ReadU32(base + pos + 8);
        pos += 12;

        Pending p;
        p.record.mCollection = pc;
        p.record.mFileName = name;
        p.record.mFileTime = timeLow | (timeHigh << 32);
        p.record.mSize = size;
        // Offsets are relative to the end of the directory, because the data follows it in record
        // order.
        p.offset = dataOffset;
        p.good = IsSafeEntryName(name);
        if (!p.good)
            AddError(path + ": entry name '" + name + "' leaves the archive's root");
        pending.push_back(std::move(p));
        // A rejected entry still advances dataOffset, so later entries keep the positions the
        // builder gave them.
        dataOffset += size;
    }

    const std::uint64_t directoryEnd = pos;
    for (Pending& p : pending) {
        if (!p.good)
            continue;
        const std::uint64_t start = directoryEnd + p.offset;
        // The check never adds start and size, so a huge size cannot wrap. For example, with
        // fileSize 1000 and start 900, a size of 200 is refused because 200 > 100.
        if (start > fileSize || p.record.mSize > fileSize - start) {
            AddError(path + ": entry '" + p.record.mFileName + "' lies outside the archive");
            continue;
        }
        p.record.mStartPos = static_cast<std::uint32_t>(start);
        mPakRecordMap[UpperString(p.record.mFileName)] = std::move(p.record);
    }
    return true;
}

void* PakInterface::Reserved0(void*, void*)
{
    return nullptr;
}

void* PakInterface::Reserved1(void* a, void*, void*)
{
    return a;
}

// Only read modes look in the archives, and a name that is not packed falls through to the disk,
// so loose files can sit beside archives. Each open copies the record into the PFILE.
PFILE* PakInterface::FOpen(const std::string& name, const std::string& mode)
{
    if (IsReadMode(mode)) {
        auto it = mPakRecordMap.find(NormalizePath(name));
        if (it != mPakRecordMap.end()) {
            auto file = new PFILE;
            file->mRecord = std::make_unique<PakRecord>(it->second);
            return file;
        }
    }
    return OpenLooseFile(name, mode);
}

int PakInterface::FClose(PFILE* file)
{
    // A null file gives EOF. Either kind of PFILE is deleted, and a loose one's mFP is closed
    // first.
    if (!file)
        return EOF;
    if (file->mFP)
        std::fclose(file->mFP);
    delete file;
    return 0;
}

int PakInterface::FSeek(PFILE* file, long offset, int origin)
{
    if (!file)
        return -1;
    if (!file->mRecord)
        return std::fseek(file->mFP, offset, origin);
    const std::int64_t size = file->mRecord->mSize;
    // The current position is clamped into 0 … size first. An unknown origin returns 0 and leaves
    // the position unchanged.
    std::int64_t base = std::clamp<std::int64_t>(file->mPos, 0, size);
    if (origin == SEEK_SET)
        base = 0;
    else if (origin == SEEK_END)
        base = size;
    else if (origin != SEEK_CUR)
        return 0;
    // base + offset clamped to 0 ... size; base lies in that range, so comparing the
    // offset with the room on either side cannot overflow.
    std::int64_t pos;
    // For example, with size 100 and the position at 40, SEEK_CUR +80 stops at 100, and LONG_MIN
    // from SEEK_END stops at 0 without ever negating the offset.
    if (offset >= 0)
        pos = offset >= size - base ? size : base + offset;
    else
        pos = offset <= -base ? 0 : base + offset;
    file->mPos = static_cast<std::int32_t>(pos);
    return 0;
}

long PakInterface::FTell(PFILE* file)
{
    if (!file)
        return -1;
    if (!file->mRecord)
        return std::ftell(file->mFP);
    return file->mPos;
}

std::size_t PakInterface::FRead(void* buffer, std::size_t elemSize, std::size_t count, PFILE* file)
{
    if (!file || elemSize == 0 || count == 0)
        return 0;
    if (!file->mRecord)
        return std::fread(buffer, elemSize, count, file->mFP);
    const PakRecord& rec = *file->mRecord;
    const std::size_t left = rec.mSize - static_cast<std::uint32_t>(file->mPos);
    std::size_t n = left;
    // Compares count with left / elemSize instead of multiplying, so a huge count cannot overflow.
    // When the request does not fit, every remaining byte is copied and the position moves to the
    // end: 5 elements of 4 with 10 bytes left copy 10 bytes and return 2.
    if (count <= left / elemSize)
        n = elemSize * count;
    Unscramble(static_cast<std::uint8_t*>(buffer), RecordData(rec) + file->mPos, n);
    file->mPos += static_cast<std::int32_t>(n);
    return n / elemSize;
}

int PakInterface::FGetC(PFILE* file)
{
    if (!file)
        return EOF;
    if (!file->mRecord)
        return std::fgetc(file->mFP);
    const PakRecord& rec = *file->mRecord;
    // Carriage returns are skipped, as a text-mode stream would do, so "\r\n" reads as "\n" and a
    // lone '\r' at the end gives EOF.
    while (static_cast<std::uint32_t>(file->mPos) < rec.mSize) {
        const int c = RecordData(rec)[file->mPos] ^ PAK_SCRAMBLE_KEY;
        ++file->mPos;
        if (c != '\r')
            return c;
    }
    return EOF;
}

int PakInterface::UnGetC(int c, PFILE* file)
{
    if (!file)
        return EOF;
    if (!file->mRecord)
        return std::ungetc(c, file->mFP);
    // Steps back one byte without storing c, so the next read returns the file's own byte at that
    // place. After FGetC has skipped a '\r', that byte is the character FGetC returned.
    if (file->mPos > 0)
        --file->mPos;
    return c;
}

char* PakInterface::FGetS(char* buffer, int size, PFILE* file)
{
    if (!file || !buffer || size <= 0)
        return nullptr;
    if (!file->mRecord)
        return std::fgets(buffer, size, file->mFP);
    const PakRecord& rec = *file->mRecord;
    int stored = 0;
    // Stops after a '\n' or once size-1 characters are stored; a '\r' is dropped and not counted.
    while (stored < size - 1) {
        if (static_cast<std::uint32_t>(file->mPos) >= rec.mSize)
            break;
        const char c = static_cast<char>(RecordData(rec)[file->mPos] ^ PAK_SCRAMBLE_KEY);
        ++file->mPos;
        if (c == '\r')
            continue;
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    // Like fgets, this returns null only when the end was reached with nothing stored.
    if (stored == 0 && static_cast<std::uint32_t>(file->mPos) >= rec.mSize)
        return nullptr;
    return buffer;
}

int PakInterface::FEof(PFILE* file)
{
    if (!file)
        return 1;
    if (!file->mRecord)
        return std::feof(file->mFP);
    // End of file is reported as soon as the position reaches the size, before any read fails,
    // unlike stdio's end-of-file flag.
    return static_cast<std::uint32_t>(file->mPos) >= file->mRecord->mSize ? 1 : 0;
}

// The packed side of a search, giving one match per call and resuming after the last key found.
// Only the first '*' splits the pattern: "DATA\\*.PNG" has prefix "DATA\\" and suffix ".PNG", and
// it also matches "DATA\\SUB\\A.PNG", since the prefix test does not stop at the folder. A suffix
// of ".*" matches any key. Patterns without '*' find nothing here.
bool PakInterface::PackedStep(PakFindData* find, PakFindFileData* data)
{
    const std::string& pattern = find->mFindCriteria;
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos)
        return false;
    const std::string prefix = pattern.substr(0, star);
    const std::string suffix = pattern.substr(star + 1);

    auto it = mPakRecordMap.begin();
    if (find->mLastFindValid) {
        it = mPakRecordMap.find(find->mLastFind);
        // If the last key is no longer in the map, the packed phase ends.
        if (it == mPakRecordMap.end())
            return false;
        ++it;
    }
    for (; it != mPakRecordMap.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0 || key.size() < prefix.size())
            continue;
        const bool matches = suffix.empty() || suffix == ".*"
            || (key.size() >= prefix.size() + suffix.size()
                && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0);
        if (!matches)
            continue;
        const PakRecord& rec = it->second;
        if (data) {
            // A packed entry reports attributes 0, its one file time in all three time fields, and
            // a high size of 0.
            data->dwFileAttributes = 0;
            data->ftCreationTime = rec.mFileTime;
            data->ftLastAccessTime = rec.mFileTime;
            data->ftLastWriteTime = rec.mFileTime;
            data->nFileSizeHigh = 0;
            data->nFileSizeLow = rec.mSize;
            const std::size_t slash = rec.mFileName.rfind('\\');
            // Only the last component of the name is reported, as a Win32 search gives.
            data->cFileName = slash == std::string::npos ? rec.mFileName : rec.mFileName.substr(slash + 1);
        }
        find->mLastFind = key;
        find->mLastFindValid = true;
        return true;
    }
    return false;
}

namespace {

// The disk side of a search: every entry of the pattern's folder whose name matches.
std::vector<PakFindFileData> SearchDisk(const std::string& pattern)
{
    std::vector<PakFindFileData> results;
    const std::size_t slash = pattern.rfind('\\');
    const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // The folder comes from the normalised pattern: "." when it has no '\\', "/" when its only
    // '\\' leads, otherwise the native path of the part before the last '\\'.
    std::string nativeFolder(1, '.');
    if (slash == 0)
        nativeFolder.assign(1, '/');
    else if (slash != std::string::npos)
        nativeFolder = platform::native_path(pattern.substr(0, slash));

    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(nativeFolder, entries))
        return results;
    for (const platform::FolderEntry& e : entries) {
        if (!WildcardMatch(namePattern, e.name))
            continue;
        const std::string full = nativeFolder + "/" + e.name;
        PakFindFileData d;
        const bool isFolder = platform::is_folder(full);
        // Folders are listed too, flagged with PAK_ATTRIBUTE_DIRECTORY. A failed time or size
        // lookup leaves that field at its default.
        d.dwFileAttributes = isFolder ? PAK_ATTRIBUTE_DIRECTORY : PAK_ATTRIBUTE_NORMAL;
        std::int64_t seconds = 0;
        if (platform::file_write_time(full, seconds))
            d.ftCreationTime = d.ftLastAccessTime = d.ftLastWriteTime = FileTimeFromUnix(seconds);
        std::uint64_t size = 0;
        if (!isFolder && platform::file_size(full, size)) {
            d.nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
            d.nFileSizeLow = static_cast<std::uint32_t>(size);
        }
        d.cFileName = e.name;
        results.push_back(std::move(d));
    }
    // Sorted by name, so disk results come in a stable order.
    std::sort(results.begin(), results.end(),
        [](const PakFindFileData& a, const PakFindFileData& b) { return a.cFileName < b.cFileName; });
    return results;
}

bool DiskStep(PakFindData* find, PakFindFileData* data)
{
    if (find->mDiskIndex >= find->mDiskResults.size())
        return false;
    if (data)
        *data = find->mDiskResults[find->mDiskIndex];
    ++find->mDiskIndex;
    return true;
}

} // namespace

// Packed matches come first, then disk matches, so a file that is both packed and loose appears
// twice. The returned handle owns a PakFindData that FindClose frees; PAK_INVALID_HANDLE means
// neither side matched.
PakFindHandle PakInterface::FindFirstFile(const std::string& pattern, PakFindFileData* data)
{
    auto find = std::make_unique<PakFindData>();
    find->mFindCriteria = NormalizePath(pattern);
    if (PackedStep(find.get(), data))
        return find.release();
    find->mDiskPhase = true;
    // The disk is listed once, when the packed phase ends; later changes on the disk are not seen
    // by this search.
    find->mDiskResults = SearchDisk(find->mFindCriteria);
    if (DiskStep(find.get(), data))
        return find.release();
    return PAK_INVALID_HANDLE;
}

bool PakInterface::FindNextFile(PakFindHandle handle, PakFindFileData* data)
{
    if (!handle)
        return false;
    if (!handle->mDiskPhase) {
        if (PackedStep(handle, data))
            return true;
        handle->mDiskPhase = true;
        handle->mDiskResults = SearchDisk(handle->mFindCriteria);
    }
    return DiskStep(handle, data);
}

bool PakInterface::FindClose(PakFindHandle handle)
{
    delete handle;
    return true;
}

// Wrappers over the registered interface, with the standard runtime library as the
// fallback when none is registered.

PFILE* PakFOpen(const std::string& name, const std::string& mode)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->FOpen(name, mode);
    // With no interface registered, files are always opened from the disk.
    return OpenLooseFile(name, mode);
}

int PakFClose(PFILE* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->FClose(file);
    // Same as PakInterface::FClose, for a PFILE opened while no interface was registered.
    if (!file)
        return EOF;
    if (file->mFP)
        std::fclose(file->mFP);
    delete file;
    return 0;
}

int PakFSeek(PFILE* file, long offset, int origin)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->FSeek(file, offset, origin);
    return file && file->mFP ? std::fseek(file->mFP, offset, origin) : -1;
}

long PakFTell(PFILE* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->FTell(file);
    return file && file->mFP ? std::ftell(file->mFP) : -1;
}

std::size_t PakFRead(void* buffer, std::size_t elemSize, std::size_t count, PFILE* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->FRead(buffer, elemSize, count, file);
    return file && file->mFP ? std::fread(buffer, elemSize, count, file->mFP) : 0;
}

int PakFGetC(PFILE* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->FGetC(file);
    return file && file->mFP ? std::fgetc(file->mFP) : EOF;
}

int PakUnGetC(int c, PFILE* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->UnGetC(c, file);
    return file && file->mFP ? std::ungetc(c, file->mFP) : EOF;
}

char* PakFGetS(char* buffer, int size, PFILE* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->FGetS(buffer, size, file);
    return file && file->mFP && size > 0 ? std::fgets(buffer, size, file->mFP) : nullptr;
}

int PakFEof(PFILE* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->FEof(file);
    return file && file->mFP ? std::feof(file->mFP) : 1;
}

// Fuzzing entry: writes the bytes to a temporary ".pak" file, indexes it with a PakInterface of
// its own, and drives every reading function over each entry, extreme seeks included. Returns how
// many entries were read whole, or -1 when the input file could not be written.
int FuzzPakReader(const std::uint8_t* data, std::size_t size)
{
    const FuzzInputFile input(data, size, ".pak");
    if (!input.IsWritten())
        return -1;
    const std::string& path = input.GetPath();

    int whole = 0;
    {
        PakInterface pak;
        if (pak.AddPakFile(path)) {
            std::vector<std::string> keys;
            for (const auto& entry : pak.mPakRecordMap)
                keys.push_back(entry.first);
            std::vector<char> buffer;
            for (const std::string& key : keys) {
                PFILE* f = pak.FOpen(key, "rb");
                if (!f)
                    continue;
                pak.FSeek(f, 0, SEEK_END);
                const long size = pak.FTell(f);
                pak.FSeek(f, 0, SEEK_SET);
                // One byte more than the size is asked for, so a read that returns exactly the
                // size shows the entry was read whole and ended there.
                buffer.assign(static_cast<std::size_t>(size) + 1, 0);
                if (pak.FRead(buffer.data(), 1, buffer.size(), f) == static_cast<std::size_t>(size))
                    ++whole;
                // Seeks that must clamp: far past the end, and LONG_MIN from the end.
                pak.FSeek(f, LONG_MAX, SEEK_CUR);
                pak.FSeek(f, LONG_MIN, SEEK_END);
                pak.FSeek(f, -7, SEEK_END);
                while (pak.FGetC(f) != EOF) {
                }
                // An UnGetC at the end of the entry, then FGetS over the whole entry with a
                // 16-byte buffer, so long lines arrive in pieces.
                pak.UnGetC('x', f);
                pak.FSeek(f, 0, SEEK_SET);
                char line[16];
                while (pak.FGetS(line, sizeof line, f)) {
                }
                pak.FClose(f);
            }
        }
    }
    return whole;
}

} // namespace Zesty
