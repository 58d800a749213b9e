// Demo recording and playback: the file, the record stream, the sync operations, the
// playback keys and the saving of a running recording (also from a fatal signal).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include "engine/ZestyAppBase.h"
#include "engine/DemoPlaybackDialogs.h"
#include "engine/misc/MersenneTwister.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/StringUtils.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/WidgetManager.h"
#include "platform/registry/registry.h"
#include "platform/system/files.h"
#include "platform/system/version.h"

namespace Zesty {

namespace {

// Bits a record needs at the least (a header and the smallest payload); fewer left at the
// end of the stream are the padding of its last byte.
constexpr std::int32_t kMinRecordBits = 8;

// Assembles four bytes starting at at, lowest byte first (bytes 01 02 03 04 give 0x04030201); the
// caller must first make sure that at + 3 lies inside data.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

// The longest demo a record stream allows: the updates its headers cover (the sum of
// their deltas, read the way the playback reads the records), since a recording's
// stream reaches its last update. Unbounded when the stream holds a close (the recording
// may have run on, unreplayed, after it) or when a record runs past the end (the
// playback refuses that stream when it gets there).
std::int64_t LongestDemoLength(Buffer stream)
{
    // Returned when no bound can be taken from the stream, so any length stored in the file passes
    // the comparison against it.
    constexpr std::int64_t kUnbounded = INT64_MAX;
    std::int64_t updates = 0;
    // Counts the unread bits in 64 bits, so the subtraction and the comparisons below cannot wrap.
    auto left = [&] { return static_cast<std::int64_t>(stream.DataBits()) - stream.ReadPos(); };
    // Refuses negative counts and counts past the end without moving the read position, so a bad
    // size ends the scan instead of seeking out of range.
    auto skip = [&](std::int64_t bits) {
        if (bits < 0 || left() < bits)
            return false;
        stream.SeekRead(static_cast<std::int32_t>(stream.ReadPos() + bits));
        return true;
    };
    // Reads only when count bits remain, and never sign-extends.
    auto bits = [&](std::int32_t count, std::uint32_t& value) {
        if (left() < count)
            return false;
        value = stream.GetBits(count, false);
        return true;
    };
    // A block is a 32-bit byte count followed by that many bytes. The count goes through int32, so
    // a count with its top bit set turns negative and skip refuses it.
    auto bytes = [&] {
        std::uint32_t count = 0;
        return bits(32, count) && skip(static_cast<std::int64_t>(static_cast<std::int32_t>(count)) * 8);
    };
    // Fewer than kMinRecordBits left means padding, which matches DemoStreamDone in the playback.
    while (left() >= kMinRecordBits) {
        std::uint32_t delta = 0, mouse = 0, type = 0, flag = 0;
        // Header layout, as BeginDemoRecord and WriteDemoRecordHeader write it: a 4-bit update
        // delta, a 1-bit mouse flag, then a 1-bit type for mouse records or a 5-bit type for all
        // others.
        if (!bits(4, delta) || !bits(1, mouse) || !bits(mouse ? 1 : 5, type))
            return kUnbounded;
        updates += delta;
        if (!mouse && type == DEMO_CLOSE)
            return kUnbounded;
        bool whole = true;
        if (mouse) {
            // Mouse type 0 is a relative move (two 6-bit deltas, 12 bits). Type 1 is a click (a
            // down bit and a 3-bit code, 4 bits).
            whole = skip(type == 0 ? 12 : 4);
        } else {
            switch (type) {
            // Absolute x and y, 12 bits each.
            case DEMO_MOUSE_POSITION: whole = skip(24); break;
            case DEMO_ACTIVATION_CHANGE: whole = skip(1); break;
            case DEMO_SIZE:
            case DEMO_KEY_DOWN:
            case DEMO_KEY_UP:
            case DEMO_MOUSE_WHEEL: whole = skip(8); break;
            // A wide flag, then a 16-bit or 8-bit character, as PlayDemoRecords reads it.
            case DEMO_KEY_CHAR: whole = bits(1, flag) && skip(flag ? 16 : 8); break;
            case DEMO_VIDEO_DATA: whole = skip(16); break;
            // An ok flag. Only when it is set do a 32-bit type and a byte block follow.
            case DEMO_REGISTRY_READ: whole = bits(1, flag) && (!flag || (skip(32) && bytes())); break;
            case DEMO_REGISTRY_WRITE: whole = skip(1); break;
            case DEMO_FILE_READ: whole = bits(1, flag) && (!flag || bytes()); break;
            // A 32-bit transfer id and an 8-bit result (40 bits), then a 16-bit length and that
            // many bytes, the way ReadDemoString reads the content.
            case DEMO_HTTP_TRANSFER: whole = skip(40) && bits(16, flag) && skip(static_cast<std::int64_t>(flag) * 8); break;
            case DEMO_SYNC: whole = bytes(); break;
            default: break; // pads and unknown types carry nothing
            }
        }
        if (!whole)
            return kUnbounded;
    }
    // The sum of every delta, idle pads included. For example, headers with deltas 15, 15 and 3
    // give 33 updates.
    return updates;
}

// Writes lowest byte first, the order ReadU32 expects.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Bits appended to a fixed block that goes to a file descriptor whenever it fills: the
// tail of a saved stream, written without allocating.
class FdBitSink {
public:
    // Writes to fd but never closes it; the caller keeps ownership of the descriptor.
    explicit FdBitSink(int fd) : mFd(fd) {}

