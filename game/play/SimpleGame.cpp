/*
 * Assembles one game session from shared parts: level clock, points and bonuses, the task levels,
 * vocabulary and letter statistics, the board and its cell fall. The constructor wires these parts
 * for level 1 and the levels file, and save and load_parts stream them in one fixed order. Each
 * update() step either lets the current inactive mode (a result or transition screen) run, or,
 * while no mode is current or queued, ticks every part and turns a timed-out level with unmet rows
 * into a failure. At the end of every step, a queued mode is started. The level progress callbacks
 * lead from target_reached through animation_finished to level_complete, which scores the time
 * bonus, updates records and queues the result mode. restart_level and next_level rebuild the
 * board and clock for the same or the following level.
 */
#include "game/play/SimpleGame.h"

#include "core/Exception.h"
#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "engine/ZestyAppBase.h"
#include "game/app/Paths.h"
#include "game/board/BonusManager.h"
#include "game/board/GameBoard.h"
#include "game/board/LevelDataBoardBuilder.h"
#include "game/board/Word.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/bonuses/CellBonusApplier.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/core/ActiveProfile.h"
#include "game/core/Bottle.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/core/LevelsFile.h"
#include "game/core/Lives.h"
#include "game/flow/SimpleGameInactiveModeFactory.h"
#include "game/medals/MedalsManager.h"
#include "game/play/WordSubmission.h"
#include "game/profiles/User.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"
#include "game/tasks/RPGLevel.h"
#include "game/words/LevelData.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "game/words/Vocabulary.h"
#include "tinbox/FlatXmlDocument.h"
#include "tinbox/gui/Skin.h"

#include <cstdint>

namespace quarn::lexorb {

// Registers the class under this name, so stream reads can create it by that name.
QUARN_STREAM_FACTORY(quarn::lexorb::SimpleGame, "class quarn::lexorb::SimpleGame");

namespace {

// The version is written first; load_parts reads it but does not branch on it.
constexpr std::uint32_t record_version = 0;

// The whole game area: the application's size, the skin's base size without one.
Zesty::Point game_area()
{
    // There is no application object before the app exists, so the skin's base size is used
    // instead.
    if (Zesty::gZestyApp)
        return {Zesty::gZestyApp->mWidth, Zesty::gZestyApp->mHeight};
    return tinbox::Skin::base_size();
}

Zesty::Point skin_position(const char* path)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    return skin ? skin->position(path) : Zesty::Point();
}

int rounded(float value)
{
    // Rounds halves up for non-negative values: 12.5 gives 13 and 12.4 gives 12.
    return static_cast<int>(value + 0.5f);
}

std::string profile_name()
{
    const ActiveProfile* profile = active_profile();
    // Without an active profile the name is empty.
    return profile ? profile->name() : std::string();
}

// Medals read a game total's place from the process-wide high scores once a real game
// is assembled; the medals' own suites never reach the scores file.
void install_high_score_place_source()
{
    // The static's initializer runs once per process, however many games are built.
    static const bool installed = [] {
        set_high_score_place_source([](int total) { return HighScores::instance().place_for(total); });
        return true;
    }();
    (void)installed;
}

} // namespace

