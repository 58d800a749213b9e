// The listeners that react to particular words: their sounds and the rain shower.
#include "EffectsFixture.h"

#include "core/ObjectStream.h"
#include "game/effects/CommonSoundsManager.h"
#include "game/effects/RainManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

namespace {

using namespace effects_test;
using lx::CommonSoundsManager;
using lx::RainManager;
using lx::split_list;

// text is split_list's input, and pieces is its expected output.
struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitList : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitList, CutsAtEachSemicolon)
{
    EXPECT_EQ(split_list(GetParam().text), GetParam().pieces);
}

// Blanks and control bytes straight after a semicolon are dropped, while those before one, or at
// the very start, are kept. A trailing semicolon, or one followed only by blanks, adds no piece. A
// leading semicolon or two in a row give an empty piece, and empty text gives none.
INSTANTIATE_TEST_SUITE_P(Cases, SplitList,
    ::testing::Values(SplitCase{"BlanksAfterGoBlanksBeforeStay", "sun; rain ;storm", {"sun", "rain ", "storm"}},
        SplitCase{"TrailingSemicolonAddsNothing", "a;b;", {"a", "b"}},
        SplitCase{"LeadingSemicolonGivesAnEmptyPiece", ";a", {"", "a"}},
        SplitCase{"EmptyTextGivesNothing", "", {}},
        SplitCase{"OneWord", "rain", {"rain"}},
        SplitCase{"TwoSemicolonsGiveAnEmptyPiece", "a;;b", {"a", "", "b"}},
        SplitCase{"ControlBytesAfterASemicolonGoToo", "a;\t\n b", {"a", "b"}},
        SplitCase{"OnlyBlanksAfterTheLastGiveNothing", "a;   ", {"a"}},
        SplitCase{"TheFirstPieceKeepsItsBlanks", " a;b", {" a", "b"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Wraps body in a root element and writes it as local_en.xml in dir, replacing any earlier file
// there, then returns its path.
std::string settings_file(const testsupport::TempDir& dir, const std::string& body)
{
    const std::string path = dir.file("local_en.xml");
    testsupport::write_file(path, "<?xml version=\"1.0\"?>\n<root>\n" + body + "</root>\n");
    return path;
}

class RainTest : public ::testing::Test {
protected:
    // skin, dir and game are declared before rain, so they are built when this initializer uses
    // them. split_list turns the list into rain, storm and "cloud " with its trailing blank.
    RainTest() : rain(&game, settings_file(dir, "  <rain words=\"rain;storm; cloud ;\"/>\n")) {}

    void submit(const std::string& letters)
    {
        // The word lives only for the call.
        FixedWord word(letters);
        rain.on_word_submitted(&word);
    }
    // Ticks of 0.5 s for the given time.
    void run(float seconds)
    {
        // The tick count is rounded, so 12.5 s is 25 ticks and 6 s is 12.
        for (int i = 0; i < static_cast<int>(seconds * 2.0f + 0.5f); ++i)
            rain.on_tick(0.5f);
    }

    EffectsSkin skin;
    testsupport::TempDir dir;
    RainGame game;
    RainManager rain;
};

TEST_F(RainTest, ReadsTheWordsOfTheLocalSettings)
{
    EXPECT_EQ(rain.words(), (std::set<std::string>{"rain", "storm", "cloud "}));
    EXPECT_EQ(rain.state(), RainManager::idle);
    // Before any shower the timer is 1.0, the same value a damaged timer is read as.
    EXPECT_FLOAT_EQ(rain.timer(), 1.0f);
    // A word listed with a trailing blank never matches.
    submit("cloud");
    EXPECT_EQ(rain.state(), RainManager::idle);
    submit("sun");
    EXPECT_EQ(rain.state(), RainManager::idle);
}

TEST_F(RainTest, AShowerSwellsStaysAndFadesWhileTheBottleDrainsAtHalfSpeed)
{
    EXPECT_FLOAT_EQ(game.bottle()->drain_multiplier(), 1.0f);
    // The drain slows as soon as the word is submitted, before the start tick adds the rain hint.
    submit("storm");
    EXPECT_EQ(rain.state(), RainManager::starting);
    EXPECT_FLOAT_EQ(game.bottle()->drain_multiplier(), 0.5f);
    EXPECT_TRUE(game.interface_hints()->hints().empty());

    rain.on_tick(0.5f); // the start tick
    EXPECT_EQ(rain.state(), RainManager::swelling);
    ASSERT_NE(rain.rain(), nullptr);
    ASSERT_EQ(game.interface_hints()->hints().size(), 1u);
    EXPECT_EQ(game.interface_hints()->hints().front(), rain.rain());
    auto shower = rain.rain();

    // Swelling raises the intensity by 0.02 per 0.5 s tick, so 25 ticks give 0.5.
    run(12.5f);
    EXPECT_EQ(rain.state(), RainManager::swelling);
    EXPECT_NEAR(shower->intensity, 0.5f, 1e-4f);
    run(12.5f);
    EXPECT_EQ(rain.state(), RainManager::full);
    // Entering full sets the timer to 10 s.
    EXPECT_NEAR(rain.timer(), 10.0f, 1e-4f);
    EXPECT_NEAR(shower->intensity, 0.98f, 1e-4f); // as the last swelling step left it
    // Up to 147 drops, less those that reached the bottom in this step.
    EXPECT_LE(shower->drop_count(), 147);
    EXPECT_GT(shower->drop_count(), 100);

    run(10.0f);
    EXPECT_EQ(rain.state(), RainManager::fading);
    EXPECT_NEAR(rain.timer(), 25.0f, 1e-4f);
    run(12.5f);
    EXPECT_NEAR(shower->intensity, 0.5f, 1e-4f);
    // The bottle still drains at half speed late in fading.
    EXPECT_FLOAT_EQ(game.bottle()->drain_multiplier(), 0.5f);
    run(12.0f);
    EXPECT_EQ(rain.state(), RainManager::fading);
    rain.on_tick(0.5f);
    // This tick completes 25 s of fading, and idle then sets the timer to 5 s.
    EXPECT_EQ(rain.state(), RainManager::idle);
    EXPECT_FLOAT_EQ(rain.timer(), 5.0f);
    // The shower is finished and the manager lets go of it, but it stays in the hint list until
    // the list updates.
    EXPECT_TRUE(shower->is_finished());
    EXPECT_EQ(rain.rain(), nullptr);
    EXPECT_FLOAT_EQ(game.bottle()->drain_multiplier(), 1.0f);
}

TEST_F(RainTest, ARainWordDuringAShowerIsIgnoredAndTheNextShowerStartsAfterIt)
{
    submit("rain");
    rain.on_tick(0.5f);
    run(5.0f);
    const float timer = rain.timer();
    // A rain word during swelling changes neither the state nor the timer.
    submit("storm");
    EXPECT_EQ(rain.state(), RainManager::swelling);
    EXPECT_FLOAT_EQ(rain.timer(), timer);
    // 120 ticks outlast the rest of the shower: 20 s of swelling, 10 s full and 25 s fading.
    run(60.0f);
    ASSERT_EQ(rain.state(), RainManager::idle);
    game.interface_hints()->update(0.1f); // drops the finished rain
    submit("rain");
    EXPECT_EQ(rain.state(), RainManager::starting);
    rain.on_tick(0.5f);
    // Only the new shower is listed, because the update above dropped the old one.
    EXPECT_EQ(game.interface_hints()->hints().size(), 1u);
}

std::string saved(float timer, std::int32_t state)
{
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    quarn::io::OStream out(&buffer);
    // The expected layout is a u32 of 0, then the float timer, then the state as an int32, all
    // written through the same OStream class that save uses.
    out.write_u32(0);
    out.write(timer);
    out.write(state);
    return buffer.str();
}

void load(RainManager& rain, const std::string& bytes)
{
    // A read-only buffer over the bytes.
    std::stringbuf buffer(bytes, std::ios_base::in | std::ios_base::binary);
    quarn::io::IStream in(&buffer);
    rain.load(in);
}

TEST_F(RainTest, SavesItsTimerAndStateAfterTheVersion)
{
    submit("rain");
    rain.on_tick(0.5f);
    run(3.0f);
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        quarn::io::OStream out(&buffer);
        rain.save(out);
    }
    // Swelling starts at 25 s, and 3 s of ticks leave 22.
    EXPECT_EQ(buffer.str(), saved(22.0f, RainManager::swelling));
}

TEST_F(RainTest, ALoadMidShowerRestartsTheRainFromNothingAndSlowsTheBottle)
{
    load(rain, saved(6.0f, RainManager::full));
    EXPECT_EQ(rain.state(), RainManager::full);
    EXPECT_FLOAT_EQ(rain.timer(), 6.0f);
    ASSERT_NE(rain.rain(), nullptr);
    // The shower restarts at intensity 0, whatever the saved state.
    EXPECT_FLOAT_EQ(rain.rain()->intensity, 0.0f);
    ASSERT_EQ(game.interface_hints()->hints().size(), 1u);
    EXPECT_FLOAT_EQ(game.bottle()->drain_multiplier(), 0.5f);
    // The shower goes on from the saved state and timer: 6 s full, then 25 s fading.
    run(6.0f);
    EXPECT_EQ(rain.state(), RainManager::fading);
    run(25.0f);
    EXPECT_EQ(rain.state(), RainManager::idle);
    EXPECT_FLOAT_EQ(game.bottle()->drain_multiplier(), 1.0f);
    // The restored rain, still first in the list, has finished.
    EXPECT_TRUE(game.interface_hints()->hints().front()->is_finished());
}

TEST_F(RainTest, ALoadBeforeTheStartTickLeavesOneRainOnly)
{
    // A saved starting state already makes a rain. The start tick then finishes that one and adds
    // a new one.
    load(rain, saved(1.0f, RainManager::starting));
    auto restored = rain.rain();
    ASSERT_NE(restored, nullptr);
    rain.on_tick(0.5f);
    EXPECT_TRUE(restored->is_finished());
    // The update drops the finished rain, leaving the one the start tick made.
    game.interface_hints()->update(0.1f);
    ASSERT_EQ(game.interface_hints()->hints().size(), 1u);
    EXPECT_EQ(game.interface_hints()->hints().front(), rain.rain());
}

struct DamagedCase {
    const char* name;
    float timer;
    std::int32_t state;
    // state_read and timer_read are the values load is expected to leave.
    int state_read;
    float timer_read;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RainDamagedLoad : public RainTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(RainDamagedLoad, ReadsAsIdleOrTheStartTimerAndIsLogged)
{
    const DamagedCase& c = GetParam();
    // Captures the log while the test runs.
    LogSink log;
    load(rain, saved(c.timer, c.state));
    EXPECT_EQ(rain.state(), c.state_read);
    EXPECT_FLOAT_EQ(rain.timer(), c.timer_read);
    // load writes the damage to the log.
    EXPECT_FALSE(log.text().empty());
    // 200 ticks are 100 s, longer than any whole shower, so every case ends idle.
    for (int i = 0; i < 200; ++i)
        ASSERT_NO_THROW(rain.on_tick(0.5f));
    EXPECT_EQ(rain.state(), RainManager::idle);
}

// State 5 and state -1 are read as idle with the timer kept. A NaN or infinite timer is read as
// 1.0 with the state kept.
INSTANTIATE_TEST_SUITE_P(Cases, RainDamagedLoad,
    ::testing::Values(DamagedCase{"StateFive", 3.0f, 5, RainManager::idle, 3.0f},
        DamagedCase{"NegativeState", 3.0f, -1, RainManager::idle, 3.0f},
        DamagedCase{"NotANumberTimer", std::numeric_limits<float>::quiet_NaN(), RainManager::full,
            RainManager::full, 1.0f},
        DamagedCase{"InfiniteTimer", std::numeric_limits<float>::infinity(), RainManager::fading,
            RainManager::fading, 1.0f}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST(RainWithoutSettings, NoFileNoRain)
{
    testsupport::TempDir dir;
    RainGame game;
    // With no settings file there are no rain words.
    RainManager rain(&game, dir.file("absent.xml"));
    EXPECT_TRUE(rain.words().empty());
    FixedWord word("rain");
    rain.on_word_submitted(&word);
    EXPECT_EQ(rain.state(), RainManager::idle);
}

class CommonSoundsTest : public ::testing::Test {
protected:
    CommonSoundsManager::Player probe()
    {
        // Records each path instead of playing it. The player refers to this fixture, so it must
        // not outlive it.
        return [this](const std::string& path) { played.push_back(path); };
    }
    void submit(CommonSoundsManager& sounds, const std::string& letters)
    {
        FixedWord word(letters);
        sounds.on_word_submitted(&word);
    }

    testsupport::TempDir dir;
    std::vector<std::string> played;
};

TEST_F(CommonSoundsTest, ACommonWordPlaysItsSoundFromTheFolder)
{
    const std::string file = settings_file(dir,
        "  <sound_common_words path=\"data/sounds/words\">\n"
        "    <word word=\"bell\" file=\"bell\"/>\n"
        "    <sound word=\"gong\" file=\"gong_old\"/>\n"
        "    <word word=\"gong\" file=\"gong\"/>\n"
        "    <word word=\"drum\"/>\n"
        "    <word file=\"horn\"/>\n"
        "  </sound_common_words>\n");
    CommonSoundsManager sounds(file, probe());
    // A slash is appended to the path.
    EXPECT_EQ(sounds.folder(), "data/sounds/words/");
    // Only word elements with both a word and a file count. The sound element, drum without a file
    // and horn without a word are all left out.
    EXPECT_EQ(sounds.sounds(), (std::map<std::string, std::string>{{"bell", "bell"}, {"gong", "gong"}}));
    submit(sounds, "bell");
    submit(sounds, "drum");
    submit(sounds, "gong");
    submit(sounds, "cat");
    // Each played path is the folder plus the file name as written, in order of submission. drum
    // and cat play nothing.
    EXPECT_EQ(played, (std::vector<std::string>{"data/sounds/words/bell", "data/sounds/words/gong"}));
}

TEST_F(CommonSoundsTest, NoFileOrNoSectionPlaysNothing)
{
    CommonSoundsManager absent(dir.file("absent.xml"), probe());
    EXPECT_TRUE(absent.sounds().empty());
    // No file gives an empty folder.
    EXPECT_EQ(absent.folder(), "");
    submit(absent, "bell");
    // A file without the sound_common_words section.
    CommonSoundsManager bare(settings_file(dir, "  <rain words=\"bell\"/>\n"), probe());
    submit(bare, "bell");
    EXPECT_TRUE(played.empty());
}

TEST_F(CommonSoundsTest, ACommonWordThatIsARainWordPlaysAndStartsTheRain)
{
    const std::string file = settings_file(dir,
        "  <rain words=\"storm;rain\"/>\n"
        "  <sound_common_words path=\"data/sounds/words\">\n"
        "    <word word=\"storm\" file=\"drum\"/>\n"
        "  </sound_common_words>\n");
    RainGame game;
    lx::EventsManager& events = *game.events();
    CommonSoundsManager sounds(file, probe());
    RainManager rain(&game, file);
    // Both listeners sit on the game's event manager, so one submitted word reaches each of them.
    events.add_listener(&sounds);
    events.add_listener(&rain);
    FixedWord word("storm");
    events.on_word_submitted(&word);
    EXPECT_EQ(played, (std::vector<std::string>{"data/sounds/words/drum"}));
    EXPECT_EQ(rain.state(), RainManager::starting);
    EXPECT_TRUE(sounds.is_enabled());
    EXPECT_TRUE(rain.is_enabled());
    // rain and sounds are destroyed before game, so they are taken off its event manager first.
    events.remove_listener(&sounds);
    events.remove_listener(&rain);
}

} // namespace