    // Starts the block with a partial byte whose low bits are already used, so bits put after it
    // continue that byte without a gap.
    void SetPending(std::uint8_t byte, int bits)
    {
        mBlock[0] = byte;
        mBits = bits;
    }
    // Bits go in least significant first. Bit i of value lands at position mBits, and a byte is
    // cleared when its first bit is written, so old block contents cannot show through. Once all
    // 2048 bits of the block are used it is written out whole and filling starts again at bit 0.
    void Put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int byte = mBits / 8;
            if (mBits % 8 == 0)
                mBlock[byte] = 0;
            if ((value >> i) & 1u)
                mBlock[byte] = static_cast<std::uint8_t>(mBlock[byte] | (1u << (mBits % 8)));
            ++mBits;
            if (mBits == static_cast<int>(sizeof mBlock) * 8) {
                // A failed write sticks in mOk, and every later write is skipped.
                mOk = mOk && platform::write_all(mFd, mBlock, sizeof mBlock);
                mBits = 0;
            }
        }
    }
    // Flushes the partly filled block, rounded up to whole bytes (13 bits give 2 bytes), and
    // reports whether every write succeeded. It can be called again safely because mBits is then
    // 0.
    bool Finish()
    {
        if (mBits > 0)
            mOk = mOk && platform::write_all(mFd, mBlock, static_cast<std::size_t>((mBits + 7) / 8));
        mBits = 0;
        return mOk;
    }

private:
    int mFd;
    std::uint8_t mBlock[256] = {};
    // Bits used in mBlock, from 0 up to 2047 between calls.
    int mBits = 0;
    bool mOk = true;
};

// Keys that type a visible character; while a masked entry has the focus they are
// recorded as one neutral key.
bool IsTypingKey(int key)
{
    // The key codes are checked against exactly the single values and ranges listed. Anything
    // outside them is recorded unchanged even while a masked entry has the focus.
    return key == 0x20 || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
           (key >= 0x60 && key <= 0x6F) || (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) ||
           key == 0xE2;
}

// Stored in place of a typing key. The playback dispatches it as a key down or up like any other
// code.
constexpr int kNeutralKey = 0x07; // no key has this code

} // namespace

// Looks for files named prefix<N>.dmo with a positive N in folder, or in the current directory
// when folder is empty, and returns the largest N, or 0 if there are none. When at least keep of
// them exist, the smallest-numbered one is reported and can be deleted. For example, run3.dmo and
// run7.dmo with keep 2 report run3.dmo and return 7.
int FindDemoNumbers(const std::string& folder, const std::string& prefix, int keep, bool deleteOldest,
                    std::string* oldest)
{
    std::error_code ec;
    std::vector<int> numbers;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    // A directory error ends the scan quietly, and the numbers found so far are kept.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least one character must lie between the prefix and ".dmo".
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".dmo") != 0)
            continue;
        std::int32_t n = 0;
        // Names whose middle part does not parse, or parses to 0 or less, are ignored.
        if (ParseInt(name.substr(prefix.size(), name.size() - prefix.size() - 4), n) && n > 0)
            numbers.push_back(n);
    }
    if (numbers.empty())
        return 0;
    std::sort(numbers.begin(), numbers.end());
    // A keep of 0 or less makes the smallest file the oldest as soon as any file is found.
    if (static_cast<int>(numbers.size()) >= keep) {
        const std::filesystem::path smallest = dir / (prefix + std::to_string(numbers.front()) + ".dmo");
        if (oldest)
            *oldest = smallest.string();
        if (deleteOldest)
            std::filesystem::remove(smallest, ec);
    }
    return numbers.back();
}

// Recording.

void ZestyAppBase::WriteDemoRecordHeader()
{
    // The 4-bit delta field holds at most 15 updates, so a longer gap first writes idle records,
    // 15 updates each. For example, a gap of 40 gives two idle records and then a header with
    // delta 10. The caller writes the mouse bit and type right after this.
    std::int32_t diff = mUpdateCount - mDemoNextRecordUpdate;
    while (diff > 15) {
        mDemoBuffer.PutBits(15, 4);
        mDemoBuffer.PutBits(0, 1);
        mDemoBuffer.PutBits(DEMO_IDLE, 5);
        mDemoNextRecordUpdate += 15;
        ++mDemoRecordCount;
        diff -= 15;
    }
    // A negative gap, meaning the update count went backwards, is written as 0.
    mDemoBuffer.PutBits(diff < 0 ? 0 : diff, 4);
    mDemoNextRecordUpdate = mUpdateCount;
    ++mDemoRecordCount;
}

// Returns false when nothing is being recorded or the run is shutting down; callers write their
// payload only after a true result. On success, the header, a 0 mouse bit and the 5-bit type are
// already in the stream.
bool ZestyAppBase::BeginDemoRecord(std::uint32_t type)
{
    if (!mRecordingDemo || mShutdown)
        return false;
    WriteDemoRecordHeader();
    mDemoBuffer.PutBits(0, 1);
    mDemoBuffer.PutBits(static_cast<std::int32_t>(type), 5);
    return true;
}

void ZestyAppBase::WriteDemoModeRecord(int refreshRate)
{
    // The rate is kept even when no record is written.
    mDemoRefreshRate = refreshRate;
    if (!BeginDemoRecord(DEMO_VIDEO_DATA))
        return;
    mDemoBuffer.PutByte(mIsWindowed ? 1 : 0);
    // Only the low 8 bits of the rate are stored, so 300 would be read back as 44.
    mDemoBuffer.PutByte(static_cast<std::uint8_t>(refreshRate));
}

// Keeps a coordinate within the 12-bit signed range.
int ZestyAppBase::ClampDemoCoordinate(int value) { return std::clamp(value, -2048, 2047); }

void ZestyAppBase::RecordDemoMouse(int x, int y, int clickCode, bool down)
{
    if (!mRecordingDemo || mShutdown)
        return;
    const int dx = x - mLastDemoMouseX;
    const int dy = y - mLastDemoMouseY;
    // Moves of 32 or more on either axis do not fit the 6-bit signed deltas (-31 to 31), so the
    // absolute position is written instead. Playback reads x and y back sign-extended.
    if (dx >= 32 || dx <= -32 || dy >= 32 || dy <= -32) {
        BeginDemoRecord(DEMO_MOUSE_POSITION);
        mDemoBuffer.PutBits(x, 12);
        mDemoBuffer.PutBits(y, 12);
    } else if (dx != 0 || dy != 0) {
        WriteDemoRecordHeader();
        mDemoBuffer.PutBits(1, 1);
        mDemoBuffer.PutBits(0, 1);
        mDemoBuffer.PutBits(dx, 6);
        mDemoBuffer.PutBits(dy, 6);
    }
    // Playback adds the relative deltas to these same fields, so both sides must track the last
    // position identically.
    mLastDemoMouseX = x;
    mLastDemoMouseY = y;
    // A click is a mouse record of type 1: the down bit and a 3-bit code, read back sign-extended.
    // The header gives delta 0 when a move record was already written in this update.
    if (clickCode != 0) {
        WriteDemoRecordHeader();
        mDemoBuffer.PutBits(1, 1);
        mDemoBuffer.PutBits(1, 1);
        mDemoBuffer.PutBits(down ? 1 : 0, 1);
        mDemoBuffer.PutBits(clickCode, 3);
    }
}