// These initializers read earlier members (rpg_levels_, symbol_stat_, board_ and others). The
// language builds members in declaration order, so the declarations must keep this order.
SimpleGame::SimpleGame()
    : level_time_(std::make_shared<SimpleLevelTime>()),
      bottle_(std::make_shared<Bottle>()),
      points_calculator_(std::make_shared<SimplePointsCalculator>()),
      rpg_levels_(std::make_shared<RPGLevelManager>(link())),
      vocabulary_(std::make_shared<SimpleVocabulary>(std::weak_ptr<TaskWordSource>(rpg_levels_->level()))),
      symbol_stat_(std::make_shared<VocabularySymbolStat>(*vocabulary_)),
      task_letter_multiplier_(std::make_shared<TaskLetterProbMultiplier>(std::weak_ptr<LetterDemandSource>(rpg_levels_))),
      bonus_manager_(std::make_shared<BonusManager>(link())),
      bonus_applier_(std::make_shared<CellBonusApplier>(bonus_manager_, link())),
      board_(std::make_shared<SimpleGameBoard>(vocabulary_, symbol_stat_, bonus_manager_,
                                               symbol_stat_->max_word_length())),
      board_stat_(std::make_shared<BoardStat>(std::weak_ptr<BoardLetters>(board_))),
      letter_generator_(std::make_shared<SymbolStatValueGenerator>(*symbol_stat_, task_letter_multiplier_, board_stat_)),
      bonus_generator_(std::make_shared<SimpleBonusGenerator>(points_calculator_, link(), bonus_applier_)),
      cell_skin_(std::make_shared<SimpleCellSkin>()),
      mode_factory_(std::make_shared<SimpleGameInactiveModeFactory>(this)),
      controllers_(std::make_shared<ControllerManager>()),
      bonus_probability_(std::make_shared<GlobalBonusProbability>(levels_file_path())),
      lives_(std::make_shared<SimpleLives>()),
      game_stat_(std::make_shared<GameStat>(lives_.get())),
      floating_points_(0, 0, game_area().mX, game_area().mY),
      cell_fall_pass_(controllers_, link()),
      rain_(this),
      submit_points_position_(skin_position("root/floating_points/submit")),
      bottle_points_position_(skin_position("root/floating_points/bottle"))
{
    install_high_score_place_source();

    // A missing levels file leaves the difficulty increment and the bottle factors at their
    // defaults.
    const std::string levels_file = levels_file_path();
    tinbox::FlatXmlDocument levels;
    if (levels.load(levels_file.c_str())) {
        difficulty_increment_ = levels_float(levels, levels_file, "level_difficult/@inc", 0.0f);
        parse_float_list(levels.get("points_calculator/bottle/@groups_k", ""), bottle_bonus_factors_);
    }

    // A level that cannot be played (no time, no rows, no cells) counts as missing: it
    // would only cost lives.
    level_data_ = std::make_shared<XmlParseLevelData>(1);
    // The constructor throws when level 1 cannot be played.
    if (!is_playable(*level_data_))
        throw_runtime_error(SourceLocation{"SimpleGame", __LINE__, "quarn::lexorb::SimpleGame::SimpleGame"},
                            "Can't load level");

    // The bonus generator takes its level data before the board is built, and the clock is set
    // from the same level.
    init_bonus_generator();
    build_board();
    level_time_->set(level_data_->time());

    // The skills get the generator, the manager, the board and the game before load_skills reads
    // them.
    skills_.set_bonus_generator(bonus_generator_);
    skills_.set_bonus_manager(bonus_manager_);
    skills_.set_board(board_);
    skills_.set_game(link());
    skills_.load_skills();

    // Level 1 uses the level's rows as they are; next_level scales them by the difficulty factor.
    level_progress_.set_rows_needed(level_data_->need_rows());
    level_progress_.set_rows(0);
    level_progress_.set_on_target_reached([this] { target_reached(); });
    level_progress_.set_on_animation_finished([this] { animation_finished(); });

    // Raw pointers are registered; the destructor removes these same four listeners.
    events_.add_listener(rpg_levels_.get());
    events_.add_listener(&level_progress_);
    events_.add_listener(&rain_);
    events_.add_listener(&common_sounds_);
}

// Member-wise, shared parts shared; the level progress refuses to be copied.
SimpleGame::SimpleGame(const SimpleGame& other)
    : Game(),
      level_time_(other.level_time_),
      bottle_(other.bottle_),
      points_calculator_(other.points_calculator_),
      rpg_levels_(other.rpg_levels_),
      vocabulary_(other.vocabulary_),
      symbol_stat_(other.symbol_stat_),
      task_letter_multiplier_(other.task_letter_multiplier_),
      bonus_manager_(other.bonus_manager_),
      bonus_applier_(other.bonus_applier_),
      board_(other.board_),
      board_stat_(other.board_stat_),
      letter_generator_(other.letter_generator_),
      bonus_generator_(other.bonus_generator_),
      cell_skin_(other.cell_skin_),
      level_data_(other.level_data_),
      mode_factory_(other.mode_factory_),
      current_mode_(other.current_mode_),
      controllers_(other.controllers_),
      bonus_probability_(other.bonus_probability_),
      lives_(other.lives_),
      game_stat_(other.game_stat_),
      floating_points_(0, 0, game_area().mX, game_area().mY),
      cell_fall_pass_(other.cell_fall_pass_),
      skills_(other.skills_),
      freeze_setting_(other.freeze_setting_),
      level_progress_(other.level_progress_),
      rain_(this)
{
}

