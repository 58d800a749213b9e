/*
 * Exercises the demo recorder and player: streams, files, sync records, saving, playback keys and
 * whole recorded runs. The tests build demo bytes by hand with DemoFileBytes, MarkerBlock and the
 * stream helpers, or record them with a Recorder app and load them into a Player through Replay.
 * Judging by the bit reads here, each stream record starts with a 4-bit update delta, a 1-bit flag
 * and a 5-bit kind, then its payload. Tests that change the data folder set it back to empty
 * before returning, since it is shared by later tests.
 */
#include <filesystem>
#include <functional>

#include "AppTestSupport.h"
#include "engine/misc/PathUtils.h"
#include "engine/widget/EditWidget.h"
#include "platform/registry/registry.h"

namespace apptest {
namespace {

using K = platform::InputEvent::Kind;
using Zesty::Buffer;

// The bytes of a demo file, put together field by field.
class DemoFileBytes {
public:
    // Appends the low four bytes of v, least significant first, so 0x01020304 becomes the bytes 04
    // 03 02 01.
    DemoFileBytes& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(v >> (8 * i));
        return *this;
    }
    // Takes a 32-bit value but keeps only its low 16 bits, little-endian, so a length of 300 is
    // written as 2C 01.
    DemoFileBytes& U16(std::uint32_t v)
    {
        bytes += static_cast<char>(v);
        bytes += static_cast<char>(v >> 8);
        return *this;
    }
    // Writes the text with a 16-bit length prefix, the layout the version text in Head uses.
    DemoFileBytes& Text(const std::string& text)
    {
        U16(static_cast<std::uint32_t>(text.size()));
        bytes += text;
        return *this;
    }
    DemoFileBytes& Raw(const std::string& raw)
    {
        bytes += raw;
        return *this;
    }
    // Appends every byte the buffer holds, so a stream is copied as it was bit-packed.
    DemoFileBytes& Stream(const Buffer& buffer)
    {
        bytes.append(reinterpret_cast<const char*>(buffer.BytePointer()), static_cast<std::size_t>(buffer.ByteLength()));
        return *this;
    }
    std::string bytes;
};

// The count is given apart from the markers so that a block can claim more entries than it holds,
// as FewerMarkersThanCounted does.
std::string MarkerBlock(const std::vector<std::pair<std::string, std::int32_t>>& markers, int count)
{
    Buffer block;
    block.PutInt32(count);
    for (const auto& [name, update] : markers) {
        block.PutString(name);
        block.PutInt32(update);
    }
    return std::string(reinterpret_cast<const char*>(block.BytePointer()), static_cast<std::size_t>(block.ByteLength()));
}

// One key-down record at update 0: the smallest valid stream.
Buffer KeyStream()
{
    // Delta 0, flag clear, kind KEY_DOWN, then an 8-bit key code: 18 bits in all.
    Buffer stream;
    stream.PutBits(0, 4);
    stream.PutBits(0, 1);
    stream.PutBits(Zesty::DEMO_KEY_DOWN, 5);
    stream.PutBits(65, 8);
    return stream;
}

// Pads to update 30, then a key down there: a stream that covers 30 updates.
Buffer PaddedKeyStream()
{
    Buffer stream;
    // Each pad has the largest 4-bit delta, 15, and an IDLE kind; two pads reach update 30 and the
    // key down follows with delta 0.
    for (int i = 0; i < 2; ++i) {
        stream.PutBits(15, 4);
        stream.PutBits(0, 1);
        stream.PutBits(Zesty::DEMO_IDLE, 5);
    }
    stream.PutBits(0, 4);
    stream.PutBits(0, 1);
    stream.PutBits(Zesty::DEMO_KEY_DOWN, 5);
    stream.PutBits(65, 8);
    return stream;
}

// A key down and a close at update 0: playback ends there, whatever the length says.
Buffer ClosedKeyStream()
{
    // Starts from KeyStream so the close follows the key down at the same update.
    Buffer stream = KeyStream();
    stream.PutBits(0, 4);
    stream.PutBits(0, 1);
    stream.PutBits(Zesty::DEMO_CLOSE, 5);
    return stream;
}

// Fixture giving recording and playing apps that all use the fixture's temporary folder and the
// product version text "9.1".
class DemoTest : public AppTest {
protected:
    // An application that is recording, without a window.
    std::unique_ptr<TestApp> Recorder()
    {
        // PrepareDemoSave runs after the file name is set, since the save later goes to
        // mDemoFileName.
        auto app = MakeApp();
        app->mRecordingDemo = true;
        app->mProductVersion = "9.1";
        app->mDemoFileName = dir.file("run.dmo");
        app->PrepareDemoSave();
        return app;
    }