// Returns the focused widget only when it is an EditWidget with a nonzero password character;
// otherwise nullptr.
EditWidget* ZestyAppBase::MaskedFocus() const
{
    if (!mWidgetManager)
        return nullptr;
    EditWidget* edit = dynamic_cast<EditWidget*>(mWidgetManager->mFocusWidget);
    return edit && edit->mPasswordChar != 0 ? edit : nullptr;
}

void ZestyAppBase::RecordDemoInput(const QueuedMessage& queued)
{
    namespace msg = platform::msg;
    if (!mRecordingDemo || mShutdown)
        return;
    const platform::WindowMessage& message = queued.mMessage;
    // Only activation records depend on the message coming from the main window.
    const bool isMain = queued.mWindow == kMainWindow;
    switch (message.message) {
    case msg::Size:
        if (BeginDemoRecord(DEMO_SIZE))
            mDemoBuffer.PutByte(message.wparam == platform::size_minimized ? 1 : 0);
        return;
    case msg::Close:
        BeginDemoRecord(DEMO_CLOSE);
        // Marks that the stream holds a close, so WriteDemoFileNow appends no second one.
        mDemoCloseSeen = true;
        return;
    case msg::ActivateApp:
        if (isMain && BeginDemoRecord(DEMO_ACTIVATION_CHANGE))
            mDemoBuffer.PutBits(message.wparam != 0 ? 1 : 0, 1);
        return;
    case msg::KeyDown:
    case msg::SysKeyDown:
    case msg::KeyUp:
    case msg::SysKeyUp: {
        const bool down = message.message == msg::KeyDown || message.message == msg::SysKeyDown;
        // Only the low byte of wparam is recorded, matching the 8-bit key field.
        int key = static_cast<int>(message.wparam & 0xFF);
        if (IsTypingKey(key) && MaskedFocus())
            key = kNeutralKey;
        if (BeginDemoRecord(down ? DEMO_KEY_DOWN : DEMO_KEY_UP))
            mDemoBuffer.PutBits(key, 8);
        return;
    }
    case msg::Char: {
        int character = static_cast<int>(message.wparam & 0xFF);
        // Control characters below 32 are kept so that editing replays. Printable characters typed
        // into a masked entry are stored as its password character.
        if (character >= 32)
            if (const EditWidget* edit = MaskedFocus())
                character = static_cast<unsigned char>(edit->mPasswordChar);
        if (BeginDemoRecord(DEMO_KEY_CHAR)) {
            // The wide flag is always 0 here, so recorded characters are 8 bits.
            mDemoBuffer.PutBits(0, 1);
            mDemoBuffer.PutBits(character, 8);
        }
        return;
    }
    case msg::MouseWheel:
        if (BeginDemoRecord(DEMO_MOUSE_WHEEL))
            mDemoBuffer.PutBits(platform::wheel_delta_of(message.wparam) / platform::wheel_delta, 8);
        return;
    default:
        break;
    }
    // Mouse messages are recorded where they are dispatched, in game-area coordinates.
}

// The file.

std::vector<std::uint8_t> ZestyAppBase::MakeDemoFileHead() const
{
    // Head layout: magic, format version and run seed (4 bytes each, lowest byte first), a 16-bit
    // length and the product version text, then a 4-byte length and the marker block.
    // WriteDemoFileNow follows it with the update count and the stream.
    std::vector<std::uint8_t> head;
    PutU32(head, kDemoMagic);
    PutU32(head, kDemoVersion);
    PutU32(head, mRunSeed);
    // Cut to 0xFFFF characters so its length fits the 16-bit field.
    const std::string version = mProductVersion.substr(0, 0xFFFF);
    head.push_back(static_cast<std::uint8_t>(version.size()));
    head.push_back(static_cast<std::uint8_t>(version.size() >> 8));
    head.insert(head.end(), version.begin(), version.end());
    Buffer markers;
    markers.PutInt32(0); // a recording adds no markers
    PutU32(head, static_cast<std::uint32_t>(markers.ByteLength()));
    head.insert(head.end(), markers.BytePointer(), markers.BytePointer() + markers.ByteLength());
    return head;
}

void ZestyAppBase::PrepareDemoSave()
{
    if (!mRecordingDemo)
        return;
    // Built here, ahead of time, so the save path only writes bytes that already exist.
    mDemoFileHead = MakeDemoFileHead();
    // A name of this process's own, as every save's, made new as it is written.
    mDemoTempName = platform::save_temporary_name(mDemoFileName, 0);
    // The data folder may not exist yet; a signal handler could not make it.
    const std::filesystem::path folder = std::filesystem::path(mDemoFileName).parent_path();
    if (!folder.empty())
        MakeDirectories(folder.string());
    // Both save paths do nothing until this is set.
    mDemoSaveReady = true;
}

