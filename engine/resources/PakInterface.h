#pragma once
#include "platform/system/file_mapping.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zesty {

// Archive format constants, shared by the reader and the archive builder. Every byte of
// an archive file is stored XOR-ed with PAK_SCRAMBLE_KEY.
inline constexpr std::uint32_t PAK_MAGIC = 0xBAC04AC0u;
inline constexpr std::uint32_t PAK_VERSION = 0;
inline constexpr std::uint8_t PAK_SCRAMBLE_KEY = 0xF7;
inline constexpr std::uint8_t PAK_FLAG_END = 0x80;
inline constexpr std::size_t PAK_MAX_NAME = 255;

// Windows file time: 100-nanosecond intervals since 1 January 1601 UTC.
using FileTime = std::uint64_t;
FileTime FileTimeFromUnix(std::int64_t seconds);

inline constexpr std::uint32_t PAK_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t PAK_ATTRIBUTE_NORMAL = 0x80;

// One search result, shaped like the system's find record.
struct PakFindFileData {
    std::uint32_t dwFileAttributes = 0;
    FileTime ftCreationTime = 0;
    FileTime ftLastAccessTime = 0;
    FileTime ftLastWriteTime = 0;
    std::uint32_t nFileSizeHigh = 0;
    std::uint32_t nFileSizeLow = 0;
    std::string cFileName;
};

// One mounted archive, mapped read-only for the rest of the process.
struct PakCollection {
    platform::FileMapping mMapping;
};

// One packed file.
struct PakRecord {
    PakCollection* mCollection = nullptr;
    std::string mFileName; // as stored in the archive
    FileTime mFileTime = 0;
    std::uint32_t mStartPos = 0;
    std::uint32_t mSize = 0;
};

// An open file: packed (mRecord set, a copy of the directory entry so a later archive
// replacing the entry cannot pull the data from under a reader) or on disk (mFP set).
struct PFILE {
    std::unique_ptr<PakRecord> mRecord;
    std::int32_t mPos = 0;
    std::FILE* mFP = nullptr;
};

struct PakFindData;
using PakFindHandle = PakFindData*;
inline constexpr PakFindHandle PAK_INVALID_HANDLE = nullptr;

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;
    virtual void* Reserved0(void* a, void* b) = 0;
    virtual PFILE* FOpen(const std::string& name, const std::string& mode) = 0;
    virtual int FClose(PFILE* file) = 0;
    virtual int FSeek(PFILE* file, long offset, int origin) = 0;
    virtual long FTell(PFILE* file) = 0;
    virtual std::size_t FRead(void* buffer, std::size_t elemSize, std::size_t count, PFILE* file) = 0;
    virtual int FGetC(PFILE* file) = 0;
    virtual int UnGetC(int c, PFILE* file) = 0;
    virtual void* Reserved1(void* a, void* b, void* c) = 0;
    virtual char* FGetS(char* buffer, int size, PFILE* file) = 0;
    virtual int FEof(PFILE* file) = 0;
    virtual PakFindHandle FindFirstFile(const std::string& pattern, PakFindFileData* data) = 0;
    virtual bool FindNextFile(PakFindHandle handle, PakFindFileData* data) = 0;
    virtual bool FindClose(PakFindHandle handle) = 0;
};

// Serves files from mounted archives, falling back to the disk.
class PakInterface : public PakInterfaceBase {
public:
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Mounts an archive. Entries with a bad name or data outside the file are refused
    // (see GetErrors) while the rest of the archive stays usable.
    bool AddPakFile(const std::string& path);

    void* Reserved0(void* a, void* b) override;
    PFILE* FOpen(const std::string& name, const std::string& mode) override;
    int FClose(PFILE* file) override;
    int FSeek(PFILE* file, long offset, int origin) override;
    long FTell(PFILE* file) override;
    std::size_t FRead(void* buffer, std::size_t elemSize, std::size_t count, PFILE* file) override;
    int FGetC(PFILE* file) override;
    int UnGetC(int c, PFILE* file) override;
    void* Reserved1(void* a, void* b, void* c) override;
    char* FGetS(char* buffer, int size, PFILE* file) override;
    int FEof(PFILE* file) override;
    PakFindHandle FindFirstFile(const std::string& pattern, PakFindFileData* data) override;
    bool FindNextFile(PakFindHandle handle, PakFindFileData* data) override;
    bool FindClose(PakFindHandle handle) override;

    // Problems met while mounting archives, one text each.
    const std::vector<std::string>& GetErrors() const { return mErrors; }

    // The lookup form of a name: separators unified to '\', runs of them folded, ".."
    // after a separator resolved, upper-cased, the working folder's prefix removed.
    static std::string NormalizePath(const std::string& name);

private:
    friend int FuzzPakReader(const std::uint8_t* data, std::size_t size);
    bool PackedStep(PakFindData* find, PakFindFileData* data);
    void AddError(const std::string& text);

    std::vector<std::unique_ptr<PakCollection>> mPakCollectionList;
    std::map<std::string, PakRecord> mPakRecordMap;
    std::vector<std::string> mErrors;
};

// The process-wide interface, made before main runs and never destroyed.
extern PakInterface* gPakInterface;

// The registered interface (null when none). A PakInterface registers itself when it is
// made while none is registered, and unregisters itself when it goes away.
PakInterfaceBase* GetPakInterface();
void SetPakInterface(PakInterfaceBase* pak);

// What every reading module calls: the registered interface, or the standard runtime
// library on the disk when none is registered.
PFILE* PakFOpen(const std::string& name, const std::string& mode);
int PakFClose(PFILE* file);
int PakFSeek(PFILE* file, long offset, int origin);
long PakFTell(PFILE* file);
std::size_t PakFRead(void* buffer, std::size_t elemSize, std::size_t count, PFILE* file);
int PakFGetC(PFILE* file);
int PakUnGetC(int c, PFILE* file);
char* PakFGetS(char* buffer, int size, PFILE* file);
int PakFEof(PFILE* file);

// Closes a PFILE through PakFClose when it goes out of scope.
struct PakFileCloser {
    void operator()(PFILE* file) const { PakFClose(file); }
};
using PakFilePtr = std::unique_ptr<PFILE, PakFileCloser>;

// Feeds arbitrary bytes to the archive reader as an archive file; for fuzzing.
// Returns the number of entries that could be read back whole.
int FuzzPakReader(const std::uint8_t* data, std::size_t size);

} // namespace Zesty
