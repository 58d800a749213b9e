#pragma once
#include "core/StreamObject.h"
#include "game/core/GameEventListener.h"
#include "game/effects/InterfaceHints.h"

#include <map>
#include <memory>
#include <string>

namespace Zesty {
class Font;
class Image;
class MemoryImage;
} // namespace Zesty

namespace quarn {
class TextArguments;
}

namespace quarn::lexorb {

class RPGLevel;

// One task of the RPG level. A task counts one game event and reports its progress to
// the level that holds it; the pool's prototypes are never linked to a level.
class RPGTask : public io::Object, public GameEventListener {
public:
    RPGTask();
    RPGTask(const RPGTask& other);
    RPGTask& operator=(const RPGTask&) = delete;
    ~RPGTask() override;

    // Record version 0, then the level link as a weak reference.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    // Made on first use and kept by the task.
    virtual Zesty::Image* icon() = 0;
    // How many of the letter the task needs per unit of its count.
    virtual int letter_count(char letter) const = 0;
    // The text for the current state; only for a task that sits in a level.
    virtual std::string description() = 0;
    // A new unlinked task of the same kind and parameters.
    virtual std::shared_ptr<RPGTask> clone() const = 0;

    void set_level(std::weak_ptr<RPGLevel> level) { level_ = std::move(level); }
    // The level holding the task; throws std::logic_error when there is none.
    RPGLevel& level() const;
    bool is_linked() const { return !level_.expired(); }

    // What the task-complete hint animates; the task control sets the position.
    TaskIcon& icon_blocks() { return icon_blocks_; }
    const TaskIcon& icon_blocks() const { return icon_blocks_; }

protected:
    // Reports progress to the level when the task sits in one.
    void report(int amount);
    // The description text of the directory for the current remaining count.
    std::string describe(const std::string& directory, const TextArguments& arguments) const;
    int remaining() const;
    int total() const;

private:
    std::weak_ptr<RPGLevel> level_;
    TaskIcon icon_blocks_;
};

using RPGTaskRef = std::shared_ptr<RPGTask>;

// Spell a given word; a pattern of '*' and a length draws a dictionary word.
class RPGTaskConcreteWord : public RPGTask {
public:
    RPGTaskConcreteWord();
    explicit RPGTaskConcreteWord(const std::string& pattern);
    // Only clone copies a word task; this throws "NOT IMPLEMENTED".
    RPGTaskConcreteWord(const RPGTaskConcreteWord& other);
    ~RPGTaskConcreteWord() override;

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    Zesty::Image* icon() override;
    int letter_count(char letter) const override;
    std::string description() override;
    RPGTaskRef clone() const override;
    void on_word_submitted(Word* word) override;

    const std::string& word() const { return word_; }
    const std::string& pattern() const { return pattern_; }

private:
    std::string word_;
    std::string pattern_;
    std::unique_ptr<Zesty::MemoryImage> icon_;
};

// Use a letter a number of times.
class RPGTaskLetter : public RPGTask {
public:
    RPGTaskLetter();
    explicit RPGTaskLetter(char letter);
    RPGTaskLetter(const RPGTaskLetter& other);
    ~RPGTaskLetter() override;

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    Zesty::Image* icon() override;
    int letter_count(char letter) const override;
    std::string description() override;
    RPGTaskRef clone() const override;
    void on_letters_removed(const std::string& letters) override;

    char letter() const { return letter_; }

private:
    char letter_ = 0;
    std::unique_ptr<Zesty::MemoryImage> icon_;
};

// Submit words of at least a given length.
class RPGTaskWordLen : public RPGTask {
public:
    // The font of the least length written beside the icon's block.
    static constexpr const char* font_path = "root/rpg_tasks/word_len/font";

    RPGTaskWordLen();
    explicit RPGTaskWordLen(int length);
    RPGTaskWordLen(const RPGTaskWordLen& other);
    ~RPGTaskWordLen() override;

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    Zesty::Image* icon() override;
    int letter_count(char letter) const override;
    std::string description() override;
    RPGTaskRef clone() const override;
    void on_word_submitted(Word* word) override;

    int length() const { return length_; }

private:
    int length_ = 0;
    std::unique_ptr<Zesty::MemoryImage> icon_;
};

// See new rows arrive.
class RPGFirstRowTask : public RPGTask {
public:
    RPGFirstRowTask();
    RPGFirstRowTask(const RPGFirstRowTask& other);
    ~RPGFirstRowTask() override;

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    Zesty::Image* icon() override;
    int letter_count(char letter) const override;
    std::string description() override;
    RPGTaskRef clone() const override;
    void on_new_row() override;

private:
    std::unique_ptr<Zesty::MemoryImage> icon_;
};

// Score points.
class RPGTaskPoints : public RPGTask {
public:
    static constexpr const char* font_path = "root/rpg_tasks/points/font";

    // The font is the skin's, asked for when the icon is made.
    RPGTaskPoints();
    RPGTaskPoints(const RPGTaskPoints& other);
    ~RPGTaskPoints() override;

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    Zesty::Image* icon() override;
    int letter_count(char letter) const override;
    std::string description() override;
    RPGTaskRef clone() const override;
    void on_points(int points, bool counted) override;

private:
    std::unique_ptr<Zesty::MemoryImage> icon_;
};

// The task of one pool element's attributes; empty for an unknown type.
RPGTaskRef create_task_by_type(const std::map<std::string, std::string>& attributes);

} // namespace quarn::lexorb
