/*
 * Sets up a small, fully known game around a real SimpleGameBoard so the board's tests can drive
 * and inspect it. BoardGame builds the word list, empty letter stats, sequence generator, bonus
 * manager, board, controller manager and cell-fall pass, and its step runs the controllers and
 * then the fall pass. PriceBounds and BoardServicesProbe write themselves into the global
 * board_services() when built and clear it when destroyed, so they must outlive any board work
 * that reads those services. The factories make the doubles constructible by the class names
 * given, and save and load write the object graph in one fixed order.
 */
#pragma once
// A small game around a real board for the board's suites: a word list standing for
// the dictionary, its letter counts, a letter generator that deals a fixed sequence, a
// skin of one cell size, a counting bonus, cell pictures that count their landing puffs
// and price-group bounds of the test's choosing.
#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "engine/graphics/Image.h"
#include "game/board/BoardServices.h"
#include "game/board/Bonus.h"
#include "game/board/BonusManager.h"
#include "game/board/CellSkin.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/words/LevelData.h"
#include "game/words/PointsSettings.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "game/words/Vocabulary.h"
#include "support/GameDoubles.h"
#include "support/TestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace boardtest {

namespace lx = quarn::lexorb;
namespace io = quarn::io;

// Patterns are matched against the words in list order; '*' matches any letter.
class ListVocabulary : public lx::Vocabulary {
public:
    ListVocabulary() = default;
    // The order of the words matters: find and the first_word/next_word walk both go through the
    // list in this order.
    explicit ListVocabulary(std::vector<std::string> words) : words(std::move(words)) {}

    void save(io::OStream& out) const override
    {
        // A version of 0 comes first; load reads it and ignores it, so save and load must keep the
        // same field order.
        out.write_u32(0);
        io::write_vector(out, words);
    }
    void load(io::IStream& in) override
    {
        std::uint32_t version = 0;
        in.read_u32(version);
        io::read_vector(in, words);
    }
    // Returns the first word of the pattern's length whose letters match, with '*' matching any
    // letter. With the default list, "*at" gives "cat" and "a*" gives "at". It returns an empty
    // string when nothing matches, and lookups counts every call, misses included.
    std::string find(const std::string& pattern) override
    {
        ++lookups;
        for (const std::string& word : words) {
            if (word.size() != pattern.size())
                continue;
            bool match = true;
            for (std::size_t i = 0; i < word.size() && match; ++i)
                match = pattern[i] == '*' || pattern[i] == word[i];
            if (match)
                return word;
        }
        return "";
    }
    // In list order.
    bool first_word(std::string& word) override
    {
        // Resets the cursor so each walk starts again at the first word; past the end, next_word
        // keeps returning false.
        next_ = 0;
        return next_word(word);
    }
    bool next_word(std::string& word) override
    {
        if (next_ >= words.size())
            return false;
        word = words[next_++];
        return true;
    }
    // Always returns an empty string, whatever length is asked for.
    std::string random_word(int) override { return ""; }

    std::vector<std::string> words;
    int lookups = 0;

private:
    std::size_t next_ = 0;
};

// The letter counts of these words.
inline std::shared_ptr<lx::VocabularySymbolStat> letter_stats(std::vector<std::string> words = {})
{
    // The list is destroyed when this returns. With no words, as BoardGame passes, the stats are
    // built from an empty list.
    ListVocabulary list(std::move(words));
    return std::make_shared<lx::VocabularySymbolStat>(list);
}

// Price-group bounds from a scoring table of their own, used by the board's cells while
// this lives.
class PriceBounds {
public:
    PriceBounds(const std::string& high, const std::string& normal)
    {
        // The file only has to exist until settings.load reads it; dir goes out of scope when the
        // constructor ends.
        testsupport::TempDir dir;
        const std::string path = dir.file("levels.xml");
        // high and normal are pasted into the attributes exactly as given.
        testsupport::write_file(path, "<game><points_calculator><price_group_upper_bounds high=\"" + high +
                                          "\" normal=\"" + normal + "\"/></points_calculator></game>");
        settings.load(path);
        // Points the global services at this object's own settings, which is why copying is
        // deleted.
        lx::board_services().points_settings = &settings;
    }
    // Clears the pointer unconditionally, even when a later PriceBounds has installed its own
    // settings.
    ~PriceBounds() { lx::board_services().points_settings = nullptr; }
    PriceBounds(const PriceBounds&) = delete;
    PriceBounds& operator=(const PriceBounds&) = delete;

    lx::PointsSettings settings;
};

// Deals the letters of its sequence in turn, round and round.
class SequenceGenerator : public lx::ValueGenerator {
public:
    SequenceGenerator() = default;
    explicit SequenceGenerator(std::string sequence) : sequence(std::move(sequence)) {}