SimpleGame::~SimpleGame()
{
    // The game unlinks before removing its listeners.
    unlink();
    events_.remove_listener(&level_progress_);
    events_.remove_listener(rpg_levels_.get());
    events_.remove_listener(&rain_);
    events_.remove_listener(&common_sounds_);
}

std::unique_ptr<SimpleGame> SimpleGame::create()
{
    return std::make_unique<SimpleGame>();
}

void SimpleGame::init_bonus_generator()
{
    // Only a SimpleBonusGenerator takes the level's settings; a generator of any other type is
    // left as it is.
    if (auto* generator = dynamic_cast<SimpleBonusGenerator*>(bonus_generator_.get()))
        LevelDataBonusGeneratorIniter(level_data_.get()).init(*generator);
}

void SimpleGame::build_board()
{
    // The builder fills the existing board_ object, so parts built around it, such as
    // board_stat_'s weak pointer, keep seeing the new board.
    LevelDataBoardBuilder(level_data_, symbol_stat_, cell_skin_, letter_generator_, link(), controllers_, rpg_levels_,
                          cell_fall_pass_)
        .build(board_);
}

void SimpleGame::save(io::OStream& out) const
{
    // The order of writes must match load_parts exactly, version first.
    out.write_u32(record_version);
    Game::save(out);
    io::write_shared(out, level_time_);
    io::write_shared(out, points_calculator_);
    io::write_shared(out, bonus_generator_);
    io::write_shared(out, letter_generator_);
    io::write_shared(out, level_data_);
    io::write_shared(out, bonus_manager_);
    io::write_shared(out, board_);
    io::write_shared(out, controllers_);
    io::write_shared(out, lives_);
    // The game statistics are written inline, not as a shared object; load_parts rebuilds them
    // around the lives it has just read.
    game_stat_->save(out);
    io::write_shared(out, bonus_applier_);
    cell_fall_pass_.save(out);
    io::write_shared(out, rpg_levels_);
    skills_.save(out);
    io::write_shared(out, task_letter_multiplier_);
    io::write_shared(out, board_stat_);
    io::write_shared(out, symbol_stat_);
    io::write_shared(out, bottle_);
    freeze_setting_.save(out);
    // The place is written as a fixed 32-bit integer.
    out.write(static_cast<std::int32_t>(high_score_place_));
    out.write(level_record_medal_given_);
    out.write(difficulty_factor_);
    level_progress_.save(out);
    out.write(snowfall_seconds_);
    rain_.save(out);
}

void SimpleGame::load(io::IStream& in)
{
    // The read may replace rpg_levels_, so the old manager stops listening first, and whichever
    // manager is present afterwards is added.
    events_.remove_listener(rpg_levels_.get());
    try {
        load_parts(in);
    } catch (...) {
        // Whichever task manager a failed read leaves keeps hearing the events.
        if (rpg_levels_)
            events_.add_listener(rpg_levels_.get());
        throw;
    }
    if (rpg_levels_)
        events_.add_listener(rpg_levels_.get());
    // A game saved at a level this levels file lacks, or has made unplayable, would
    // fail at once and cost lives.
    if (!level_data_ || !is_playable(*level_data_))
        throw_runtime_error(SourceLocation{"SimpleGame", __LINE__, "quarn::lexorb::SimpleGame::load"},
                            "Can't load level");
}

