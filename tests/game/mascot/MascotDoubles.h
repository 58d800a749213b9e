/*
 * Test doubles for the mascot suites. MascotSkin first measures two lines of the phrase font, then
 * builds a PictureSkin whose phrase box is two pixels taller, so a third line pushes a phrase into
 * the large layout. FakeLevelTime and FakeProfile answer from public fields that tests set
 * directly. ProfileScope installs the profile as the active one and clears the source when it
 * ends. next_chance reseeds the runtime generator so the next roll drawn from it passes a
 * predicate.
 */
#pragma once
// What the mascot's suites share: a skin of small flat pictures whose phrase box holds
// two lines of its font, a level clock of the test's choosing, an active profile, a bonus
// of any kind, and a way to make the next chance come out as the test needs.
#include "core/ObjectStream.h"
#include "engine/graphics/MemoryImage.h"
#include "game/board/Bonus.h"
#include "game/core/ActiveProfile.h"
#include "game/core/LevelTime.h"
#include "platform/system/crt_random.h"
#include "support/PictureSkin.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/TextSpot.h"

#include <functional>
#include <memory>
#include <string>

namespace mascottest {

namespace lx = quarn::lexorb;
using controls_test::Pixel;
using controls_test::solid;
using testsupport::SkinPicture;

// Each picture has its own colour, so a draw test can tell which picture covers a pixel.
constexpr Pixel body_colour = 0xFF00A000;
constexpr Pixel balloon_colour = 0xFFFFF0C0;
constexpr Pixel large_balloon_colour = 0xFFFFE0A0;
constexpr Pixel eye_colour = 0xFFFFFFFF;
constexpr Pixel mouth_colour = 0xFFC00000;
constexpr Pixel cell_colour = 0xFF808080;
constexpr Pixel icon_colour = 0xFF0000F0;

// The same id names the font to load and the phrase nodes of the layout.
inline const char* const phrase_font = "root/chameleon/phrase";

// The height of two lines of the phrase font, measured with a skin of its own.
inline int two_lines_height()
{
    // A throwaway skin holding only the font, with no layout or texts, kept just long enough to
    // measure.
    testsupport::PictureSkin measure({}, {phrase_font}, "", "");
    quarn::tinbox::TextSpot spot;
    spot.set_font(measure.skin().font(phrase_font));
    spot.set_text("a\\nb");
    // A large size first, then fit_to_text, so the result is the text's own height, not the box's.
    spot.set_size({400, 400});
    spot.fit_to_text();
    return spot.size().mY;
}

// box_height goes to both small phrase boxes, while the large boxes stay 100 high. The eye, mouth
// and balloon offsets are relative to the body at 700;400.
inline std::string mascot_layout(int box_height)
{
    const std::string h = std::to_string(box_height);
    return "<chameleon position=\"700;400\">"
           "<baloon offset=\"-100;-60\"/>"
           "<eye offset=\"5;4\" play_time=\"0.2\" loop=\"false\"/>"
           "<mouth offset=\"2;12\" play_time=\"0.1\" loop=\"false\"/>"
           "<phrase dimensions=\"150;" + h + "\" offset=\"10;30\" color=\"43;33;64\"/>"
           "<phrase_with_icon dimensions=\"110;" + h + "\" offset=\"50;30\"/>"
           "<phrase_large dimensions=\"150;100\" offset=\"10;5\"/>"
           "<phrase_large_with_icon dimensions=\"110;100\" offset=\"50;5\"/>"
           "<phrase_large_icon offset=\"8;20\"/>"
           "<icon offset=\"8;32\" dimensions=\"30;30\"/>"
           "</chameleon>\n";
}

// Each phrase kind has one variant, except slow_submit with three, so tests can check that the
// choice among variants varies.
inline const char* const mascot_texts =
    "<chameleon_phrase><low_time p1=\"Hurry, %name%!\"/><slow_submit p1=\"Slow1\" p2=\"Slow2\" p3=\"Slow3\"/>"
    "<freeze p1=\"Freeze\"/><quick_submit p1=\"Quick\"/><large_word p1=\"Long\"/><new_row p1=\"Row\"/>"
    "</chameleon_phrase>\n"
    "<bonus_description bomb=\"Bomb text\" jewel=\"Jewel text\" x2=\"Double text\"/>\n";

// leave_out drops the picture with that id so a test can make loading fail. The default keeps
// every picture, since all ids shown are non-empty.
inline std::vector<SkinPicture> mascot_pictures(const std::string& leave_out = "")
{
    std::vector<SkinPicture> all = {
        {"root/chameleon", solid(20, 30, body_colour)},
        {"root/chameleon/baloon", solid(50, 20, balloon_colour)},
        {"root/chameleon/baloon_large", solid(50, 40, large_balloon_colour)},
        {"root/chameleon/eye", solid(8, 4, eye_colour), 2},
        {"root/chameleon/mouth", solid(12, 3, mouth_colour), 2},
        {"root/game/cell_skin/normal", solid(8, 8, cell_colour)},
    };
    std::vector<SkinPicture> kept;
    for (SkinPicture& picture : all)
        if (picture.id != leave_out)
            kept.push_back(std::move(picture));
    return kept;
}

// The mascot's skin; the phrase box holds two lines and no more.
class MascotSkin {
public:
    // line_pair is declared before skin, so it is measured first. skin depends on it, and swapping
    // the declarations would hand skin an uninitialised height.
    MascotSkin()
        : line_pair(two_lines_height()),
          skin(mascot_pictures(), {phrase_font}, mascot_layout(line_pair + 2), mascot_texts)
    {
    }