bool ZestyAppBase::WriteDemoFileNow() noexcept
{
    // Everything used here was made beforehand: this also runs in a signal handler.
    const char* temp = mDemoTempName.c_str();
    // O_EXCL makes the open fail when anything already has that name, and O_NOFOLLOW makes it fail
    // when the name is a symbolic link, so no existing file is written through.
    const int fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Whole bytes go out straight from the buffer. A partly used last byte goes through the bit
    // sink, so the close bits can follow it.
    const std::int32_t bits = mDemoBuffer.DataBits();
    const std::uint8_t* bytes = mDemoBuffer.BytePointer();
    const std::int32_t whole = bits / 8;
    std::uint8_t length[4];
    // The length field is the update count at the moment of the save, lowest byte first, as
    // LoadDemoFile reads it.
    const std::uint32_t updates = static_cast<std::uint32_t>(mUpdateCount);
    for (int i = 0; i < 4; ++i)
        length[i] = static_cast<std::uint8_t>(updates >> (8 * i));
    bool ok = platform::write_all(fd, mDemoFileHead.data(), mDemoFileHead.size()) &&
              platform::write_all(fd, length, 4) &&
              (whole == 0 || platform::write_all(fd, bytes, static_cast<std::size_t>(whole)));
    if (ok) {
        // A stream that does not end with a close gets one at the last update (after the
        // pads that reach it), so its playback ends where the recording did.
        FdBitSink tail(fd);
        // For example, 1003 bits give 125 whole bytes and 3 pending bits taken from bytes[125].
        if (bits % 8 != 0)
            tail.SetPending(bytes[whole], bits % 8);
        if (!mDemoCloseSeen) {
            std::int32_t diff = mUpdateCount - mDemoNextRecordUpdate;
            // The same idle splitting as in WriteDemoRecordHeader, but it works on a local copy
            // and leaves the recorder's counters unchanged.
            for (; diff > 15; diff -= 15) {
                tail.Put(15, 4);
                tail.Put(0, 1);
                tail.Put(DEMO_IDLE, 5);
            }
            tail.Put(static_cast<std::uint32_t>(diff < 0 ? 0 : diff), 4);
            tail.Put(0, 1);
            tail.Put(DEMO_CLOSE, 5);
        }
        // This also flushes the pending partial byte when no close was appended.
        ok = tail.Finish();
    }
    // fsync and close are called even after a failure, so the descriptor is always closed. The
    // data reaches the disk before the rename makes the file visible under its real name.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // On any failure the temporary file is removed and the old demo under the real name is left
    // untouched.
    if (!ok || ::rename(temp, mDemoFileName.c_str()) != 0) {
        ::unlink(temp);
        return false;
    }
    if (!mDemoDeleteAfterSave.empty())
        ::unlink(mDemoDeleteAfterSave.c_str());
    return true;
}

bool ZestyAppBase::SaveDemoFile()
{
    // Nothing is saved for a run that ended before its recording began.
    if (!mRecordingDemo || !mDemoSaveReady || mDemoSaved.exchange(true))
        return false;
    if (WriteDemoFileNow())
        return true;
    // The popup appears only on this path; the signal path just returns false.
    ShowErrorPopup("Failed to save the demo file: " + mDemoFileName);
    return false;
}

bool ZestyAppBase::SaveDemoFileFromSignal() noexcept
{
    // Same gate as SaveDemoFile, with no popup, so it only calls code that WriteDemoFileNow
    // already limits to prepared data.
    if (!mRecordingDemo || !mDemoSaveReady || mDemoSaved.exchange(true))
        return false;
    return WriteDemoFileNow();
}