void SimpleGame::load_parts(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    Game::load(in);
    io::read_shared(in, level_time_);
    io::read_shared(in, points_calculator_);
    io::read_shared(in, bonus_generator_);
    io::read_shared(in, letter_generator_);
    io::read_shared(in, level_data_);
    io::read_shared(in, bonus_manager_);
    io::read_shared(in, board_);
    io::read_shared(in, controllers_);
    io::read_shared(in, lives_);
    // A new GameStat is bound to the freshly read lives, because the old one points at the
    // replaced lives object.
    game_stat_ = std::make_shared<GameStat>(lives_.get());
    game_stat_->load(in);
    io::read_shared(in, bonus_applier_);
    cell_fall_pass_.load(in);
    io::read_shared(in, rpg_levels_);
    skills_.load(in);
    io::read_shared(in, task_letter_multiplier_);
    io::read_shared(in, board_stat_);
    io::read_shared(in, symbol_stat_);
    io::read_shared(in, bottle_);
    freeze_setting_.load(in);
    // The place is read through a fixed 32-bit integer to match save.
    std::int32_t place = high_score_place_;
    in.read(place);
    high_score_place_ = place;
    in.read(level_record_medal_given_);
    in.read(difficulty_factor_);
    level_progress_.load(in);
    in.read(snowfall_seconds_);
    rain_.load(in);
    // The board's word brought its own vocabulary, linked to the tasks just read: the
    // game's accessor hands that one out, so task words keep coming first.
    if (board_ && board_->word() && board_->word()->vocabulary())
        vocabulary_ = board_->word()->vocabulary();
}

bool SimpleGame::is_level_record_beaten()
{
    // A record without a name means that no record is stored, so it cannot be beaten; otherwise
    // the record is beaten only when the level's points are strictly greater.
    const LevelRecord& record = LevelRecords::instance().get(game_stat_->level_name());
    return !record.name.empty() && record.points < game_stat_->level_points();
}

void SimpleGame::submit_word()
{
    // Without a SimpleBonusGenerator, or without the calculator or the applier, a submission does
    // nothing.
    auto* generator = dynamic_cast<SimpleBonusGenerator*>(bonus_generator_.get());
    if (!generator || !points_calculator_ || !bonus_applier_)
        return;
    // The current user may be null here.
    const SubmissionParts parts{*this,           *points_calculator_, *bonus_applier_, *generator, *bonus_probability_,
                                bottle_bonus_factors_, app_current_user().get()};
    lexorb::submit_word(parts);
}

void SimpleGame::clear_level_effects()
{
    // Removes the board's bonuses, floating points and hints, and unfreezes the clock, so nothing
    // of the ended level carries into the next mode.
    bonus_manager_->clear();
    floating_points_.clear();
    interface_hints_.finish_all();
    level_time_->unfreeze();
}

void SimpleGame::queue(std::unique_ptr<GameInactiveMode> mode)
{
    // A factory without modes queues nothing.
    if (mode)
        mode_queue_.push_back(std::move(mode));
}

void SimpleGame::update(float seconds)
{
    // While the target is shown, nothing runs, not even the mode queue.
    if (level_progress_.is_target_shown())
        return;
    if (current_mode_) {
        // The mode gets the step's seconds and reports when it has ended.
        if (!current_mode_->is_active(seconds)) {
            // Taken off first: what finishing starts (the next level, a restart) never
            // meets this mode again.
            const std::shared_ptr<GameInactiveMode> finished = std::move(current_mode_);
            current_mode_.reset();
            finished->finish();
        }
    } else if (game_over_) {
        // The flag is cleared first, so only one high-score entry is made per game over.
        game_over_ = false;
        HighScoreEntry entry;
        entry.name = profile_name();
        entry.points = game_stat_->total();
        entry.in_progress = false;
        HighScores& scores = HighScores::instance();
        // The insert gives the entry's place, and the scores are saved at once.
        const int place = scores.insert(entry);
        scores.save();
        clear_level_effects();
        queue(mode_factory_->game_complete(scores, place, game_stat_->total()));
    } else if (mode_queue_.empty()) {
        // A mode already waiting (the result of a level whose bar has just closed) starts
        // below: the level is over, so its clock must not run out behind the result.
        events_.on_tick(seconds);
        bottle_->update(seconds);
        skills_.apply(seconds);
        controllers_->update(seconds);
        cell_fall_pass_.run();
        level_time_->update(seconds);
        bonus_manager_->update(seconds);
        floating_points_.update(seconds);
        // Once the level's rows are in, the bar's climb may outlast the clock: the level is
        // won, and a clock at 0 no longer fails it.
        if (level_time_->is_over() && !target_met()) {
            events_.on_level_failed();
            // Lives never drop below zero here.
            if (lives_->count() > 0)
                lives_->lose_life();
            clear_level_effects();
            queue(mode_factory_->level_failed());
        }
    }
    // A queued mode starts in the same step when none is current; for example, a level_failed
    // queued above starts at once.
    if (!current_mode_ && !mode_queue_.empty()) {
        current_mode_ = std::move(mode_queue_.front());
        mode_queue_.pop_front();
        current_mode_->start();
    }
}

