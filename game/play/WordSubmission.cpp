/*
 * Submits the board's current word and carries out what follows through a set of replaceable
 * services. submission_services holds one process-wide set, built from default_services on first
 * use. Its members can be overwritten, and reset_submission_services puts the defaults back.
 * submit_word works in a fixed order: bottle and profile, cell bonuses and removal, payment,
 * bottle bonus, records, the submitted event, then hiding cells and placing new bonuses. Any
 * service left empty is skipped.
 */
#include "game/play/WordSubmission.h"

#include "game/app/App.h"
#include "game/app/Utilities.h"
#include "game/board/BonusManager.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/bonuses/CellBonusApplier.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/core/Bottle.h"
#include "game/core/EventsManager.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/effects/FloatingPoints.h"
#include "game/effects/InterfaceHints.h"
#include "game/profiles/User.h"
#include "game/skills/Skill.h"
#include "game/words/LevelData.h"
#include "tinbox/gui/Skin.h"

namespace quarn::lexorb {

namespace {

SubmissionServices default_services()
{
    SubmissionServices services;
    services.play_sound = [](const std::string& skin_path) { play_skin_sound(tinbox::Skin::instance(), skin_path); };
    // When the skin or the application is missing, these defaults fall back: an origin point, not
    // paused, and no cursor change.
    services.skin_position = [](const std::string& skin_path) {
        tinbox::Skin* skin = tinbox::Skin::instance();
        return skin ? skin->position(skin_path) : Zesty::Point();
    };
    services.show_points = show_floating_points;
    services.break_cell = [](InterfaceHintList* hints, Zesty::Point at) {
        if (hints)
            hints->add(std::make_shared<CellBreakInterfaceHint>(at));
    };
    services.is_paused = [] {
        const App* app = App::instance();
        return app && app->is_paused();
    };
    services.set_arrow_cursor = [] {
        if (App* app = App::instance())
            app->SetCursorKind(0);
    };
    return services;
}

// Rounds half up for non-negative values: 2.5 gives 3, 2.4 gives 2.
int rounded(float value)
{
    return static_cast<int>(value + 0.5f);
}

} // namespace

SubmissionServices& submission_services()
{
    // Built on the first call; member changes last until reset_submission_services.
    static SubmissionServices services = default_services();
    return services;
}

void reset_submission_services()
{
    submission_services() = default_services();
}

bool submit_word(const SubmissionParts& parts)
{
    Game& game = parts.game;
    SubmissionServices& services = submission_services();
    GameBoard* board = game.board();
    SimpleWord* word = board ? board->word() : nullptr;
    // Returns before anything changes when there is no board, no word, an invalid word, or a pause
    // reported by the service.
    if (!word || !word->validate() || (services.is_paused && services.is_paused()))
        return false;
    const std::string letters = word->letters();
    EventsManager* events = game.events();

    game.bottle()->add(static_cast<int>(letters.size()));
    if (parts.user)
        parts.user->note_submitted_length(letters);
    if (services.play_sound)
        services.play_sound("root/sounds/submit");

    // The word's cells are copies; their board cells leave, with whatever their bonuses take.
    for (const CellRef& cell : board->selected_cells())
        if (CellRef linked = cell->linked())
            parts.applier.add_cell(linked);
    parts.applier.apply_all();
    CellList removed;
    parts.applier.take_removed(removed);

    std::string removed_letters;
    removed_letters.reserve(removed.size());
    // A removed cell reports its board cell's letter when it has one, else its own.
    for (const CellRef& cell : removed) {
        const CellRef linked = cell->linked();
        removed_letters.push_back(linked ? linked->letter() : cell->letter());
    }
    events->on_letters_removed(removed_letters);

    // An x2 bonus shows the word's points as several numbers of an equal share.
    const int points = parts.calculator.points(*word);
    // Worked case: 100 points with a multiplier of 2.0 give two numbers, and a skill factor of 1.5
    // turns each share of 50 into 75, so the statistics gain 150. Integer division drops a
    // remainder (101 gives shares of 50), and a multiplier that rounds to 0 shows and adds
    // nothing.
    const int texts = rounded(parts.calculator.multiplier());
    const int share = texts > 0 ? points / texts : 0;
    const SkillsManager* skills = game.skills();
    const float skill_factor = skills ? skills->points_multiplier() : 1.0f;
    const int paid = rounded(skill_factor * static_cast<float>(share));
    GameStat* stat = game.game_stat();
    const Zesty::Point submit_at =
        services.skin_position ? services.skin_position("root/floating_points/submit") : Zesty::Point();
    for (int i = 0; i < texts; ++i) {
        if (services.show_points)
            services.show_points(game.floating_points(), "submit", paid, submit_at);
        stat->add_points(paid);
    }
    // The points event carries one paid share, not the sum of the shown numbers.
    parts.calculator.reset_multiplier();
    events->on_points(paid, true);

    // The level is read after this word's letters were added to the bottle. A factor of 1.5 on 75
    // paid gives a bonus of 38, while a factor of 1.0 or a level outside the table gives none.
    // Level 2 uses the "water_3" style and any other level the "water_2" one.
    const int level = game.bottle()->level();
    if (level >= 0 && level < static_cast<int>(parts.bottle_factors.size())) {
        const int bonus = rounded((parts.bottle_factors[static_cast<std::size_t>(level)] - 1.0f) * static_cast<float>(paid));
        if (bonus > 0) {
            if (services.show_points)
                services.show_points(game.floating_points(), level == 2 ? "water_3" : "water_2", bonus,
                                     services.skin_position ? services.skin_position("root/floating_points/bottle")
                                                            : Zesty::Point());
            stat->add_points(bonus);
            events->on_points(bonus, true);
        }
    }

    if (parts.user) {
        UserRecords& records = parts.user->records;
        // The best points at once is compared with the single paid share, not the word's sum.
        if (paid > records.max_points_at_once)
            records.max_points_at_once = paid;
        if (stat->total() > records.game_record)
            records.game_record = stat->total();
    }
    stat->set_best_word(letters, paid);

    events->on_word_submitted(word);

    const LevelData* level_data = game.level_data();
    // Every removed cell is hidden; with level data, a cell whose full width lies within the
    // level's horizontal span also shows a break.
    for (const CellRef& cell : removed) {
        cell->hide();
        if (!level_data)
            continue;
        const int left = level_data->position().mX;
        const int x = cell->position().mX;
        if (x >= left && x + cell->width() <= left + level_data->width() && services.break_cell)
            services.break_cell(game.interface_hints(), cell->position());
    }
    board->clear_word();

    // The count of removed cells is handed to the bonus placement; without level data or a bonus
    // manager no bonuses are placed.
    if (level_data && game.bonus_manager())
        place_new_bonuses(static_cast<int>(removed.size()), *board, *level_data, *game.bonus_manager(),
                          parts.generator, parts.probability);

    if (parts.user)
        parts.user->used_words.insert(letters);
    if (services.set_arrow_cursor)
        services.set_arrow_cursor();
    return true;
}

} // namespace quarn::lexorb
