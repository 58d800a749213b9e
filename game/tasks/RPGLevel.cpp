/*
 * Keeps the three current tasks of the RPG mode and refills them from a cyclic pool. TaskPool
 * reads the common tasks from the tasks file and hands out clones in file order. Each time it
 * wraps, it raises a price multiplier by difficult_inc. RPGLevel holds the tasks with their
 * remaining counts and passes game events to the unfinished ones. When a task completes, it shows
 * a hint, plays a sound and calls back by index. RPGLevelManager fills the first three tasks,
 * binds that callback, replaces each completed task from the pool and awards its price. Streams
 * hold only the pool's position and multiplier; its items always come from the file.
 */
#include "game/tasks/RPGLevel.h"

#include "core/ContainerStream.h"
#include "core/Exception.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/app/Utilities.h"
#include "game/core/GameStat.h"
#include "game/effects/FloatingPoints.h"
#include "game/effects/InterfaceHints.h"
#include "tinbox/ConfigAttribute.h"
#include "tinbox/XmlDocument.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>

// Registers both classes with the stream factory under these name strings.
QUARN_STREAM_FACTORY(quarn::lexorb::RPGLevel, "class quarn::lexorb::RPGLevel");
QUARN_STREAM_FACTORY(quarn::lexorb::RPGLevelManager, "class quarn::lexorb::RPGLevelManager");