bool SimpleGame::target_met() const
{
    // The target is met once the done rows reach the needed ones; a need of 0 is met at once.
    return level_progress_.rows_done() >= level_progress_.rows_needed();
}

void SimpleGame::target_reached()
{
    clear_level_effects();
    // All board cells are locked while the bar's closing animation plays.
    board_->lock_cells(board_->cells());
    events_.on_level_complete();
    // can_close_ stays false until animation_finished sets it back.
    can_close_ = false;
}

void SimpleGame::animation_finished()
{
    // The rows are reset before level_complete queues the result.
    level_progress_.set_rows(0);
    level_complete();
    can_close_ = true;
}

void SimpleGame::level_complete()
{
    medals_visualizer_.clear();
    const std::string key = game_stat_->level_name();

    const float limit = level_time_->limit();
    const float elapsed = level_time_->elapsed();
    const int level_points = game_stat_->level_points();
    // A level without a time limit earns no time bonus.
    const int time_bonus =
        limit > 0.0f ? static_cast<int>(static_cast<float>(level_points) * ((limit - elapsed) / limit) + 0.5f) : 0;
    game_stat_->add_time_bonus(time_bonus);

    User* user = app_current_user().get();
    // The game record is only ever raised.
    if (user && game_stat_->total() > user->records.game_record)
        user->records.game_record = game_stat_->total();

    LevelRecords& records = LevelRecords::instance();
    const LevelRecord old_record = records.get(key);
    const int level_total = level_points + time_bonus;
    LevelRecord new_record;
    // When the old record is not beaten, new_record stays default-constructed.
    if (LevelRecords::is_beaten(old_record, level_total, elapsed)) {
        new_record = LevelRecord{profile_name(), level_total, elapsed};
        records.set(key, new_record);
    }
    // An old record with no name is passed as a default LevelRecord.
    const LevelRecord previous = old_record.name.empty() ? LevelRecord() : old_record;
    queue(mode_factory_->level_complete(new_record, previous));
}

void SimpleGame::restart_level()
{
    // With lives left, the same level is rebuilt; with none, game_over_ is set and the next
    // update() records the score.
    if (lives_->count() != 0) {
        clear_level_effects();
        build_board();
        level_time_->set(level_data_->time());
        game_stat_->restart_level();
        skills_.reset_owned();
        bottle_->reset();
        // The restart takes the level's rows as they are.
        level_progress_.set_rows_needed(level_data_->need_rows());
        level_progress_.set_rows(0);
        events_.on_level_restart();
        return;
    }
    game_over_ = true;
    // The screen that plays the game keeps it alive; the profile lets go of it.
    if (User* user = app_current_user().get()) {
        // Moving the game into a local empties the profile's pointer before this reference goes at
        // the end of the scope.
        const std::shared_ptr<Game> dropped = std::move(user->game);
        user->game.reset();
    }
}

void SimpleGame::next_level()
{
    // When the next level is missing or unplayable, the current one repeats at a higher
    // difficulty: after the last level 30, level 30 comes again with the factor raised by the
    // increment.
    const std::int32_t number = level_data_->number();
    level_data_ = std::make_shared<XmlParseLevelData>(number + 1);
    if (!is_playable(*level_data_)) {
        level_data_ = std::make_shared<XmlParseLevelData>(number);
        difficulty_factor_ += difficulty_increment_;
    }
    clear_level_effects();
    init_bonus_generator();
    build_board();
    level_time_->set(level_data_->time());
    game_stat_->next_level();
    bottle_->reset();
    // The needed rows scale by the difficulty factor: 10 rows at factor 1.25 make 12.5, rounded to
    // 13.
    level_progress_.set_rows_needed(rounded(static_cast<float>(level_data_->need_rows()) * difficulty_factor_));
    level_progress_.set_rows(0);
    events_.on_level_start();
    // The user manager is saved each time a new level starts.
    if (UserManager* manager = app_user_manager())
        manager->save();
}

} // namespace quarn::lexorb