    void save(io::OStream& out) const override
    {
        out.write_u32(0);
        out.write_string(sequence);
        // next is saved so that a reloaded generator carries on at the same place in the sequence.
        out.write(next);
    }
    void load(io::IStream& in) override
    {
        std::uint32_t version = 0;
        in.read_u32(version);
        in.read_string(sequence);
        in.read(next);
    }
    // Probabilities are ignored; generate depends only on sequence and next.
    void set_probability(char, float) override {}
    float probability(char) const override { return 0.0f; }
    char generate() override
    {
        if (sequence.empty())
            return 0;
        // Wraps around with modulo: for "catbatcat" (9 letters), next of 9 gives index 0, 'c'. An
        // empty sequence returns char 0 and leaves next unchanged.
        const char letter = sequence[static_cast<std::size_t>(next) % sequence.size()];
        ++next;
        return letter;
    }

    std::string sequence;
    int next = 0;
};

// Cells of one size; no pictures.
class SizedSkin : public lx::CellSkin {
public:
    // Every cell measures 60 by 60 unless a test calls resize.
    SizedSkin() { resize(60, 60); }
    void resize(int width, int height)
    {
        image.mWidth = width;
        image.mHeight = height;
    }
    void save(io::OStream& out) const override { out.write_u32(0); }
    void load(io::IStream& in) override
    {
        std::uint32_t version = 0;
        in.read_u32(version);
    }
    // Only normal has an image, and it carries nothing but the size; every other picture is null.
    Zesty::Image* normal() override { return &image; }
    Zesty::Image* active() override { return nullptr; }
    Zesty::Image* valid() override { return nullptr; }
    Zesty::Image* invalid() override { return nullptr; }
    Zesty::Image* selected() override { return nullptr; }
    Zesty::Image* glyph(char) override { return nullptr; }
    Zesty::Image* price_mark(int) override { return nullptr; }
    Zesty::Image* star() override { return nullptr; }

    Zesty::Image image;
};

// Remembers its cell and counts its calls.
class CountingBonus : public lx::Bonus {
public:
    CountingBonus() : Bonus("x2") {}
    void save(io::OStream& out) const override
    {
        out.write_u32(0);
        // The attached cell is saved through write_shared, so a reload restores the attachment.
        // The four counters are not saved and start again at zero after load.
        io::write_shared(out, cell_);
    }
    void load(io::IStream& in) override
    {
        std::uint32_t version = 0;
        in.read_u32(version);
        io::read_shared(in, cell_);
    }
    void apply() override { ++applied; }
    quarn::tinbox::AnimationSpot* icon() override { return nullptr; }
    void update(float) override { ++updates; }
    void attach(const lx::CellRef& cell) override
    {
        // Replaces any earlier cell without counting a detach; each call adds one to attaches.
        cell_ = cell;
        ++attaches;
    }
    void detach() override
    {
        cell_.reset();
        ++detaches;
    }
    // The clone is a fresh bonus with zero counts and no cell.
    std::shared_ptr<lx::Bonus> clone() override { return std::make_shared<CountingBonus>(); }
    std::shared_ptr<quarn::tinbox::Control> tooltip() override { return nullptr; }
    lx::CellRef cell() override { return cell_; }
    Zesty::Point icon_offset() override { return {}; }

    int applied = 0;
    int updates = 0;
    int attaches = 0;
    int detaches = 0;

private:
    lx::CellRef cell_;
};

// A level given in code.
class FixedLevel : public lx::LevelData {
public:
    // Nothing but the version is saved, so the public fields go back to their defaults after a
    // reload.
    void save(io::OStream& out) const override { out.write_u32(0); }
    void load(io::IStream& in) override
    {
        std::uint32_t version = 0;
        in.read_u32(version);
    }
    using Lines = std::vector<lx::LevelLine>;

    // Number and time are fixed; tests change need, origin, board_width and rows through the
    // public fields.
    bool exists() const override { return true; }
    std::int32_t number() const override { return 1; }
    float time() const override { return 100.0f; }
    std::int32_t need_rows() const override { return need; }
    Zesty::Point position() const override { return origin; }
    std::int32_t width() const override { return board_width; }
    const std::map<std::string, float>& bonuses() const override { return no_bonuses; }
    const Lines& lines() const override { return rows; }

    Zesty::Point origin{100, 50};
    int board_width = 500;
    int need = 2;
    Lines rows;
    std::map<std::string, float> no_bonuses;
};

// Each factory registers its double under the name string shown.
inline quarn::Factory<ListVocabulary> list_vocabulary_factory{"class boardtest::ListVocabulary"};
inline quarn::Factory<SequenceGenerator> sequence_factory{"class boardtest::SequenceGenerator"};
inline quarn::Factory<SizedSkin> skin_factory{"class boardtest::SizedSkin"};
inline quarn::Factory<CountingBonus> bonus_factory{"class boardtest::CountingBonus"};

// A landing puff that lasts a few updates.
class CountedAnimation : public lx::CellAnimation {
public:
    explicit CountedAnimation(int updates) : left_(updates) {}
    // Counts down on each call: built with 3, the calls return true, true, false.
    bool update(float, const lx::Cell&) override { return --left_ > 0; }
    void draw(Zesty::Graphics&) override {}

private:
    int left_;
};