    // Writes the bytes first and only marks the app as playing; callers call LoadDemoFile
    // themselves so that load failures can be checked.
    std::unique_ptr<TestApp> Player(const std::string& bytes)
    {
        testsupport::write_file(dir.file("play.dmo"), bytes);
        auto app = MakeApp();
        app->mPlayingDemo = true;
        app->mProductVersion = "9.1";
        app->mDemoFileName = dir.file("play.dmo");
        return app;
    }

    // A player loaded from what the recorder saved.
    std::unique_ptr<TestApp> Replay(TestApp& recorder)
    {
        // Saving ends the recording, so the recorder is used only for its file after this.
        EXPECT_TRUE(recorder.SaveDemoFile());
        auto app = Player(testsupport::read_file(recorder.mDemoFileName));
        std::string error;
        EXPECT_TRUE(app->LoadDemoFile(error)) << error;
        return app;
    }

    // Runs a player's updates one at a time as the loop would, replaying records first.
    static void PlayUpdates(TestApp& app, int updates)
    {
        // Records due at the current update are replayed before the tick; when RunUpdateTick
        // returns false the records are replayed again before the next pass, and the final call
        // plays those due at the update the loop stopped on.
        for (int i = 0; i < updates && !app.mShutdown; ++i) {
            app.PlayDemoRecords();
            if (app.mShutdown)
                break;
            if (!app.RunUpdateTick())
                app.PlayDemoRecords();
        }
        app.PlayDemoRecords();
    }
};

// From update 0 to 50 the gap is too large for one 4-bit delta: three pads of 15 cover 45 updates,
// leaving a delta of 5 on the key-down record.
TEST_F(DemoTest, FiftyIdleUpdatesGiveThreePadsAndADeltaOfFive)
{
    auto app = Recorder();
    app->mUpdateCount = 50;
    ASSERT_TRUE(app->BeginDemoRecord(Zesty::DEMO_KEY_DOWN));
    Buffer& s = app->mDemoBuffer;
    for (int pad = 0; pad < 3; ++pad) {
        EXPECT_EQ(s.GetBits(4, false), 15u);
        EXPECT_EQ(s.GetBits(1, false), 0u);
        EXPECT_EQ(s.GetBits(5, false), static_cast<std::uint32_t>(Zesty::DEMO_IDLE));
    }
    EXPECT_EQ(s.GetBits(4, false), 5u);
    EXPECT_EQ(s.GetBits(1, false), 0u);
    EXPECT_EQ(s.GetBits(5, false), static_cast<std::uint32_t>(Zesty::DEMO_KEY_DOWN));
    EXPECT_EQ(app->mDemoNextRecordUpdate, 50);
    EXPECT_EQ(app->mDemoRecordCount, 3);
}

// One mouse move to record from the point 100,100; absolute says whether the record is expected to
// hold the whole point rather than an offset.
struct MoveCase {
    const char* name;
    int x, y;
    bool absolute;
};

class DemoMoveTest : public DemoTest, public ::testing::WithParamInterface<MoveCase> {};

// The flag bit after the delta is read as the relative-move marker: set for a move of 31 on either
// axis, clear for 32 or for far points.
TEST_P(DemoMoveTest, SmallMovesAreRelativeAndJumpsAbsoluteAndBothReplay)
{
    const MoveCase& c = GetParam();
    auto app = Recorder();
    app->mLastDemoMouseX = 100;
    app->mLastDemoMouseY = 100;
    app->RecordDemoMouse(c.x, c.y, 0, false);
    // Reads from a copy so the recorder's own buffer is left unread for the save in Replay.
    Buffer copy = app->mDemoBuffer;
    copy.GetBits(4, false);
    const bool mouseBit = copy.GetBits(1, false) != 0;
    EXPECT_EQ(mouseBit, !c.absolute);

    auto player = Replay(*app);
    // The player starts from the same last point as the recorder, so relative offsets resolve to
    // the same place.
    player->mLastDemoMouseX = 100;
    player->mLastDemoMouseY = 100;
    player->PlayDemoRecords();
    ASSERT_FALSE(player->manager->log.empty());
    EXPECT_EQ(player->manager->log.front(), "move " + std::to_string(c.x) + "," + std::to_string(c.y));
}

// The cases sit on both sides of the 31 and 32 boundary on each axis, and FarCorner uses the two
// ends of the clamp range.
INSTANTIATE_TEST_SUITE_P(Moves, DemoMoveTest,
                         ::testing::Values(MoveCase{"Right31", 131, 100, false}, MoveCase{"Right32", 132, 100, true},
                                           MoveCase{"Up31", 100, 69, false}, MoveCase{"Up32", 100, 68, true},
                                           MoveCase{"NegativeDragPoint", -40, -5, true},
                                           MoveCase{"FarCorner", 2047, -2048, true}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// The clamp range is -2048 to 2047, the span of a 12-bit signed value; values inside it pass
// through unchanged.
TEST_F(DemoTest, PointsOutsideWhatARecordHoldsAreClampedBeforeDispatch)
{
    EXPECT_EQ(Zesty::ZestyAppBase::ClampDemoCoordinate(-5000), -2048);
    EXPECT_EQ(Zesty::ZestyAppBase::ClampDemoCoordinate(9000), 2047);
    EXPECT_EQ(Zesty::ZestyAppBase::ClampDemoCoordinate(-7), -7);
}

// A move with button 1 and down set gives a move and a down; at update 3 a move without buttons
// follows, then a move with button 1 released gives a move and an up, all at negative points.
TEST_F(DemoTest, ANegativeDragIsRecordedAndReplayedWithItsButtons)
{
    auto app = Recorder();
    app->RecordDemoMouse(10, 10, 1, true);
    app->mUpdateCount = 3;
    app->RecordDemoMouse(-30, 12, 0, false);
    app->RecordDemoMouse(-61, -20, 1, false);
    auto player = Replay(*app);
    // Three updates are enough, since the last records sit at update 3 and the final
    // PlayDemoRecords in PlayUpdates plays them.
    PlayUpdates(*player, 3);
    const std::vector<std::string> expected = {"move 10,10", "down 10,10 1", "move -30,12", "move -61,-20",
                                               "up -61,-20 1"};
    EXPECT_EQ(player->manager->InputLog(), expected);
}

// One file to load: bytes builds its contents when the test runs, and error holds the exact text
// expected from LoadDemoFile.
struct LoadCase {
    const char* name;
    std::function<std::string()> bytes;
    std::string error; // empty: loads
};

class DemoLoadTest : public DemoTest, public ::testing::WithParamInterface<LoadCase> {};

// The error text is checked only for the failing cases; a successful load may leave it with any
// content.
TEST_P(DemoLoadTest, FilesLoadOrGiveTheirText)
{
    const LoadCase& c = GetParam();
    auto app = Player(c.bytes());
    std::string error;
    const bool loaded = app->LoadDemoFile(error);
    EXPECT_EQ(loaded, c.error.empty());
    if (!c.error.empty()) {
        EXPECT_EQ(error, c.error);
    }
}

// The fixed header: magic, version, run seed 1234 and the version text; version 2 expects a marker
// block size, the block itself, the length and then the stream.
DemoFileBytes Head(std::uint32_t version = 2, const std::string& text = "9.1")
{
    DemoFileBytes f;
    f.U32(Zesty::kDemoMagic).U32(version).U32(1234).Text(text);
    return f;
}

// Both OtherVersionText cases carry a length of 7 with no stream that covers it, and still fail on
// the version text, so that check comes before the length and stream are checked.
// MarkerBlockAsLongAsTheRest states a 12-byte block when only 8 bytes follow the size field.
INSTANTIATE_TEST_SUITE_P(
    Files, DemoLoadTest,
    ::testing::Values(
        LoadCase{"Version2", [] { return Head().U32(4).Raw(MarkerBlock({}, 0)).U32(0).Stream(KeyStream()).bytes; },
                 ""},
        LoadCase{"Version1WithoutMarkers", [] { return Head(1).U32(0).Stream(KeyStream()).bytes; }, ""},
        LoadCase{"LengthAtTheRecordedUpdates",
                 [] { return Head().U32(4).Raw(MarkerBlock({}, 0)).U32(30).Stream(PaddedKeyStream()).bytes; }, ""},
        LoadCase{"LengthPastTheRecordedUpdates",
                 [] { return Head().U32(4).Raw(MarkerBlock({}, 0)).U32(31).Stream(PaddedKeyStream()).bytes; },
                 "Invalid demo file."},
        LoadCase{"LengthPastAClose",
                 [] { return Head().U32(4).Raw(MarkerBlock({}, 0)).U32(500).Stream(ClosedKeyStream()).bytes; }, ""},
        LoadCase{"LengthWithTheTopBitSet",
                 [] { return Head(1).U32(0x80000000u).Stream(ClosedKeyStream()).bytes; }, "Invalid demo file."},
        LoadCase{"MarkersAndLengthMinusOne",
                 [] {
                     // A block holding one marker, whose size is written exactly, so only the
                     // length of all ones can make this load fail.
                     const std::string block = MarkerBlock({{"one", 5}}, 1);
                     return Head().U32(static_cast<std::uint32_t>(block.size())).Raw(block).U32(0xFFFFFFFFu)
                         .Stream(ClosedKeyStream()).bytes;
                 },
                 "Invalid demo file."},
        LoadCase{"BadMagic", [] { return DemoFileBytes().U32(0x12345678).U32(2).bytes; }, "Invalid demo file."},
        LoadCase{"OtherVersionText",
                 [] { return Head(2, "8.0").U32(4).Raw(MarkerBlock({}, 0)).U32(7).Stream(KeyStream()).bytes; },
                 "This demo file appears to be for '8.0'"},
        LoadCase{"LongVersionTextReadInFull",
                 [] { return Head(2, std::string(300, 'v')).U32(4).Raw(MarkerBlock({}, 0)).U32(7).bytes; },
                 "This demo file appears to be for '" + std::string(300, 'v') + "'"},
        LoadCase{"MarkerBlockAsLongAsTheRest",
                 [] { return Head().U32(12).Raw(MarkerBlock({}, 0)).U32(7).bytes; }, "Invalid demo file."},
        LoadCase{"FewerMarkersThanCounted",
                 [] {
                     // The count says 2 but only one marker follows, so reading the second
                     // overruns the block.
                     const std::string block = MarkerBlock({{"one", 5}}, 2);
                     return Head().U32(static_cast<std::uint32_t>(block.size())).Raw(block).U32(7).Stream(KeyStream()).bytes;
                 },
                 "Invalid demo file."},
        LoadCase{"FourBytesAfterTheMarkers", [] { return Head().U32(4).Raw(MarkerBlock({}, 0)).U32(7).bytes; },
                 "Invalid demo file."},
        LoadCase{"CutInTheHead", [] { return Head().bytes.substr(0, 9); }, "Invalid demo file."}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A missing file fails with a message that names the full path.
TEST_F(DemoTest, AMissingFileNamesItself)
{
    auto app = MakeApp();
    app->mDemoFileName = dir.file("none.dmo");
    std::string error;
    EXPECT_FALSE(app->LoadDemoFile(error));
    EXPECT_EQ(error, "Demo file not found: " + dir.file("none.dmo"));
}

// Two markers, with the length at 1000 updates; a close ends the stream so that the length is
// accepted.
TEST_F(DemoTest, LoadingTakesTheSeedLengthAndMarkers)
{
    const std::string block = MarkerBlock({{"start", 100}, {"boss", 600}}, 2);
    auto app = Player(Head().U32(static_cast<std::uint32_t>(block.size())).Raw(block).U32(1000).Stream(ClosedKeyStream()).bytes);
    std::string error;
    ASSERT_TRUE(app->LoadDemoFile(error)) << error;
    EXPECT_EQ(app->mRunSeed, 1234u);
    EXPECT_EQ(app->mDemoLength, 1000);
    ASSERT_EQ(app->mDemoMarkers.size(), 2u);
    EXPECT_EQ(app->mDemoMarkers[1].mName, "boss");
    // Markers ahead of the update, with the time from each to the end (10 ms frames).
    app->mUpdateCount = 200;
    // At update 200 only the marker at 600 is still ahead; its time to the end is (1000 - 600) ×
    // 10 ms = 4 s, shown as 00:00:04.
    const auto rows = app->DemoMarkersAhead();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "boss (00:00:04)");
    EXPECT_EQ(rows[0].second, 600);
}

TEST_F(DemoTest, ARecordRunningOverTheEndStopsThePlaybackWithAFailure)
{
    // The threadsafe style runs the death test in a freshly started process, so the child does not
    // inherit fixture state from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Buffer stream;
    stream.PutBits(0, 4);
    stream.PutBits(0, 1);
    stream.PutBits(Zesty::DEMO_SYNC, 5);
    stream.PutInt32(5000); // far more bytes than follow
    stream.PutBytes("abc", 3);
    const std::string bytes = Head().U32(4).Raw(MarkerBlock({}, 0)).U32(7).Stream(stream).bytes;
    // Exit code 3 marks a failed load and 0 a sync that returned; only exit code 1 with the
    // message box text passes.
    EXPECT_EXIT(
        {
            PrintMessageBoxes();
            auto app = Player(bytes);
            std::string error;
            if (!app->LoadDemoFile(error))
                std::_Exit(3);
            Buffer live;
            app->SyncBufferWithDemo(live);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "BOX\\[Invalid demo file.\\]");
}

// Each value the recorder reads from the registry, a file, a sync or a transfer goes into the
// stream, and the player takes the recorded answer in the same order.
TEST_F(DemoTest, SyncRecordsRegistryAndTransfersRoundTripWithoutTheRealRegistry)
{
    auto app = Recorder();
    app->mRegKey = "Quarnworks\\DemoTest";
    // A file-backed registry store, so neither app touches the system registry.
    app->mRegistry = std::make_unique<platform::RegistryStore>(dir.file("recorded-registry"));
    ASSERT_TRUE(app->WriteRegistryInt("Level", 7));
    int level = 0;
    ASSERT_TRUE(app->ReadRegistryInt("Level", level));
    EXPECT_FALSE(app->ReadRegistryInt("Missing", level));
    app->mUpdateCount = 2;
    EXPECT_EQ(app->SyncStringWithDemo("recorded"), "recorded");
    EXPECT_TRUE(app->SyncBoolWithDemo(true));
    app->WriteDemoHttpRecord(4, 0, "<ok/>");
    // Result 2 is recorded without its content; the player gets back an empty string for it.
    app->WriteDemoHttpRecord(5, 2, "dropped while in progress");
    Buffer file;
    EXPECT_FALSE(app->ReadFileWithDemo(dir.file("absent.txt"), file));

    // The player's registry says otherwise; the recorded answers win and nothing is
    // written to it.
    auto player = Replay(*app);
    // Same key as the recorder, but with its own store that holds no Level value.
    player->mRegKey = "Quarnworks\\DemoTest";
    player->mRegistry = std::make_unique<platform::RegistryStore>(dir.file("player-registry"));
    // Writing reports success while playing, yet the read below shows nothing reached the player's
    // store.
    EXPECT_TRUE(player->WriteRegistryInt("Level", 99));
    level = 0;
    EXPECT_TRUE(player->ReadRegistryInt("Level", level));
    EXPECT_EQ(level, 7);
    EXPECT_FALSE(player->ReadRegistryInt("Missing", level));
    platform::RegistryValue real;
    EXPECT_FALSE(player->mRegistry->read("SOFTWARE\\Quarnworks\\DemoTest", "Level", real));
    player->mUpdateCount = 2;
    EXPECT_EQ(player->SyncStringWithDemo("live"), "recorded");
    EXPECT_TRUE(player->SyncBoolWithDemo(false));
    std::uint8_t result = 9;
    std::string content;
    // Transfer 5's poll comes first: transfer 4's record stays for transfer 4.
    EXPECT_FALSE(player->ReadDemoHttpRecord(5, result, content));
    EXPECT_EQ(result, 9);
    ASSERT_TRUE(player->ReadDemoHttpRecord(4, result, content));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(content, "<ok/>");
    ASSERT_TRUE(player->ReadDemoHttpRecord(5, result, content));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(content, "");
    // The next record is not a transfer: the poll leaves it for its owner.
    EXPECT_FALSE(player->ReadDemoHttpRecord(6, result, content));
    // The file now exists, but the recorded answer, absent, is what the player gets.
    testsupport::write_file(dir.file("absent.txt"), "now present");
    EXPECT_FALSE(player->ReadFileWithDemo(dir.file("absent.txt"), file));
    // Erasing does nothing while playing.
    EXPECT_FALSE(player->EraseRegistryValue("Level"));
}

// Once the recorded close has been played, no records are left, and syncs return their live
// arguments and leave buffers untouched.
TEST_F(DemoTest, AfterTheRecordedCloseSyncOperationsKeepTheirLiveValues)
{
    auto app = Recorder();
    app->RecordDemoInput(Zesty::QueuedMessage{Zesty::ZestyAppBase::kMainWindow, {platform::msg::Close, 0, 0}});
    auto player = Replay(*app);
    PlayUpdates(*player, 1);
    EXPECT_TRUE(player->mShutdown);
    EXPECT_TRUE(player->mDemoCloseSeen);
    EXPECT_EQ(player->SyncStringWithDemo("live"), "live");
    Buffer b;
    b.PutString("x");
    player->SyncBufferWithDemo(b);
    b.RewindRead();
    // Reading the buffer from the start again shows its contents are still the "x" written before
    // the sync.
    EXPECT_EQ(b.GetString(), "x");
}

// With a focused edit widget that has a mask character, each character is recorded as the mask and
// each key down as one fixed code, so the typed text never reaches the file.
TEST_F(DemoTest, AMaskedEntryLeavesOnlyMaskCharactersInTheFile)
{
    auto app = Recorder();
    Zesty::EditWidget entry(1, nullptr);
    entry.mPasswordChar = '*';
    app->mWidgetManager->mFocusWidget = &entry;
    const std::string secret = "Pw9 x";
    for (char c : secret) {
        // The key-down code is the upper-case form of the character, and the character itself
        // follows as a separate Char message.
        const std::uint32_t key = static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(c)));
        app->RecordDemoInput({Zesty::ZestyAppBase::kMainWindow, {platform::msg::KeyDown, key, 0}});
        app->RecordDemoInput({Zesty::ZestyAppBase::kMainWindow, {platform::msg::Char, static_cast<std::uint32_t>(c), 0}});
    }
    // Backspace still edits.
    app->RecordDemoInput({Zesty::ZestyAppBase::kMainWindow, {platform::msg::KeyDown, 8, 0}});
    // Focus is cleared before saving so the widget, which lives on this stack frame, is not used
    // after the test ends.
    app->mWidgetManager->mFocusWidget = nullptr;
    ASSERT_TRUE(app->SaveDemoFile());

    const std::string file = testsupport::read_file(app->mDemoFileName);
    auto player = Player(file);
    std::string error;
    ASSERT_TRUE(player->LoadDemoFile(error)) << error;
    PlayUpdates(*player, 1);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        expected.push_back("keydown 7");
        expected.push_back("char 42");
    }
    expected.push_back("keydown 8");
    EXPECT_EQ(player->manager->InputLog(), expected);
}

// Saving at update 40 stores 40 as the length; a second save or a signal save after a first
// returns false, and the temporary file is gone once the save succeeds.
TEST_F(DemoTest, SavingWritesOnceUnderATemporaryNameAndEndsWithAClose)
{
    auto app = Recorder();
    app->mUpdateCount = 40;
    ASSERT_TRUE(app->SaveDemoFile());
    EXPECT_FALSE(app->SaveDemoFile());
    EXPECT_FALSE(app->SaveDemoFileFromSignal());
    EXPECT_FALSE(std::filesystem::exists(app->mDemoTempName));
    auto player = Player(testsupport::read_file(app->mDemoFileName));
    std::string error;
    ASSERT_TRUE(player->LoadDemoFile(error)) << error;
    EXPECT_EQ(player->mDemoLength, 40);
    // Sixty updates are asked for, but playback shuts down at the recorded close, update 40.
    PlayUpdates(*player, 60);
    EXPECT_TRUE(player->mShutdown);
    EXPECT_EQ(player->mUpdateCount, 40);
}

TEST_F(DemoTest, TheSignalSaveWritesALoadableFileWithPadsToTheCurrentUpdate)
{
    auto app = Recorder();
    app->RecordDemoInput({Zesty::ZestyAppBase::kMainWindow, {platform::msg::KeyDown, 'Q', 0}});
    // 1000 = 66 × 15 + 10, so 66 pads come before the close's delta of 10.
    app->mUpdateCount = 1000; // 66 pads, then the close
    ASSERT_TRUE(app->SaveDemoFileFromSignal());
    EXPECT_FALSE(app->SaveDemoFile());
    auto player = Player(testsupport::read_file(app->mDemoFileName));
    std::string error;
    ASSERT_TRUE(player->LoadDemoFile(error)) << error;
    // The key down was recorded at update 0, and playback stops at update 1000 where the close was
    // written.
    PlayUpdates(*player, 2000);
    EXPECT_EQ(player->manager->InputLog(), std::vector<std::string>{"keydown 81"});
    EXPECT_EQ(player->mUpdateCount, 1000);
    EXPECT_TRUE(player->mShutdown);
}

// Files 3 to 7 exist and five are kept: the new file takes the number one past the highest, 8, and
// file 3 still exists after PrepareDemoSave, being deleted only once the save has succeeded.
TEST_F(DemoTest, RecnumDeletesTheOldestOnlyAfterTheNewFileIsSaved)
{
    Zesty::SetDataFolder(dir.path() + "/");
    for (int n : {3, 4, 5, 6, 7})
        testsupport::write_file(dir.file("zestyapp" + std::to_string(n) + ".dmo"), "old");
    {
        auto app = Recorder();
        app->ParseCommandLineText("-recnum=5");
        EXPECT_EQ(app->mDemoFileName, dir.file("zestyapp8.dmo"));
        app->PrepareDemoSave();
        EXPECT_TRUE(std::filesystem::exists(dir.file("zestyapp3.dmo")));
        ASSERT_TRUE(app->SaveDemoFile());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("zestyapp3.dmo")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("zestyapp4.dmo")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("zestyapp8.dmo")));
    Zesty::SetDataFolder("");
}

// A folder takes the new file's path, so the save fails, the oldest file stays and one message box
// names the path.
TEST_F(DemoTest, AFailedSaveIsShownAndKeepsTheOldestFile)
{
    Zesty::SetDataFolder(dir.path() + "/");
    for (int n : {1, 2})
        testsupport::write_file(dir.file("zestyapp" + std::to_string(n) + ".dmo"), "old");
    auto app = Recorder();
    app->ParseCommandLineText("-recnum=2");
    // The new file's place is taken by a folder, so it cannot be written.
    std::filesystem::create_directory(app->mDemoFileName);
    app->PrepareDemoSave();
    EXPECT_FALSE(app->SaveDemoFile());
    EXPECT_TRUE(std::filesystem::exists(dir.file("zestyapp1.dmo")));
    EXPECT_FALSE(std::filesystem::exists(app->mDemoTempName));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Failed to save the demo file: " + app->mDemoFileName), std::string::npos);
    Zesty::SetDataFolder("");
}

// One playback character to press and the checks to run on the app afterwards.
struct KeyCase {
    const char* name;
    int character;
    std::function<void(TestApp&)> check;
};

class DemoKeyTest : public DemoTest, public ::testing::WithParamInterface<KeyCase> {};

// The state is fixed so that each key gives a known number: a length of 100000, update 500, a
// multiplier of 2, a clock of 7777 and a non-zero time accumulator.
TEST_P(DemoKeyTest, PlaybackKeys)
{
    auto app = MakeApp();
    app->mPlayingDemo = true;
    app->mDemoLength = 100000;
    app->mUpdateCount = 500;
    app->mUpdateMultiplier = 2.0;
    app->clock = 7777;
    app->mUpdateFTimeAcc = 50.0;
    EXPECT_TRUE(app->HandleDemoPlaybackChar(GetParam().character));
    GetParam().check(*app);
}

// Speed changes by a factor of 1.5 (2 × 1.5 = 3, 2 / 1.5 = 4/3), and '=' sets it back to 1. Jumps
// count back from the end at 100 updates a second, so '4', two minutes back, gives 100000 - 12000
// = 88000. 'N' steps to update 501. The sound key mutes both volumes, and toggling again sets both
// to 0.85.
INSTANTIATE_TEST_SUITE_P(
    Keys, DemoKeyTest,
    ::testing::Values(
        KeyCase{"Faster", '+', [](TestApp& a) { EXPECT_DOUBLE_EQ(a.mUpdateMultiplier, 3.0); }},
        KeyCase{"Slower", '-', [](TestApp& a) { EXPECT_DOUBLE_EQ(a.mUpdateMultiplier, 4.0 / 3.0); }},
        KeyCase{"NormalSpeed", '=', [](TestApp& a) { EXPECT_DOUBLE_EQ(a.mUpdateMultiplier, 1.0); }},
        KeyCase{"ToTheEnd", '0', [](TestApp& a) { EXPECT_EQ(a.mFastForwardToUpdateNum, 100000); }},
        KeyCase{"TwoMinutesBefore", '4', [](TestApp& a) { EXPECT_EQ(a.mFastForwardToUpdateNum, 88000); }},
        KeyCase{"NinetySeconds", '5', [](TestApp& a) { EXPECT_EQ(a.mFastForwardToUpdateNum, 91000); }},
        KeyCase{"OneMinute", '6', [](TestApp& a) { EXPECT_EQ(a.mFastForwardToUpdateNum, 94000); }},
        KeyCase{"HalfMinute", '7', [](TestApp& a) { EXPECT_EQ(a.mFastForwardToUpdateNum, 97000); }},
        KeyCase{"TenSeconds", '8', [](TestApp& a) { EXPECT_EQ(a.mFastForwardToUpdateNum, 99000); }},
        KeyCase{"FiveSeconds", '9', [](TestApp& a) { EXPECT_EQ(a.mFastForwardToUpdateNum, 99500); }},
        KeyCase{"EndOfDemo", 'm', [](TestApp& a) { EXPECT_TRUE(a.mFastForwardToEnd); }},
        KeyCase{"OneStep", 'N',
                [](TestApp& a) {
                    EXPECT_EQ(a.mFastForwardToUpdateNum, 501);
                    EXPECT_TRUE(a.mFastForwardStep);
                }},
        KeyCase{"Pause", 'p',
                [](TestApp& a) {
                    EXPECT_TRUE(a.mPaused);
                    EXPECT_EQ(a.mUpdateFTimeAcc, 0.0);
                    EXPECT_EQ(a.mLastTimeCheck, 7777u);
                }},
        KeyCase{"Sound", 's',
                [](TestApp& a) {
                    EXPECT_EQ(a.GetMusicVolume(), 0.0);
                    EXPECT_EQ(a.GetSfxVolume(), 0.0);
                    a.ToggleDemoSound();
                    EXPECT_DOUBLE_EQ(a.GetMusicVolume(), 0.85);
                    EXPECT_DOUBLE_EQ(a.GetSfxVolume(), 0.85);
                }}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Characters that are not playback keys return false, so they can be handled as ordinary input.
TEST_F(DemoTest, OtherCharactersAreNoPlaybackKeys)
{
    auto app = MakeApp();
    app->mPlayingDemo = true;
    EXPECT_FALSE(app->HandleDemoPlaybackChar('x'));
    EXPECT_FALSE(app->HandleDemoPlaybackChar('1'));
}

// Texts are hours, minutes and seconds, and one second more is taken off: "1:30" is 90 + 1 = 91 s,
// or 9100 updates back from 100000.
TEST_F(DemoTest, JumpTextsCountFromTheEnd)
{
    auto app = MakeApp();
    app->mDemoLength = 100000;
    EXPECT_EQ(app->DemoJumpTarget("1:30"), 100000 - 91 * 100);
    EXPECT_EQ(app->DemoJumpTarget("1:0:0"), 100000 - 3601 * 100);
    EXPECT_EQ(app->DemoJumpTarget("0"), 100000 - 100);
}

// A whole run through the window: input recorded at its updates replays at the same
// updates, and live input during the playback is ignored.
TEST_F(DemoTest, ARecordedRunReplaysItsInputAtTheSameUpdates)
{
    // Each update stamps its number and the count of input handled so far, then injects fixed
    // input at updates 3, 5 and 40, so the recording and the playback can be compared update by
    // update.
    auto script = [](TestApp& app, std::vector<std::string>& stamps) {
        app.onUpdate = [&app, &stamps] {
            stamps.push_back("u" + std::to_string(app.mUpdateCount) + ":" + std::to_string(app.manager->InputLog().size()));
            switch (app.mUpdateCount) {
            case 3:
                app.Inject(Key(K::KeyDown, 'A'));
                break;
            case 5:
                app.Inject(Mouse(K::MouseMove, 400, 300));
                app.Inject(Mouse(K::ButtonDown, 410, 290));
                break;
            case 40:
                app.Inject(Mouse(K::ButtonUp, 300, 310));
                break;
            default:
                break;
            }
        };
    };
    // The file name is copied out before the recording app is destroyed so the playback can find
    // it.
    std::vector<std::string> recordedLog, recordedStamps;
    std::string file;
    {
        auto app = MakeApp();
        app->ParseCommandLineText("-record");
        app->mCmdLineParsed = true;
        app->Init();
        app->mRunning = true;
        script(*app, recordedStamps);
        // Bounded by a count as well as the update number, so a loop that stops advancing cannot
        // hang the test.
        for (int i = 0; i < 200 && app->mUpdateCount < 60; ++i)
            app->UpdateOnce();
        // Input injected after the last update is drained before shutdown so it is part of the
        // recorded log too.
        app->Inject(Key(K::KeyDown, 'Z'));
        app->DrainInput();
        recordedLog = app->manager->InputLog();
        app->Shutdown();
        file = app->mDemoFileName;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    ASSERT_GE(recordedLog.size(), 6u);

    std::vector<std::string> playedStamps;
    auto app = MakeApp();
    app->ParseCommandLineText("-play");
    app->mCmdLineParsed = true;
    app->Init();
    app->mRunning = true;
    app->onUpdate = [&] {
        playedStamps.push_back("u" + std::to_string(app->mUpdateCount) + ":" +
                               std::to_string(app->manager->InputLog().size()));
        if (app->mUpdateCount == 10)
            app->Inject(Key(K::KeyDown, 'B')); // live input is not acted on
    };
    // Playback stops at the recorded close; the 'B' injected at update 10 must not appear in the
    // replayed log.
    for (int i = 0; i < 400 && !app->mShutdown; ++i)
        app->UpdateOnce();
    EXPECT_TRUE(app->mShutdown);
    EXPECT_EQ(app->manager->InputLog(), recordedLog);
    ASSERT_GE(playedStamps.size(), 60u);
    // Both stamp lists are cut to the shorter length, since the two runs can end at different
    // updates.
    playedStamps.resize(std::min(playedStamps.size(), recordedStamps.size()));
    recordedStamps.resize(playedStamps.size());
    EXPECT_EQ(playedStamps, recordedStamps);
}

// During playback the debug keys answer without being switched on (here F3, the frame
// rate overlay).
TEST_F(DemoTest, KeyDownsDuringPlaybackReachTheDebugKeysWhileTheyAreOff)
{
    {
        // Records twenty updates so the playback lasts past update 3, where the key is injected.
        auto app = MakeApp();
        app->ParseCommandLineText("-record");
        app->mCmdLineParsed = true;
        app->Init();
        app->mRunning = true;
        for (int i = 0; i < 100 && app->mUpdateCount < 20; ++i)
            app->UpdateOnce();
        app->Shutdown();
    }
    auto app = MakeApp();
    app->ParseCommandLineText("-play");
    app->mCmdLineParsed = true;
    app->Init();
    app->mRunning = true;
    ASSERT_TRUE(app->mPlayingDemo);
    ASSERT_FALSE(app->mDebugKeysEnabled);
    app->onUpdate = [&] {
        if (app->mUpdateCount == 3)
            app->Inject(Key(K::KeyDown, platform::vk::F1 + 2));
    };
    // Stops as soon as the frame rate overlay turns on, and fails if playback shuts down first.
    for (int i = 0; i < 100 && !app->mShowFPS && !app->mShutdown; ++i)
        app->UpdateOnce();
    EXPECT_TRUE(app->mShowFPS);
    EXPECT_FALSE(app->mShutdown);
}

} // namespace
} // namespace apptest