    int line_pair;
    testsupport::PictureSkin skin;
};

// Time never runs by itself. limit and elapsed return the public fields, update adds to elapsed,
// and freezing just flips frozen. Saving, loading and drawing do nothing.
class FakeLevelTime : public lx::LevelTime {
public:
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    float limit() const override { return limit_seconds; }
    float elapsed() const override { return elapsed_seconds; }
    float frozen_total() const override { return 0.0f; }
    void set_speed(float) override {}
    void set(float seconds) override { limit_seconds = seconds; }
    void update(float seconds) override { elapsed_seconds += seconds; }
    void add_freeze(float) override { frozen = true; }
    void unfreeze() override { frozen = false; }
    // The level is over from the moment elapsed reaches the limit, for example at 100 of 100 s.
    bool is_over() const override { return elapsed_seconds >= limit_seconds; }
    bool is_frozen() const override { return frozen; }
    void draw(Zesty::Graphics&, int, int) override {}
    void draw_frost(Zesty::Graphics&, int, int) override {}

    float limit_seconds = 100.0f;
    float elapsed_seconds = 0.0f;
    bool frozen = false;
};

// The player is "Ann" and not in the tutorial unless a test changes the fields. used_word_count is
// always 0.
class FakeProfile : public lx::ActiveProfile {
public:
    int used_word_count() const override { return 0; }
    std::string name() const override { return player; }
    bool in_tutorial() const override { return tutorial; }

    std::string player = "Ann";
    bool tutorial = false;
};

// Installs the profile as the active one while it lives.
class ProfileScope {
public:
    explicit ProfileScope(FakeProfile& profile)
    {
        // The lambda captures the profile by reference, so the profile must outlive this scope.
        lx::set_active_profile_source([&profile] { return &profile; });
    }
    // An empty source leaves no active profile, which the manager treats as not in a tutorial.
    ~ProfileScope() { lx::set_active_profile_source({}); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;
};

// A bonus of a given kind name with an icon of 6 x 6 flat cels, or none.
class KindBonus : public lx::Bonus {
public:
    // With with_icon false, icon() returns null, giving a bonus without a picture.
    explicit KindBonus(const std::string& kind, bool with_icon = true) : Bonus(kind)
    {
        if (with_icon) {
            picture.Create(12, 6);
            for (int i = 0; i < 12 * 6; ++i)
                picture.GetPixels()[i] = icon_colour;
            picture.OnPixelsChanged();
            // Two columns across the 12 by 6 picture give the 6 by 6 cels the comment above
            // describes.
            picture.mNumCols = 2;
            spot = std::make_unique<quarn::tinbox::AnimationSpot>();
            spot->set_image(&picture);
            spot->set_play_time(0.5f);
        }
    }
    void save(quarn::io::OStream& out) const override { out.write_u32(0); }
    void load(quarn::io::IStream&) override {}
    void apply() override {}
    quarn::tinbox::AnimationSpot* icon() override { return spot.get(); }
    void update(float) override {}
    void attach(const lx::CellRef&) override {}
    void detach() override {}
    // The clone is a fresh KindBonus of the same kind with its own new icon, not a copy of this
    // one's.
    std::shared_ptr<lx::Bonus> clone() override { return std::make_shared<KindBonus>(kind()); }
    std::shared_ptr<quarn::tinbox::Control> tooltip() override { return nullptr; }
    lx::CellRef cell() override { return nullptr; }
    Zesty::Point icon_offset() override { return {}; }

    Zesty::MemoryImage picture;
    std::unique_ptr<quarn::tinbox::AnimationSpot> spot;
};

// Seeds the generator so that its next value, as a chance, passes the test.
inline void next_chance(const std::function<bool(float)>& wanted)
{
    // For each seed, the first value divided by crt_rand_max gives a chance from 0 to 1. The
    // winning seed is set again so the code under test draws that same first value.
    for (unsigned seed = 1; seed < 100000; ++seed) {
        platform::crt_srand(seed);
        if (wanted(static_cast<float>(platform::crt_rand()) / static_cast<float>(platform::crt_rand_max))) {
            platform::crt_srand(seed);
            return;
        }
    }
}

} // namespace mascottest