namespace quarn::lexorb {

namespace {

// Written first in every record this file saves; readers here skip it without checking.
constexpr std::uint32_t record_version = 0;

void read_version(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
}

// The u32 is converted back to int, so negative counts and prices written as u32 come back as the
// same values.
int read_int(io::IStream& in)
{
    std::uint32_t value = 0;
    in.read_u32(value);
    return static_cast<int>(value);
}

// Why the entry's attributes cannot make a task to hand out; empty when they can.
std::string unusable(const std::map<std::string, std::string>& attributes, const RPGTask* task)
{
    // Checks run in order and the first failure is the reason; word tasks need both a word
    // attribute and a non-empty pattern.
    if (!task)
        return "unknown type";
    if (!attributes.contains("price"))
        return "no price";
    if (const auto* word = dynamic_cast<const RPGTaskConcreteWord*>(task)) {
        if (!attributes.contains("word") || word->pattern().empty())
            return "no word";
        if (word->pattern()[0] == '*' && word->word() == "none")
            return "no dictionary word for " + word->pattern();
    }
    if (const auto* letter = dynamic_cast<const RPGTaskLetter*>(task); letter && letter->letter() == '\0')
        return "no letter";
    if (const auto* length = dynamic_cast<const RPGTaskWordLen*>(task); length && length->length() <= 0)
        return "no word length";
    return {};
}

// A number of the tasks file: a text that is not one (out of range or not finite
// included) is logged with the file and the key, then its conversion error is thrown.
template <class Value>
Value task_value(const std::string& file, const std::string& key, const std::string& text)
{
    // The rethrow leaves read uncaught, so one bad number in the file makes the TaskPool
    // constructor throw.
    try {
        return static_cast<Value>(tinbox::ConfigAttribute(text));
    } catch (const std::domain_error& error) {
        log_text(game_log(), file.c_str()) << ": " << key << " = \"" << text << "\": " << error.what() << '\n';
        throw;
    }
}

// A task's price at the multiplier, rounded half up; empty when that is no int.
std::optional<int> price_at(int price, float multiplier)
{
    // Adding 0.5 before truncation rounds half up: price 25 at multiplier 1.5 gives 37.5 + 0.5 =
    // 38. The negated range test also rejects NaN, since every comparison with NaN is false.
    const float value = static_cast<float>(price) * multiplier + 0.5f;
    // 2^31 is the first float past the int range.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

// ---- TaskPool

TaskPool::TaskPool() : TaskPool(tasks_file_path()) {}

TaskPool::TaskPool(const std::string& file)
{
    read(file);
    if (items_.empty())
        log_text(game_log(), "No tasks to hand out from ") << file << '\n';
}

void TaskPool::read(const std::string& file)
{
    tinbox::xml::Document document;
    // A missing or empty document leaves the pool empty, with file_ unset.
    if (!document.load(file) || document.nodes().empty()) {
        log_text(game_log(), "Can't read the tasks file ") << file << '\n';
        return;
    }
    const tinbox::xml::NodePtr section = tinbox::xml::find_node(document.nodes(), "root/common_tasks");
    if (!section) {
        log_text(game_log(), "The tasks file has no common_tasks: ") << file << '\n';
        return;
    }
    // Set only once the section is found; next uses it to name the file in its errors.
    file_ = file;
    // Without difficult_inc the increment stays 0, so prices never grow across wraps.
    if (const std::string* step = section->attribute("difficult_inc"))
        difficult_inc_ = task_value<float>(file, "common_tasks/@difficult_inc", *step);
    else
        log_text(game_log(), "The common tasks have no difficult_inc: ") << file << '\n';
    int number = 0;
    for (const tinbox::xml::NodePtr& child : section->children) {
        // Counts every child, skipped ones too, so the logged number is the entry's position in
        // the file.
        ++number;
        std::map<std::string, std::string> attributes;
        for (const tinbox::xml::Attribute& attribute : child->attributes)
            attributes[attribute.name] = attribute.value;
        RPGTaskRef task = create_task_by_type(attributes);
        if (const std::string why = unusable(attributes, task.get()); !why.empty()) {
            log_text(game_log(), "Skipped common task ") << number << " of " << file << ": " << why << '\n';
            continue;
        }
        PricedTask item;
        item.task = std::move(task);
        const std::string key = "common_tasks/" + child->name + "/@price";
        item.price = task_value<int>(file, key, attributes["price"]);
        // Pushed only for kept entries, so price_keys_[i] always belongs to items_[i].
        price_keys_.push_back(key);
        const auto count = attributes.find("count");
        // No count means 1; a count text that is no number becomes 0 through atoi.
        item.count = count == attributes.end() ? 1 : std::atoi(count->second.c_str());
        items_.push_back(std::move(item));
    }
}

PricedTask TaskPool::next()
{
    if (items_.empty())
        return {};
    // The wrap happens on the call after the last item, not at it. With three items and an
    // increment of 0.25, calls 1 to 3 price at 1.0 and call 4 at 1.25. A negative index from a
    // loaded stream also restarts here, with a raise.
    if (next_index_ < 0 || next_index_ >= static_cast<int>(items_.size())) {
        multiplier_ += difficult_inc_;
        next_index_ = 0;
    }
    const PricedTask& item = items_[static_cast<std::size_t>(next_index_)];
    PricedTask result;
    // A clone, so the handed-out task never shares state with the pool's template.
    result.task = item.task->clone();
    const std::optional<int> price = price_at(item.price, multiplier_);
    // The throw leaves next_index_ where it was, so the next call tries the same item again; a
    // raise made above stays.
    if (!price) {
        const std::string& key = price_keys_[static_cast<std::size_t>(next_index_)];
        log_text(game_log(), file_.c_str()) << ": " << key << " = \"" << item.price << "\" times " << multiplier_
                                            << ": Cannot convert value to Int\n";
        throw_domain_error({"game/tasks/RPGLevel", __LINE__, "quarn::lexorb::TaskPool::next"}, "Cannot convert value to Int");
    }
    result.price = *price;
    result.count = item.count;
    ++next_index_;
    return result;
}

void TaskPool::save(io::OStream& out) const
{
    out.write_u32(record_version);
    out.write_u32(static_cast<std::uint32_t>(next_index_));
    // The float's bits are stored as they are, so the multiplier loads back exactly.
    out.write_u32(std::bit_cast<std::uint32_t>(multiplier_));
}

void TaskPool::load(io::IStream& in)
{
    read_version(in);
    // Not range-checked here; next treats an out-of-range index as a wrap.
    next_index_ = read_int(in);
    std::uint32_t bits = std::bit_cast<std::uint32_t>(multiplier_);
    in.read_u32(bits);
    // A short stream keeps the current multiplier.
    if (in.failed())
        return;
    // Only a damaged profile holds a multiplier at which the pool cannot price its tasks;
    // taken in, it would fail the game at the next completed task.
    const float multiplier = std::bit_cast<float>(bits);
    // Checked against the items read from the current file, not the ones that were there when the
    // game was saved.
    if (!prices_fit(multiplier)) {
        in.fail_data(io::Stream::failbit, "Task pool multiplier out of range.");
        return;
    }
    multiplier_ = multiplier;
}

bool TaskPool::prices_fit(float multiplier) const
{
    return std::isfinite(multiplier) &&
           std::all_of(items_.begin(), items_.end(), [&](const PricedTask& item) {
               return price_at(item.price, multiplier).has_value();
           });
}

// ---- RPGLevel

void RPGLevel::save(io::OStream& out) const
{
    out.write_u32(record_version);
    out.write_u32(static_cast<std::uint32_t>(tasks_.size()));
    for (const LevelTask& task : tasks_) {
        if (out.failed())
            break;
        // Two version words per task; load skips both.
        out.write_u32(record_version);
        out.write_u32(record_version);
        io::write_shared(out, task.task);
        out.write_u32(static_cast<std::uint32_t>(task.count));
        out.write_u32(static_cast<std::uint32_t>(task.price));
        out.write_u32(static_cast<std::uint32_t>(task.remaining));
    }
    io::write_weak(out, game_);
}

void RPGLevel::load(io::IStream& in)
{
    read_version(in);
    tasks_.clear();
    std::uint32_t count = 0;
    in.read_u32(count);
    // A count equal to io::detail::count_marker is followed by the real count.
    if (count == io::detail::count_marker)
        in.read_u32(count);
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        LevelTask task;
        read_version(in);
        read_version(in);
        io::read_shared(in, task.task);
        task.count = read_int(in);
        task.price = read_int(in);
        task.remaining = read_int(in);
        // A task whose fields did not all read is dropped.
        if (!in.failed())
            tasks_.push_back(std::move(task));
    }
    io::read_weak(in, game_);
}

void RPGLevel::add_task(const PricedTask& task)
{
    LevelTask entry;
    static_cast<PricedTask&>(entry) = task;
    // A new entry starts with its full count to do.
    entry.remaining = task.count;
    tasks_.push_back(std::move(entry));
}

void RPGLevel::replace_task(const PricedTask& task, int remaining, int index)
{
    // at() throws std::out_of_range for an index past the end.
    LevelTask& entry = tasks_.at(static_cast<std::size_t>(index));
    static_cast<PricedTask&>(entry) = task;
    entry.remaining = remaining;
}

const LevelTask& RPGLevel::entry(int index) const
{
    // Checked first because the cast would turn a negative index into a huge one.
    if (index < 0)
        throw std::out_of_range("RPGLevel::entry: index out of range");
    return tasks_.at(static_cast<std::size_t>(index));
}

int RPGLevel::task_remaining(int index) const
{
    return entry(index).remaining;
}

int RPGLevel::task_total(int index) const
{
    return entry(index).count;
}

float RPGLevel::task_progress(int index) const
{
    const LevelTask& task = entry(index);
    if (task.count == 0)
        return 1.0f;
    // Count 5 with 2 remaining gives 3 / 5 = 0.6.
    return static_cast<float>(task.count - task.remaining) / static_cast<float>(task.count);
}

int RPGLevel::remaining_of(const RPGTask* task) const
{
    // Matched by pointer identity, not by task contents.
    for (const LevelTask& entry : tasks_)
        if (entry.task.get() == task)
            return entry.remaining;
    return 0;
}

int RPGLevel::total_of(const RPGTask* task) const
{
    for (const LevelTask& entry : tasks_)
        if (entry.task.get() == task)
            return entry.count;
    return 0;
}

int RPGLevel::letter_demand(char letter) const
{
    int demand = 0;
    for (const LevelTask& entry : tasks_)
        if (entry.task)
            demand += entry.task->letter_count(letter) * entry.remaining;
    return demand;
}

bool RPGLevel::progress(RPGTask* task, int amount)
{
    std::size_t index = 0;
    // Finds the entry by pointer; a task not in the level is not progressed.
    while (index < tasks_.size() && tasks_[index].task.get() != task)
        ++index;
    if (index == tasks_.size())
        return false;
    LevelTask& entry = tasks_[index];
    // A complete entry is done with: it neither completes nor pays again.
    if (entry.remaining <= 0)
        return false;
    // Overshoot is allowed here: 2 remaining less 3 gives -1, which still completes and is then
    // set to 0.
    entry.remaining -= amount;
    if (entry.remaining > 0)
        return false;
    if (Game* game = linked_game(game_)) {
        if (InterfaceHintList* hints = game->interface_hints())
            hints->add(std::make_shared<TaskCompleteInerfaceHint>(task->icon_blocks()));
    }
    play_skin_sound(tinbox::Skin::instance(), "root/sounds/task_complete");
    // Set to 0 before the callback, which may overwrite this entry with a new task.
    entry.remaining = 0;
    if (on_complete_)
        on_complete_(static_cast<int>(index));
    return true;
}

void RPGLevel::task_words(std::vector<std::string>& out) const
{
    for (const LevelTask& entry : tasks_)
        if (const auto* word = dynamic_cast<const RPGTaskConcreteWord*>(entry.task.get()))
            out.push_back(word->word());
}

template <class Pass>
void RPGLevel::pass_on(const Pass& pass)
{
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        // Uses the size each pass and skips complete or empty entries, so a task replaced during
        // the loop is reached with its new entry.
        if (tasks_[i].remaining <= 0 || !tasks_[i].task)
            continue;
        // Held here: a task replaced in its own handler stays alive until it returns.
        const RPGTaskRef task = tasks_[i].task;
        pass(*task);
    }
}

void RPGLevel::on_word_submitted(Word* word)
{
    pass_on([word](RPGTask& task) { task.on_word_submitted(word); });
}

void RPGLevel::on_letters_removed(const std::string& letters)
{
    pass_on([&letters](RPGTask& task) { task.on_letters_removed(letters); });
}

void RPGLevel::on_new_row()
{
    pass_on([](RPGTask& task) { task.on_new_row(); });
}

void RPGLevel::on_points(int points, bool counted)
{
    pass_on([points, counted](RPGTask& task) { task.on_points(points, counted); });
}

// ---- RPGLevelManager

RPGLevelManager::RPGLevelManager() = default;

// Reads the tasks file through TaskPool's default constructor.
RPGLevelManager::RPGLevelManager(GameLink game) : RPGLevelManager(std::move(game), TaskPool()) {}

RPGLevelManager::RPGLevelManager(GameLink game, TaskPool pool) : game_(std::move(game)), pool_(std::move(pool))
{
    level_ = std::make_shared<RPGLevel>(game_);
    // Up to three tasks; fewer when the pool is empty. The first three calls to next price at
    // multiplier 1.0.
    for (int i = 0; i < 3 && !pool_.empty(); ++i) {
        PricedTask item = pool_.next();
        // The task is linked to the level before the level holds it.
        item.task->set_level(level_);
        level_->add_task(item);
    }
    // Binds after the level exists; bind does nothing without one.
    bind();
}

// A copy shares the level; the level keeps calling back into the original.
RPGLevelManager::RPGLevelManager(const RPGLevelManager& other)
    : LetterDemandSource(other), GameEventListener(other), level_(other.level_), game_(other.game_),
      pool_(other.pool_)
{
}

RPGLevelManager::~RPGLevelManager()
{
    // The callback captures this, so it is cleared before the manager goes away.
    if (level_)
        level_->set_task_complete_callback({});
}

void RPGLevelManager::bind()
{
    if (level_)
        level_->set_task_complete_callback([this](int index) { on_task_complete(index); });
}

void RPGLevelManager::save(io::OStream& out) const
{
    out.write_u32(record_version);
    io::write_shared(out, level_);
    io::write_weak(out, game_);
    pool_.save(out);
}

void RPGLevelManager::load(io::IStream& in)
{
    read_version(in);
    io::read_shared(in, level_);
    io::read_weak(in, game_);
    pool_.load(in);
    // The loaded level is a new object, so the callback is bound again.
    bind();
}

int RPGLevelManager::letter_demand(char letter) const
{
    return level_ ? level_->letter_demand(letter) : 0;
}

void RPGLevelManager::on_task_complete(int index)
{
    // A copy, taken before replace_task overwrites the entry, so the old price is still paid
    // below.
    const LevelTask old = level_->entry(index);
    // Without a pool (a tasks file lost since the game was saved), or when the pool's
    // file gives a price that is no number at the multiplier reached, the completed task
    // keeps its place: the level goes on, and the task still pays.
    PricedTask item;
    try {
        item = pool_.next();
    } catch (const std::exception& error) {
        log_text(game_log(), "No task replaces the completed one: ") << error.what() << '\n';
    }
    // With no new task the completed entry stays in place with remaining 0, so it will not
    // complete again.
    if (item.task) {
        // The replaced task is unlinked from the level before the new one is linked.
        if (old.task)
            old.task->set_level({});
        item.task->set_level(level_);
        // The new task starts with its full count.
        level_->replace_task(item, item.count, index);
    }
    Game* game = linked_game(game_);
    if (!game)
        return;
    // The old price goes to the game's stats and to the floating points shown at the skin's
    // rpg_levels position. Without a skin, the default point is used.
    if (GameStat* stat = game->game_stat())
        stat->add_points(old.price);
    const tinbox::Skin* skin = tinbox::Skin::instance();
    show_floating_points(game->floating_points(), "tasks", old.price,
                         skin ? skin->position("root/game/rpg_levels") : Zesty::Point());
}

void RPGLevelManager::on_word_submitted(Word* word)
{
    if (level_)
        level_->on_word_submitted(word);
}

void RPGLevelManager::on_letters_removed(const std::string& letters)
{
    if (level_)
        level_->on_letters_removed(letters);
}

void RPGLevelManager::on_new_row()
{
    if (level_)
        level_->on_new_row();
}

void RPGLevelManager::on_points(int points, bool counted)
{
    if (level_)
        level_->on_points(points, counted);
}

} // namespace quarn::lexorb