bool ZestyAppBase::LoadDemoFile(std::string& error)
{
    const std::string invalid = "Invalid demo file.";
    // The whole file is read into memory before any field is checked.
    std::FILE* file = std::fopen(mDemoFileName.c_str(), "rb");
    if (!file) {
        error = "Demo file not found: " + mDemoFileName;
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        data.insert(data.end(), block, block + n);
    std::fclose(file);

    std::size_t pos = 0;
    auto remaining = [&] { return data.size() - pos; };
    if (remaining() < 4 || ReadU32(data, 0) != kDemoMagic) {
        error = invalid;
        return false;
    }
    pos = 4;
    // Ten bytes: the version and seed (4 each) and the 2-byte text length.
    if (remaining() < 10) {
        error = invalid;
        return false;
    }
    const std::uint32_t version = ReadU32(data, pos);
    mRunSeed = ReadU32(data, pos + 4);
    // The seed takes effect at once, even when a later check rejects the file.
    SeedGlobalRandom(mRunSeed);
    const std::size_t textLength = static_cast<std::size_t>(data[pos + 8]) | static_cast<std::size_t>(data[pos + 9]) << 8;
    pos += 10;
    if (remaining() < textLength) {
        error = invalid;
        return false;
    }
    const std::string text(data.begin() + static_cast<std::ptrdiff_t>(pos),
                           data.begin() + static_cast<std::ptrdiff_t>(pos + textLength));
    pos += textLength;
    // The stored version text must equal the running product version exactly.
    if (text != mProductVersion) {
        error = "This demo file appears to be for '" + text + "'";
        return false;
    }

    mDemoMarkers.clear();
    // Only format versions above 1 carry a marker block.
    if (version > 1) {
        if (remaining() < 4) {
            error = invalid;
            return false;
        }
        const std::uint32_t blockLength = ReadU32(data, pos);
        pos += 4;
        // The block must leave at least one byte after it. A later check demands five.
        if (blockLength >= remaining()) {
            error = invalid;
            return false;
        }
        Buffer markers;
        markers.SetBytes(data.data() + pos, static_cast<std::int32_t>(blockLength));
        pos += blockLength;
        const std::int32_t count = markers.GetInt32();
        auto left = [&] { return static_cast<std::int64_t>(markers.DataBits()) - markers.ReadPos(); };
        // Each marker is a 16-bit name length, the name bytes and a 32-bit update number. The loop
        // stops early when the block runs out of data.
        for (std::int32_t i = 0; i < count && left() >= 16; ++i) {
            const std::int32_t nameLength = static_cast<std::int32_t>(markers.GetBits(16, false));
            if (left() < static_cast<std::int64_t>(nameLength) * 8 + 32)
                break;
            DemoMarker marker;
            marker.mName.resize(static_cast<std::size_t>(nameLength));
            if (nameLength > 0)
                markers.GetBytes(marker.mName.data(), nameLength);
            marker.mUpdate = markers.GetInt32();
            mDemoMarkers.push_back(marker);
        }
        // A negative count, or fewer complete markers than the count claims, rejects the file.
        if (count < 0 || static_cast<std::int32_t>(mDemoMarkers.size()) < count) {
            error = invalid;
            return false;
        }
    }

    // Four bytes for the length plus at least one stream byte.
    if (remaining() < 5) {
        error = invalid;
        return false;
    }
    const std::uint32_t length = ReadU32(data, pos);
    pos += 4;
    // The stream must fit in a Buffer, which is also why the cast of remaining() to int32 below
    // holds.
    if (remaining() > static_cast<std::size_t>(Buffer::MaxBytes)) {
        error = invalid;
        return false;
    }
    mDemoBuffer.Reset();
    mDemoBuffer.SetBytes(data.data() + pos, static_cast<std::int32_t>(remaining()));
    // The length is the update count at the end of the recording: below 0, or past what
    // the stream records, it is no recording's.
    if (length > static_cast<std::uint32_t>(INT32_MAX) || length > LongestDemoLength(mDemoBuffer)) {
        mDemoBuffer.Reset();
        error = invalid;
        return false;
    }
    mDemoLength = static_cast<std::int32_t>(length);
    mDemoBuffer.RewindRead();
    // Playback starts with no header read, the next record due at update 0, and a record count of
    // -1, so the first header read brings the count to 0.
    mDemoNeedHeader = true;
    mDemoNextRecordUpdate = 0;
    mDemoRecordCount = -1;
    mDemoCloseSeen = false;
    return true;
}

// Loads the demo, or stops playback, shows the error and terminates with code 1.
void ZestyAppBase::LoadDemoFileOrFail()
{
    std::string error;
    if (LoadDemoFile(error))
        return;
    mPlayingDemo = false;
    ShowErrorPopup(error);
    Terminate(1);
}

// Playback.

bool ZestyAppBase::DemoStreamDone() const
{
    // Fewer than kMinRecordBits unread bits are the padding of the last byte, not a record.
    return mDemoBuffer.DataBits() - mDemoBuffer.ReadPos() < kMinRecordBits;
}

bool ZestyAppBase::DemoHasBits(std::int64_t bits)
{
    // A negative count also fails, so a corrupt size cannot seek backwards.
    if (bits >= 0 && mDemoBuffer.DataBits() - mDemoBuffer.ReadPos() >= bits)
        return true;
    // The file ends inside a record: nothing after it can be trusted.
    mPlayingDemo = false;
    ShowErrorPopup("Invalid demo file.");
    Terminate(1);
    // After this, mPlayingDemo is false and DemoBits returns 0, so callers stop on the false
    // result or on mPlayingDemo.
    return false;
}

bool ZestyAppBase::ReadDemoRecordHeader()
{
    // A header read earlier whose record has not been handled yet stays pending. The function only
    // reports whether that record is now due.
    if (!mDemoNeedHeader)
        return mDemoNextRecordUpdate == mUpdateCount;
    // Remembers where this record starts in the stream.
    mDemoRecordBitPos = mDemoBuffer.ReadPos();
    // Six bits cover the delta, the mouse bit and at least one type bit. The rest of a 5-bit type
    // is checked next.
    if (!DemoHasBits(6))
        return false;
    mDemoNextRecordUpdate += static_cast<std::int32_t>(mDemoBuffer.GetBits(4, false));
    mDemoIsMouseRecord = mDemoBuffer.GetBits(1, false) != 0;
    if (!DemoHasBits(mDemoIsMouseRecord ? 1 : 5))
        return false;
    mDemoRecordType = mDemoBuffer.GetBits(mDemoIsMouseRecord ? 1 : 5, false);
    mDemoNeedHeader = false;
    ++mDemoRecordCount;
    // A record that is not yet due stays pending (mDemoNeedHeader is false) and is handled at its
    // own update.
    return mDemoNextRecordUpdate == mUpdateCount;
}

bool ZestyAppBase::TakeDemoSyncHeader()
{
    // A playback past its close (or its end) keeps the live values.
    if (!mPlayingDemo || mDemoCloseSeen || (mDemoNeedHeader && DemoStreamDone()))
        return false;
    // The next header is consumed whether or not it is due or has the expected type, and its
    // payload is then read as the caller's. The result is false if that read stopped the playback.
    ReadDemoRecordHeader();
    mDemoNeedHeader = true;
    return mPlayingDemo;
}

std::uint32_t ZestyAppBase::DemoBits(std::int32_t count, bool signExtend)
{
    // Returns 0 when the bits are missing, in which case DemoHasBits has already ended the
    // playback.
    return DemoHasBits(count) ? mDemoBuffer.GetBits(count, signExtend) : 0;
}

bool ZestyAppBase::ReadDemoBytes(std::vector<std::uint8_t>& out)
{
    const std::int32_t count = static_cast<std::int32_t>(DemoBits(32, false));
    // The mPlayingDemo check also catches a count read that failed inside DemoBits.
    if (!mPlayingDemo || !DemoHasBits(static_cast<std::int64_t>(count) * 8))
        return false;
    out.resize(static_cast<std::size_t>(count));
    if (count > 0)
        mDemoBuffer.GetBytes(out.data(), count);
    return true;
}

std::string ZestyAppBase::ReadDemoString()
{
    // The 16-bit length matches the string field of an HTTP record.
    const std::int32_t length = static_cast<std::int32_t>(DemoBits(16, false));
    if (!mPlayingDemo || !DemoHasBits(static_cast<std::int64_t>(length) * 8))
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    if (length > 0)
        mDemoBuffer.GetBytes(text.data(), length);
    return text;
}

void ZestyAppBase::PlayDemoRecords()
{
    // A playback dialog holds the run where it is.
    if (DemoDialogOpen())
        return;
    // Handles every record due at the current update. It stops at the first record that is not due
    // (its header stays pending), at the end of the stream, or when the playback stops or shuts
    // down.
    while (mPlayingDemo && !mShutdown && mDemoNextRecordUpdate == mUpdateCount &&
           (!mDemoNeedHeader || !DemoStreamDone())) {
        if (!ReadDemoRecordHeader())
            break;
        // Set before the payload is read, so the next pass reads a fresh header.
        mDemoNeedHeader = true;
        if (mDemoIsMouseRecord) {
            if (mDemoRecordType == 0) {
                // Relative deltas are read sign-extended from 6 bits and added to the last
                // position, as RecordDemoMouse computed them.
                const int dx = static_cast<std::int32_t>(DemoBits(6, true));
                const int dy = static_cast<std::int32_t>(DemoBits(6, true));
                mLastDemoMouseX += dx;
                mLastDemoMouseY += dy;
                mWidgetManager->DispatchMouseMoveOrDrag(mLastDemoMouseX, mLastDemoMouseY);
            } else {
                const bool down = DemoBits(1, false) != 0;
                // The 3-bit click code is sign-extended, so codes from -4 to 3 replay as they were
                // recorded.
                const int code = static_cast<std::int32_t>(DemoBits(3, true));
                if (down)
                    mWidgetManager->DispatchMouseDown(mLastDemoMouseX, mLastDemoMouseY, code);
                else
                    mWidgetManager->DispatchMouseUp(mLastDemoMouseX, mLastDemoMouseY, code);
            }
            continue;
        }
        switch (mDemoRecordType) {
        case DEMO_MOUSE_POSITION: {
            const int x = static_cast<std::int32_t>(DemoBits(12, true));
            const int y = static_cast<std::int32_t>(DemoBits(12, true));
            mLastDemoMouseX = x;
            mLastDemoMouseY = y;
            mWidgetManager->DispatchMouseMoveOrDrag(x, y);
            break;
        }
        case DEMO_ACTIVATION_CHANGE:
            mActive = DemoBits(1, false) != 0;
            ApplyActivation();
            break;
        case DEMO_SIZE: {
            const bool minimised = DemoBits(8, false) != 0;
            // Mute or unmute only when the minimised state actually changes. ActivationChanged is
            // called either way.
            if (!mShutdown && minimised != mMinimized) {
                mMinimized = minimised;
                if (minimised) {
                    Mute(true);
                } else {
                    Unmute(true);
                    mWidgetManager->MarkAllDirty();
                }
            }
            ActivationChanged();
            break;
        }
        case DEMO_KEY_DOWN:
            mWidgetManager->DispatchKeyDown(static_cast<int>(DemoBits(8, false)));
            break;
        case DEMO_KEY_UP:
            mWidgetManager->DispatchKeyUp(static_cast<int>(DemoBits(8, false)));
            break;
        case DEMO_KEY_CHAR: {
            const bool wide = DemoBits(1, false) != 0;
            mWidgetManager->DispatchChar(static_cast<int>(DemoBits(wide ? 16 : 8, false)));
            break;
        }
        // The loop then ends through mShutdown. TakeDemoSyncHeader and ReadDemoHttpRecord take
        // nothing more once mDemoCloseSeen is set.
        case DEMO_CLOSE:
            mDemoCloseSeen = true;
            mManualShutdown = true;
            Shutdown();
            break;
        // Enter, exit and loading-complete records carry no payload, matching the default case in
        // LongestDemoLength.
        case DEMO_MOUSE_ENTER:
            mMouseIn = true;
            ApplyCursor();
            break;
        case DEMO_MOUSE_EXIT:
            mWidgetManager->DispatchMouseExit(mLastDemoMouseX, mLastDemoMouseY);
            mMouseIn = false;
            ApplyCursor();
            break;
        case DEMO_LOADING_COMPLETE:
            mDemoLoadingCompleted = true;
            break;
        case DEMO_MOUSE_WHEEL:
            mWidgetManager->DispatchWheel(static_cast<std::int32_t>(DemoBits(8, true)));
            break;
        case DEMO_VIDEO_DATA: {
            const bool windowed = DemoBits(8, false) != 0;
            const int rate = static_cast<int>(DemoBits(8, false));
            mIsWindowed = windowed;
            mDemoRefreshRate = rate;
            break;
        }
        // Sync records and unknown types go to the skipper, so their payloads do not get read as
        // headers.
        default:
            SkipDemoSyncPayload();
            break;
        }
    }
}

// The field sizes here must match the writers and LongestDemoLength, or the read position drifts
// out of step.
void ZestyAppBase::SkipDemoSyncPayload()
{
    // A sync record belongs to the operation that wrote it; one met here is passed over
    // whole, so the stream keeps its place.
    std::vector<std::uint8_t> bytes;
    switch (mDemoRecordType) {
    case DEMO_REGISTRY_READ:
        if (DemoBits(1, false)) {
            DemoBits(32, false);
            ReadDemoBytes(bytes);
        }
        break;
    case DEMO_REGISTRY_WRITE:
        DemoBits(1, false);
        break;
    case DEMO_FILE_READ:
        if (DemoBits(1, false))
            ReadDemoBytes(bytes);
        break;
    case DEMO_HTTP_TRANSFER:
        // The transfer id, then the result byte, then the content string.
        DemoBits(32, false);
        DemoBits(8, false);
        ReadDemoString();
        break;
    case DEMO_SYNC:
        ReadDemoBytes(bytes);
        break;
    default:
        break; // pads and unknown types carry nothing
    }
}

// Sync operations.

void ZestyAppBase::SyncBufferWithDemo(Buffer& buffer)
{
    if (mPlayingDemo) {
        if (!TakeDemoSyncHeader())
            return;
        std::vector<std::uint8_t> bytes;
        if (!ReadDemoBytes(bytes))
            return;
        buffer.Reset();
        buffer.SetBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return;
    }
    // When recording, the buffer is stored as a 32-bit byte count followed by its bytes. When
    // neither playing nor recording, BeginDemoRecord refuses and nothing changes.
    if (BeginDemoRecord(DEMO_SYNC)) {
        mDemoBuffer.PutInt32(buffer.ByteLength());
        mDemoBuffer.PutBytes(buffer.BytePointer(), buffer.ByteLength());
    }
}

bool ZestyAppBase::SyncBoolWithDemo(bool value)
{
    // Returns the recorded value during playback and the caller's own value otherwise.
    if (!mPlayingDemo && !mRecordingDemo)
        return value;
    Buffer buffer;
    buffer.PutBool(value);
    SyncBufferWithDemo(buffer);
    buffer.RewindRead();
    // The value is read back from the buffer, so during playback it is the recorded one.
    return buffer.GetBool();
}

std::string ZestyAppBase::SyncStringWithDemo(const std::string& value)
{
    // Works like SyncBoolWithDemo: the string goes through a Buffer so that playback can replace
    // it.
    if (!mPlayingDemo && !mRecordingDemo)
        return value;
    Buffer buffer;
    buffer.PutString(value);
    SyncBufferWithDemo(buffer);
    buffer.RewindRead();
    return buffer.GetString();
}

// With bypass set, the file is read live and nothing is recorded or replayed. Otherwise, playback
// returns the recorded contents, and recording reads the file and then stores the found flag and,
// only when found, the bytes.
bool ZestyAppBase::ReadFileWithDemo(const std::string& path, Buffer& out, bool bypass)
{
    if (mPlayingDemo && !bypass) {
        if (!TakeDemoSyncHeader())
            return false;
        const bool found = DemoBits(1, false) != 0;
        std::vector<std::uint8_t> bytes;
        // A file recorded as missing returns false and leaves out untouched.
        if (!found || !ReadDemoBytes(bytes))
            return false;
        out.Reset();
        out.SetBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return true;
    }
    const bool found = ReadWholeFile(path, out);
    if (!bypass && BeginDemoRecord(DEMO_FILE_READ)) {
        mDemoBuffer.PutBits(found ? 1 : 0, 1);
        if (found) {
            mDemoBuffer.PutInt32(out.ByteLength());
            mDemoBuffer.PutBytes(out.BytePointer(), out.ByteLength());
        }
    }
    return found;
}

// type and data are set only when the recorded read succeeded and its bytes are complete.
bool ZestyAppBase::PlayDemoRegistryRead(std::uint32_t& type, std::vector<std::uint8_t>& data)
{
    if (!TakeDemoSyncHeader())
        return false;
    if (DemoBits(1, false) == 0)
        return false;
    type = DemoBits(32, false);
    std::vector<std::uint8_t> bytes;
    if (!ReadDemoBytes(bytes))
        return false;
    data = std::move(bytes);
    return true;
}

// Stores an ok flag, then, only on success, the type, a 32-bit size and the bytes, which is the
// block layout ReadDemoBytes expects.
void ZestyAppBase::RecordDemoRegistryRead(bool ok, std::uint32_t type, const std::vector<std::uint8_t>& data)
{
    if (!BeginDemoRecord(DEMO_REGISTRY_READ))
        return;
    mDemoBuffer.PutBits(ok ? 1 : 0, 1);
    if (ok) {
        mDemoBuffer.PutInt32(static_cast<std::int32_t>(type));
        mDemoBuffer.PutInt32(static_cast<std::int32_t>(data.size()));
        mDemoBuffer.PutBytes(data.data(), static_cast<std::int32_t>(data.size()));
    }
}

bool ZestyAppBase::PlayDemoRegistryWrite()
{
    // When no record can be taken, for example after the close, the write is reported as
    // successful.
    if (!TakeDemoSyncHeader())
        return true;
    return DemoBits(1, false) != 0;
}

void ZestyAppBase::RecordDemoRegistryWrite(bool ok)
{
    if (BeginDemoRecord(DEMO_REGISTRY_WRITE))
        mDemoBuffer.PutBits(ok ? 1 : 0, 1);
}

// Stores the transfer id, the result byte and the content. For result 2 an empty string is stored
// in place of the content.
void ZestyAppBase::WriteDemoHttpRecord(std::int32_t transferId, std::uint8_t result, const std::string& content)
{
    if (!BeginDemoRecord(DEMO_HTTP_TRANSFER))
        return;
    mDemoBuffer.PutInt32(transferId);
    mDemoBuffer.PutByte(result);
    mDemoBuffer.PutString(result == 2 ? std::string() : content);
}

bool ZestyAppBase::ReadDemoHttpRecord(std::int32_t transferId, std::uint8_t& result, std::string& content)
{
    // Past the close or the end of the stream nothing is taken, so the transfer gets no replayed
    // result.
    if (!mPlayingDemo || mDemoCloseSeen || (mDemoNeedHeader && DemoStreamDone()))
        return false;
    // A header of another kind read here stays pending, because mDemoNeedHeader is not set, and
    // PlayDemoRecords handles it at its update.
    if (!ReadDemoRecordHeader() || mDemoIsMouseRecord || mDemoRecordType != DEMO_HTTP_TRANSFER)
        return false;
    const std::int32_t body = mDemoBuffer.ReadPos();
    // If the id check itself ran out of bits, playback has stopped and no seek is made.
    if (static_cast<std::int32_t>(DemoBits(32, false)) != transferId) {
        // Another transfer's record stays in the stream for that transfer's poll.
        if (mPlayingDemo)
            mDemoBuffer.SeekRead(body);
        return false;
    }
    // Only a record that is due now, is an HTTP record and has a matching id is consumed.
    mDemoNeedHeader = true;
    result = static_cast<std::uint8_t>(DemoBits(8, false));
    content = ReadDemoString();
    return mPlayingDemo;
}

// Playback keys.

bool ZestyAppBase::HandleDemoPlaybackChar(int character)
{
    // Milliseconds per update, 10 when unset.
    const int frame = mFrameTime > 0 ? mFrameTime : 10;
    auto before = [&](int ms) {
        // The target update lies ms before the end. For example, a length of 100000 with a 10 ms
        // frame and the '7' key (30000 ms) gives 97000. Targets below INT32_MIN are clamped.
        const std::int64_t target = std::int64_t{mDemoLength} - ms / frame;
        mFastForwardToUpdateNum = static_cast<std::int32_t>(std::max<std::int64_t>(target, INT32_MIN));
    };
    switch (character) {
    // '+' and '-' scale the speed by 1.5 and by 2/3, and '=' resets it to 1.
    case '+': mUpdateMultiplier *= 1.5; break;
    case '-': mUpdateMultiplier *= 2.0 / 3.0; break;
    case '=': mUpdateMultiplier = 1.0; break;
    case '0': mFastForwardToUpdateNum = mDemoLength; break;
    case '4': before(120000); break;
    case '5': before(90000); break;
    case '6': before(60000); break;
    case '7': before(30000); break;
    case '8': before(10000); break;
    case '9': before(5000); break;
    case 'J': case 'j': ShowJumpToTimeDialog(); break;
    case 'L': case 'l': ShowMarkerListDialog(); break;
    case 'M': case 'm': mFastForwardToEnd = true; break;
    case 'N': case 'n':
        // Runs exactly one more update.
        mFastForwardToUpdateNum = mUpdateCount + 1;
        mFastForwardStep = true;
        break;
    case 'P': case 'p':
        mPaused = !mPaused;
        // The time accumulators are reset so that paused time is not caught up afterwards.
        mUpdateFTimeAcc = 0.0;
        mLastTimeCheck = Now();
        break;
    case 'S': case 's': ToggleDemoSound(); break;
    // Returns false for any other character, so the caller can handle it.
    default: return false;
    }
    return true;
}

void ZestyAppBase::ToggleDemoSound()
{
    // Each volume toggles on its own. A nonzero volume is remembered and muted; a zero volume is
    // restored from the remembered value. If only one was zero beforehand, one ends up muted and
    // the other restored.
    if (GetMusicVolume() != 0.0) {
        mDemoMusicVolume = GetMusicVolume();
        SetMusicVolume(0.0);
    } else {
        SetMusicVolume(mDemoMusicVolume);
    }
    if (GetSfxVolume() != 0.0) {
        mDemoSfxVolume = GetSfxVolume();
        SetSfxVolume(0.0);
    } else {
        SetSfxVolume(mDemoSfxVolume);
    }
}

std::int32_t ZestyAppBase::DemoJumpTarget(const std::string& text) const
{
    // Typed text: the sum saturates long before it could overflow, far beyond any demo.
    constexpr std::int64_t kMostSeconds = std::int64_t{1} << 40;
    // Colon-separated parts are read as base-60 digits, so "1:30" is 90 seconds and "1:00:00" is
    // 3600. A part that does not parse counts as 0.
    std::int64_t seconds = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        std::int32_t part = 0;
        ParseInt(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start), part);
        // Clamped at every step, so a long run of parts cannot overflow.
        seconds = std::clamp<std::int64_t>(seconds * 60 + part, -kMostSeconds, kMostSeconds);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    const int frame = mFrameTime > 0 ? mFrameTime : 10;
    // The time counts back from the end, plus one second. For example, "1:30" with a 10 ms frame
    // gives mDemoLength - 9100.
    const std::int64_t target = mDemoLength - (seconds + 1) * 1000 / frame;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(target, INT32_MIN, INT32_MAX));
}

