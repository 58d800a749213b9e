/*
 * Checks that a game's weak link reaches the game only while it lives, and yields no game even
 * while the game's destructor runs. It checks that a loaded game's holder leads to that game and
 * that a link read back after it reaches it. It also checks that the freeze setting keeps its
 * seconds through saving and loading.
 */
#include "game/core/Game.h"

#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "support/GameDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using gametest::StubGame;
using quarn::lexorb::FreezeSetting;
using quarn::lexorb::Game;
using quarn::lexorb::GameLink;
using quarn::lexorb::linked_game;
namespace io = quarn::io;

// A part of a game that reads its game link while the game is destroyed.
struct LinkReader {
    GameLink link;
    Game** seen = nullptr;
    // Reads the link while this part is destroyed, which happens after the destructor body of the
    // game that owns it has run.
    ~LinkReader()
    {
        if (seen)
            *seen = linked_game(link);
    }
};

class GameWithPart : public StubGame {
public:
    // unlink runs in the destructor body, before the member part is destroyed, so the part's read
    // must find no game.
    ~GameWithPart() override { unlink(); }
    LinkReader part;
};

TEST(GameInterface, ALinkReachesItsGameAndYieldsNoGameOnceTheGameIsGone)
{
    GameLink link;
    {
        StubGame game;
        link = game.link();
        EXPECT_EQ(linked_game(link), &game);
        EXPECT_EQ(game.holder()->game(), &game);
    }
    EXPECT_TRUE(link.expired());
    EXPECT_EQ(linked_game(link), nullptr);
    EXPECT_EQ(linked_game(GameLink()), nullptr);
}

TEST(GameInterface, ALinkReadWhileTheGameIsDestroyedYieldsNoGame)
{
    // Starts non-null, so a null afterwards shows that the part's destructor wrote it.
    Game* seen = reinterpret_cast<Game*>(1);
    {
        GameWithPart game;
        game.part.link = game.link();
        game.part.seen = &seen;
    }
    EXPECT_EQ(seen, nullptr);
}

TEST(GameInterface, ALoadedGamesHolderPointsAtItAndLinksReadWithItReachIt)
{
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        StubGame saved;
        io::OStream out(&buffer);
        out.write_header();
        saved.save(out);
        // The link follows the game in the stream; reading back in the same order resolves it to
        // the game loaded just before.
        io::write_weak(out, saved.link());
        ASSERT_FALSE(out.failed());
    }
    StubGame loaded;
    const auto own_holder = loaded.holder();
    io::IStream in(&buffer);
    in.read_header();
    loaded.load(in);
    GameLink link;
    io::read_weak(in, link);
    ASSERT_FALSE(in.failed());
    EXPECT_EQ(loaded.holder()->game(), &loaded);
    EXPECT_EQ(linked_game(link), &loaded);
    // The holder it had before loading no longer leads to it.
    EXPECT_EQ(own_holder->game(), nullptr);
}

TEST(FreezeSettingTest, StartsAt10_5AndKeeps12ThroughSavingAndLoading)
{
    FreezeSetting setting;
    EXPECT_FLOAT_EQ(setting.seconds(), 10.5f);
    setting.set_seconds(12.0f);
    EXPECT_FLOAT_EQ(setting.seconds(), 12.0f);

    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    io::OStream out(&buffer);
    setting.save(out);
    // Record version 0, then the seconds as a 32-bit float.
    const std::string bytes = buffer.str();
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0'));
    float stored = 0.0f;
    std::memcpy(&stored, bytes.data() + 4, 4);
    EXPECT_FLOAT_EQ(stored, 12.0f);

    // Reading starts at the buffer's beginning, since a stringbuf keeps separate read and write
    // positions.
    io::IStream in(&buffer);
    FreezeSetting loaded;
    loaded.load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_FLOAT_EQ(loaded.seconds(), 12.0f);
}

} // namespace