// Counts the puffs started and the sounds played while it is installed.
class BoardServicesProbe : public lx::CellPictures {
public:
    BoardServicesProbe()
    {
        lx::BoardServices& services = lx::board_services();
        // Both lambdas capture this; the destructor resets the services, so they are not called
        // after the probe is gone.
        services.play_sound = [this](const std::string& path) { sounds.push_back(path); };
        services.skin_position = [this](const std::string& path) {
            const auto it = positions.find(path);
            // A path not in positions gives a default Point.
            return it == positions.end() ? Zesty::Point() : it->second;
        };
        services.pictures = this;
        // Two positions are preset here; tests can add more or change them.
        positions["root/game/word"] = {400, 0};
        positions["root/game/cell_arrive"] = {700, 500};
    }
    ~BoardServicesProbe() override { lx::reset_board_services(); }

    Zesty::Image* compose(const lx::Cell&) override
    {
        ++composed;
        return nullptr;
    }
    void draw_cell(Zesty::Graphics&, lx::Cell&) override {}
    std::unique_ptr<lx::CellAnimation> fall_animation(const lx::Cell&) override
    {
        ++puffs;
        // Each fall animation counts one puff and ends on its third update; hint animations last
        // 1000 updates.
        return std::make_unique<CountedAnimation>(3);
    }
    std::unique_ptr<lx::CellAnimation> hint_animation(const lx::Cell&) override
    {
        return std::make_unique<CountedAnimation>(1000);
    }

    std::vector<std::string> sounds;
    std::map<std::string, Zesty::Point> positions;
    int puffs = 0;
    int composed = 0;
};

// A game of a board and the parts that move its cells; everything else is absent.
class BoardGame : public gametest::StubGame {
public:
    // The parts exist but the board is empty; build fills it.
    explicit BoardGame(std::vector<std::string> words = {"cat", "act", "tab", "bat", "at"},
                       std::string letters = "catbatcat")
    {
        // The vocabulary, stats and bonuses must exist before the grid, which takes them in its
        // constructor.
        vocabulary = std::make_shared<ListVocabulary>(std::move(words));
        // The stats come from an empty list, not from the words given.
        stats = letter_stats();
        generator = std::make_shared<SequenceGenerator>(std::move(letters));
        skin = std::make_shared<SizedSkin>();
        // The board is given this same manager, so bonuses and grid->bonus_manager() share one
        // object until a load.
        bonuses = std::make_shared<lx::BonusManager>(link());
        grid = std::make_shared<lx::SimpleGameBoard>(vocabulary, stats, bonuses, 5);
        controllers = std::make_shared<lx::ControllerManager>();
        // Assigned only after controllers exists, because the pass is built from it.
        fall_pass = lx::CellFallPass(controllers, link());
        progress.set_rows_needed(100);
        // The progress bar listens to events from construction on; the destructor removes it
        // before unlink.
        events()->add_listener(&progress);
    }
    ~BoardGame() override
    {
        events()->remove_listener(&progress);
        unlink();
    }

    lx::GameBoard* board() override { return grid.get(); }
    lx::BonusManager* bonus_manager() override { return bonuses.get(); }
    lx::ValueGenerator* letter_generator() override { return generator.get(); }
    lx::LevelProgress* level_progress() override { return &progress; }
    lx::GameStat* game_stat() override { return &stat; }

    // The controllers, then the cell-fall pass, as the game's step runs them.
    void step(float seconds)
    {
        // Controllers first, so the fall pass sees the cells they moved in this step.
        controllers->update(seconds);
        fall_pass.run();
    }

    // The saved form of the board's parts: the game part, then the graph.
    void save(io::OStream& out) const override
    {
        // load reads these parts back in exactly this order; changing one side alone breaks the
        // other.
        Game::save(out);
        io::write_shared(out, grid);
        io::write_shared(out, controllers);
        fall_pass.save(out);
        io::write_shared(out, generator);
        io::write_shared(out, stats);
        io::write_shared(out, vocabulary);
        progress.save(out);
    }
    void load(io::IStream& in) override
    {
        Game::load(in);
        io::read_shared(in, grid);
        io::read_shared(in, controllers);
        fall_pass.load(in);
        io::read_shared(in, generator);
        io::read_shared(in, stats);
        io::read_shared(in, vocabulary);
        progress.load(in);
        // Bonuses are not saved on their own but taken from the loaded grid, or set to null when
        // the grid is null. The skin is not saved and stays as it was built.
        bonuses = grid ? grid->bonus_manager() : nullptr;
    }

    std::shared_ptr<ListVocabulary> vocabulary;
    std::shared_ptr<lx::VocabularySymbolStat> stats;
    std::shared_ptr<SequenceGenerator> generator;
    std::shared_ptr<SizedSkin> skin;
    std::shared_ptr<lx::BonusManager> bonuses;
    std::shared_ptr<lx::SimpleGameBoard> grid;
    std::shared_ptr<lx::ControllerManager> controllers;
    lx::CellFallPass fall_pass;
    // Board tests install skins of their own; the bar needs none of their pictures.
    lx::LevelProgress progress{lx::LevelProgress::WithoutPictures{}};
    lx::GameStat stat;
};

} // namespace boardtest
