#pragma once
#include "core/StreamObject.h"
#include "game/core/Game.h"
#include "game/core/GameEventListener.h"
#include "game/tasks/RPGTask.h"
#include "game/words/SymbolStat.h"
#include "game/words/Vocabulary.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarn::lexorb {

// A task with the points it pays and the count it requires.
struct PricedTask {
    RPGTaskRef task;
    int price = 0;
    int count = 0;
};

// The common tasks of the tasks file, handed out in file order and cycled; every wrap
// raises the prices by difficult_inc.
class TaskPool {
public:
    // Reads the game's tasks file.
    TaskPool();
    // An unreadable file, a missing common_tasks or a pool without a usable entry is
    // logged and leaves the pool empty; entries that cannot make a task are skipped.
    explicit TaskPool(const std::string& file);

    // The next task, a fresh clone; an empty pool gives an empty task. A price that is no
    // int at the multiplier reached is logged and thrown as std::domain_error.
    PricedTask next();
    bool empty() const { return items_.empty(); }
    const std::vector<PricedTask>& items() const { return items_; }
    int next_index() const { return next_index_; }
    float multiplier() const { return multiplier_; }
    float difficult_inc() const { return difficult_inc_; }

    // Record version 0, next index, multiplier; the items come from the file. A stored
    // multiplier at which an item's price is no int (not finite included) is damage: the
    // stream fails.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    void read(const std::string& file);
    // Whether every item's price at the multiplier is an int.
    bool prices_fit(float multiplier) const;

    std::vector<PricedTask> items_;
    std::vector<std::string> price_keys_; // per item, for the errors of next()
    std::string file_;
    int next_index_ = 0;
    float multiplier_ = 1.0f;
    float difficult_inc_ = 0.0f;
};

struct LevelTask : PricedTask {
    int remaining = 0;
};

// The three current tasks.
class RPGLevel : public TaskWordSource, public GameEventListener {
public:
    using CompleteCallback = std::function<void(int index)>;

    RPGLevel() = default;
    explicit RPGLevel(GameLink game) : game_(std::move(game)) {}

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    void add_task(const PricedTask& task);
    void replace_task(const PricedTask& task, int remaining, int index);
    void set_task_complete_callback(CompleteCallback callback) { on_complete_ = std::move(callback); }

    int task_count() const { return static_cast<int>(tasks_.size()); }
    // These throw std::out_of_range for a bad index.
    const LevelTask& entry(int index) const;
    int task_remaining(int index) const;
    int task_total(int index) const;
    // 1.0 for a task that requires nothing.
    float task_progress(int index) const;

    // The entry holding the task; 0 when none does.
    int remaining_of(const RPGTask* task) const;
    int total_of(const RPGTask* task) const;

    int letter_demand(char letter) const;
    // True when this call completed the task.
    bool progress(RPGTask* task, int amount);

    void task_words(std::vector<std::string>& out) const override;

    void on_word_submitted(Word* word) override;
    void on_letters_removed(const std::string& letters) override;
    void on_new_row() override;
    void on_points(int points, bool counted) override;

private:
    template <class Pass>
    void pass_on(const Pass& pass);

    GameLink game_;
    std::vector<LevelTask> tasks_;
    CompleteCallback on_complete_;
};

// Owns the RPG level for the whole game and refills it from the pool.
class RPGLevelManager : public LetterDemandSource, public GameEventListener {
public:
    // For loading: no level; the pool is read from the game's tasks file.
    RPGLevelManager();
    // A new level of three tasks from the game's tasks file.
    explicit RPGLevelManager(GameLink game);
    // The same from a pool of the caller's.
    RPGLevelManager(GameLink game, TaskPool pool);
    RPGLevelManager(const RPGLevelManager& other);
    RPGLevelManager& operator=(const RPGLevelManager&) = delete;
    // A level that outlives its manager no longer calls back into it.
    ~RPGLevelManager() override;

    // Record version 0, the level (shared), the game link, then the pool's position.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    const std::shared_ptr<RPGLevel>& level() const { return level_; }
    const TaskPool& pool() const { return pool_; }

    int letter_demand(char letter) const override;

    void on_word_submitted(Word* word) override;
    void on_letters_removed(const std::string& letters) override;
    void on_new_row() override;
    void on_points(int points, bool counted) override;

private:
    void on_task_complete(int index);
    void bind();

    std::shared_ptr<RPGLevel> level_;
    GameLink game_;
    TaskPool pool_;
};

} // namespace quarn::lexorb