std::vector<std::pair<std::string, std::int32_t>> ZestyAppBase::DemoMarkersAhead() const
{
    std::vector<std::pair<std::string, std::int32_t>> rows;
    const int frame = mFrameTime > 0 ? mFrameTime : 10;
    for (const DemoMarker& marker : mDemoMarkers) {
        // Only markers after the current update are listed.
        if (marker.mUpdate <= mUpdateCount)
            continue;
        // The time left from the marker to the end. For example, a length of 100000, a marker at
        // 64000 and a 10 ms frame give 360 seconds, shown as 00:06:00.
        const std::int64_t seconds = (std::int64_t{mDemoLength} - marker.mUpdate) * frame / 1000;
        rows.emplace_back(FormatString("%s (%02d:%02d:%02d)", marker.mName.c_str(), static_cast<int>(seconds / 3600),
                                       static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)),
                          marker.mUpdate);
    }
    return rows;
}

} // namespace Zesty

namespace Zesty {

void ZestyAppBase::ShowJumpToTimeDialog()
{
    // Only one dialog at a time, and only during playback.
    if (mPlayingDemo && !DemoDialogOpen())
        mDemoDialog = std::make_unique<DemoPlaybackDialog>(*this, DemoPlaybackDialog::Kind::JumpToTime);
}

void ZestyAppBase::ShowMarkerListDialog()
{
    if (mPlayingDemo && !DemoDialogOpen())
        mDemoDialog = std::make_unique<DemoPlaybackDialog>(*this, DemoPlaybackDialog::Kind::MarkerList);
}

// A dialog object that is already closed does not count as open.
bool ZestyAppBase::DemoDialogOpen() const { return mDemoDialog && mDemoDialog->IsOpen(); }

void ZestyAppBase::DemoDialogClosed()
{
    // A closed dialog is moved to mDemoDialogClosed rather than destroyed here.
    if (mDemoDialog && !mDemoDialog->IsOpen())
        mDemoDialogClosed = std::move(mDemoDialog);
    // The time spent in the dialog is not owed to the playback.
    if (!mShutdown) {
        mUpdateFTimeAcc = 0.0;
        mLastTimeCheck = Now();
    }
}

// The setting is the viewer's, not the run's: it bypasses the demo, whose stream holds
// only the recorded run's reads and writes.
std::string ZestyAppBase::ReadDemoJumpTime()
{
    std::string text;
    // Empty when there is no registry key or registry. A failed read also gives an empty string.
    if (mRegKey.empty() || !mRegistry)
        return text;
    std::string leaf;
    const std::string path = RegistryKeyPath(DemoPlaybackDialog::kJumpSetting, leaf);
    if (!mRegistry->read_string(path, leaf, text))
        text.clear();
    // The text is cut to kMaxJumpText characters.
    if (text.size() > static_cast<std::size_t>(DemoPlaybackDialog::kMaxJumpText))
        text.resize(static_cast<std::size_t>(DemoPlaybackDialog::kMaxJumpText));
    return text;
}

bool ZestyAppBase::WriteDemoJumpTime(const std::string& text)
{
    // Returns false when there is no registry. The stored text is also cut to kMaxJumpText
    // characters.
    if (mRegKey.empty() || !mRegistry)
        return false;
    std::string leaf;
    const std::string path = RegistryKeyPath(DemoPlaybackDialog::kJumpSetting, leaf);
    return mRegistry->write_string(path, leaf, text.substr(0, static_cast<std::size_t>(DemoPlaybackDialog::kMaxJumpText)));
}

} // namespace Zesty
