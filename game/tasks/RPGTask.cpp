/*
 * Implements five kinds of RPG-level task, each listening for one game event (a submitted word,
 * removed letters, a new row, scored points) and passing a count through report to the RPGLevel it
 * is weakly linked to. The level keeps the remaining and total counts, which description reads
 * back to choose and fill its text. Every record is written as a version number, then the base's
 * level link, then the kind's own fields, and load reads them in that same order. Icons are drawn
 * from the skin on the first icon() call, cached, and dropped on load so they match the loaded
 * parameters. create_task_by_type builds a task from one pool element's attribute map.
 */
#include "game/tasks/RPGTask.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "core/TextArguments.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Rect.h"
#include "game/app/App.h"
#include "game/app/Utilities.h"
#include "game/board/Word.h"
#include "game/cells/LetterImageCache.h"
#include "game/tasks/RPGLevel.h"
#include "game/words/Vocabulary.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// Registers each concrete task with the stream factory under the quoted class name, so a stream
// can make the right kind by name when it is read back.
QUARN_STREAM_FACTORY(quarn::lexorb::RPGTaskConcreteWord, "class quarn::lexorb::RPGTaskConcreteWord");
QUARN_STREAM_FACTORY(quarn::lexorb::RPGTaskLetter, "class quarn::lexorb::RPGTaskLetter");
QUARN_STREAM_FACTORY(quarn::lexorb::RPGTaskWordLen, "class quarn::lexorb::RPGTaskWordLen");
QUARN_STREAM_FACTORY(quarn::lexorb::RPGFirstRowTask, "class quarn::lexorb::RPGFirstRowTask");
QUARN_STREAM_FACTORY(quarn::lexorb::RPGTaskPoints, "class quarn::lexorb::RPGTaskPoints");

namespace quarn::lexorb {

namespace {

// Written at the head of every record in this file, base and subclass alike; read_version consumes
// it on load.
constexpr std::uint32_t record_version = 0;
// Neighbouring blocks of an icon overlap by this many pixels.
constexpr int block_overlap = 12;
// The block picture keeps half the overlap clear on each side of its tile.
constexpr int block_margin = block_overlap / 2;
// Between the word-length icon's tile and its length.
constexpr int length_gap = 3;
constexpr const char* symbol_block_path = "root/rpg_tasks/symbol_block";
constexpr const char* first_row_path = "root/rpg_tasks/first_row";

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The task icons");
}

// Reads the version only to step past it, so the fields after it line up with what save wrote; the
// value read is not compared.
void read_version(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
}

// The symbol block with the letter's white picture stretched over it. Without the
// application's letter pictures the block stays bare.
std::unique_ptr<Zesty::MemoryImage> letter_block(Zesty::Image* block, char letter)
{
    auto image = std::make_unique<Zesty::MemoryImage>();
    image->Create(block->GetWidth(), block->GetHeight());
    Zesty::Graphics graphics(image.get());
    graphics.DrawImage(block, 0, 0);
    App* app = App::instance();
    if (LetterImageCache* letters = app ? app->letter_images() : nullptr)
        graphics.DrawImageStretched(letters->get(letter), 0, 0, block->GetWidth(), block->GetHeight());
    return image;
}

// Where a text's ink lies: x from its pen, y from the top of its line. An image font's
// outline and shadow reach past the text's advance and its line, so a picture made as
// large as those cuts the last glyph's outline off along a straight line.
Zesty::Rect ink_of(Zesty::Font* font, const std::string& text)
{
    const int advance = font->GetStringWidth(text);
    const int height = font->GetHeight();
    // Outlines and shadows are a few pixels; a line's height on every side is ample.
    const int pad = height;
    // The probe leaves one line height of room on every side of the pen. For example, an advance
    // of 40 and a height of 20 give an 80×60 probe with the pen at x=20.
    Zesty::MemoryImage probe;
    probe.Create(advance + 2 * pad, height + 2 * pad);
    {
        Zesty::Graphics graphics(&probe);
        font->DrawString(&graphics, pad, pad + font->GetAscent(), text, Zesty::Color(255, 255, 255, 255),
                         Zesty::Rect(0, 0, 0, 0));
    }
    const std::uint32_t* pixels = probe.GetPixels();
    int left = probe.mWidth, top = probe.mHeight, right = -1, bottom = -1;
    // A pixel counts as ink when the top byte of its 32-bit value (alpha) is non-zero. Without
    // pixel data the loop is skipped and the fallback below applies.
    for (int y = 0; pixels && y < probe.mHeight; ++y)
        for (int x = 0; x < probe.mWidth; ++x)
            if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(probe.mWidth) +
                        static_cast<std::size_t>(x)] >>
                 24) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // No ink at all, as with empty text: the box is the advance by the line height.
    if (right < 0)
        return Zesty::Rect(0, 0, advance, height);
    // Subtracting pad turns probe coordinates into pen-relative ones. Ink from probe x=18 to 61
    // with pad 20 gives mX=-2 and width 44; a negative mX means the outline reaches left of the
    // pen.
    return Zesty::Rect(left - pad, top - pad, right - left + 1, bottom - top + 1);
}

// Overlapping letter blocks left to right; each block is handed to keep when given.
std::unique_ptr<Zesty::MemoryImage> block_row(const std::string& letters, TaskIcon* keep)
{
    Zesty::Image* block = skin().image(symbol_block_path);
    // Each block starts step pixels after the last. A block 60 wide gives a step of 48, so three
    // letters make an icon 3*48+12 = 156 wide, and the last block spans 96 to 156. An empty word
    // gives a width of 12.
    const int step = block->GetWidth() - block_overlap;
    auto icon = std::make_unique<Zesty::MemoryImage>();
    icon->Create(static_cast<int>(letters.size()) * step + block_overlap, block->GetHeight());
    Zesty::Graphics graphics(icon.get());
    // The hint is given the separate letter blocks and their spacing so it can animate them one by
    // one; any earlier blocks are dropped first.
    if (keep) {
        keep->blocks.clear();
        keep->step = step;
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
        std::shared_ptr<Zesty::MemoryImage> one = letter_block(block, letters[i]);
        graphics.DrawImage(one.get(), static_cast<int>(i) * step, 0);
        if (keep)
            keep->blocks.push_back(one);
    }
    return icon;
}

} // namespace

// ---- RPGTask

RPGTask::RPGTask() = default;
// Only the level link is copied; icon_blocks_ starts empty in the copy.
RPGTask::RPGTask(const RPGTask& other) : io::Object(other), GameEventListener(other), level_(other.level_) {}
RPGTask::~RPGTask() = default;

void RPGTask::save(io::OStream& out) const
{
    out.write_u32(record_version);
    io::write_weak(out, level_);
}

void RPGTask::load(io::IStream& in)
{
    read_version(in);
    io::read_weak(in, level_);
}

RPGLevel& RPGTask::level() const
{
    // Locking yields null once the level is gone or when the task was never linked, as with the
    // pool's prototypes.
    const std::shared_ptr<RPGLevel> level = level_.lock();
    if (!level)
        throw std::logic_error("The task sits in no level");
    // The level outlives the call: its manager (or its event loop) holds it.
    return *level;
}

void RPGTask::report(int amount)
{
    // An unlinked task drops its progress without error, so a prototype can receive events
    // harmlessly.
    if (const std::shared_ptr<RPGLevel> level = level_.lock())
        level->progress(this, amount);
}

// Both counts come from the level and throw through level() when the task is unlinked, and so does
// describe, which calls remaining().
int RPGTask::remaining() const
{
    return level().remaining_of(this);
}

int RPGTask::total() const
{
    return level().total_of(this);
}

std::string RPGTask::describe(const std::string& directory, const TextArguments& arguments) const
{
    // The remaining count chooses the subfolder: with the directory "letters" and 3 left, the key
    // is "root/task_descriptions/letters/not_complete/@p"; at 0 it uses "complete".
    const std::string key = "root/task_descriptions/" + directory + "/" +
                            (remaining() != 0 ? "not_complete/@p" : "complete/@p");
    return random_skin_text_with_params(key, arguments);
}

// ---- RPGTaskConcreteWord

RPGTaskConcreteWord::RPGTaskConcreteWord() = default;

RPGTaskConcreteWord::RPGTaskConcreteWord(const std::string& pattern) : word_(pattern), pattern_(pattern)
{
    // A pattern starting with '*' is replaced by a vocabulary word chosen from its
    // trailing_number. An empty draw becomes "none", so the draw still leaves a word.
    if (!word_.empty() && word_[0] == '*') {
        SimpleVocabulary vocabulary;
        word_ = vocabulary.random_word(trailing_number(word_));
        if (word_.empty())
            word_ = "none";
    }
}

RPGTaskConcreteWord::RPGTaskConcreteWord(const RPGTaskConcreteWord& other) : RPGTask(other)
{
    throw std::runtime_error("NOT IMPLEMENTED");
}

RPGTaskConcreteWord::~RPGTaskConcreteWord() = default;

void RPGTaskConcreteWord::save(io::OStream& out) const
{
    out.write_u32(record_version);
    // The base record (its own version and the level link) comes between this task's version and
    // its strings; load reads in the same order.
    RPGTask::save(out);
    out.write_string(word_);
    out.write_string(pattern_);
}

void RPGTaskConcreteWord::load(io::IStream& in)
{
    read_version(in);
    RPGTask::load(in);
    in.read_string(word_);
    in.read_string(pattern_);
    // The cached icon shows the old word, so it is dropped and redrawn on the next icon() call.
    icon_.reset();
}

Zesty::Image* RPGTaskConcreteWord::icon()
{
    // Passing icon_blocks() records the per-letter blocks for the completion hint.
    if (!icon_)
        icon_ = block_row(word_, &icon_blocks());
    return icon_.get();
}

int RPGTaskConcreteWord::letter_count(char letter) const
{
    int count = 0;
    // Counts every occurrence: "apple" with 'p' gives 2.
    for (char c : word_)
        count += c == letter ? 1 : 0;
    return count;
}

std::string RPGTaskConcreteWord::description()
{
    TextArguments arguments;
    arguments.add("%word%", word_.c_str());
    return describe("concrete_word", arguments);
}

RPGTaskRef RPGTaskConcreteWord::clone() const
{
    // The clone is built from the pattern, not the drawn word, so a '*' pattern draws a fresh word
    // for it.
    return std::make_shared<RPGTaskConcreteWord>(pattern_);
}

void RPGTaskConcreteWord::on_word_submitted(Word* word)
{
    // Each submission equal to the word counts as one unit.
    if (word && word->equals(word_))
        report(1);
}

// ---- RPGTaskLetter

RPGTaskLetter::RPGTaskLetter() = default;
RPGTaskLetter::RPGTaskLetter(char letter) : letter_(letter) {}
RPGTaskLetter::RPGTaskLetter(const RPGTaskLetter& other) : RPGTask(other), letter_(other.letter_) {}
RPGTaskLetter::~RPGTaskLetter() = default;

void RPGTaskLetter::save(io::OStream& out) const
{
    out.write_u32(record_version);
    RPGTask::save(out);
    out.write(letter_);
}

void RPGTaskLetter::load(io::IStream& in)
{
    read_version(in);
    RPGTask::load(in);
    in.read(letter_);
    icon_.reset();
}

Zesty::Image* RPGTaskLetter::icon()
{
    if (!icon_)
        icon_ = letter_block(skin().image(symbol_block_path), letter_);
    return icon_.get();
}

int RPGTaskLetter::letter_count(char letter) const
{
    return letter == letter_ ? 1 : 0;
}

std::string RPGTaskLetter::description()
{
    TextArguments arguments;
    arguments.add_int("%count%", remaining());
    // The letter is shown upper-cased in the text but compared as stored.
    arguments.add("%letter%", to_upper(std::string(1, letter_)).c_str());
    arguments.add_int("%total%", total());
    return describe("letters", arguments);
}

RPGTaskRef RPGTaskLetter::clone() const
{
    return std::make_shared<RPGTaskLetter>(letter_);
}

void RPGTaskLetter::on_letters_removed(const std::string& letters)
{
    int count = 0;
    for (char c : letters)
        count += c == letter_ ? 1 : 0;
    // All matching letters of one removal are reported together: "banana" with 'a' reports 3, and
    // a removal without the letter reports nothing.
    if (count >= 1)
        report(count);
}

// ---- RPGTaskWordLen

RPGTaskWordLen::RPGTaskWordLen() = default;
RPGTaskWordLen::RPGTaskWordLen(int length) : length_(length) {}
RPGTaskWordLen::RPGTaskWordLen(const RPGTaskWordLen& other) : RPGTask(other), length_(other.length_) {}
RPGTaskWordLen::~RPGTaskWordLen() = default;

void RPGTaskWordLen::save(io::OStream& out) const
{
    out.write_u32(record_version);
    RPGTask::save(out);
    // The length is stored as an unsigned 32-bit value; load casts it back to int.
    out.write_u32(static_cast<std::uint32_t>(length_));
}

void RPGTaskWordLen::load(io::IStream& in)
{
    read_version(in);
    RPGTask::load(in);
    std::uint32_t length = 0;
    in.read_u32(length);
    length_ = static_cast<int>(length);
    icon_.reset();
}

Zesty::Image* RPGTaskWordLen::icon()
{
    if (!icon_) {
        // One '?' block with the least length beside it ("5+"): a row of one block per
        // letter is too wide for the task column to show readably.
        Zesty::Image* block = skin().image(symbol_block_path);
        Zesty::Font* font = skin().font(font_path);
        // A negative length is shown as "0+"; a length of 5 gives "5+".
        const std::string text = std::to_string(std::max(length_, 0)) + "+";
        const std::unique_ptr<Zesty::MemoryImage> mark = letter_block(block, '?');
        // The length stands beside the tile itself, not beside the block's clear margin;
        // the picture holds its ink whole, outline and shadow included.
        const int text_x = block->GetWidth() - block_margin + length_gap;
        const Zesty::Rect ink = ink_of(font, text);
        // The width ends at the ink's right edge: ink with mX -2 and width 30 at x=57 gives
        // 57-2+30 = 85.
        const int width = text_x + ink.mX + ink.mWidth;
        // The icon is tall enough for whichever of the block or the ink is taller, and both are
        // centred vertically in it.
        const int height = std::max(block->GetHeight(), ink.mHeight);
        icon_ = std::make_unique<Zesty::MemoryImage>();
        icon_->Create(width, height);
        Zesty::Graphics graphics(icon_.get());
        graphics.DrawImage(mark.get(), 0, (height - block->GetHeight()) / 2);
        // The ink's top is placed at (height-ink.mHeight)/2, and the pen is moved by -mY+ascent
        // because ink_of measures y from the line top. Height 60, ink 24 tall with mY -2 and
        // ascent 16 puts the baseline at 18+2+16 = 36.
        font->DrawString(&graphics, text_x, (height - ink.mHeight) / 2 - ink.mY + font->GetAscent(), text,
                         Zesty::Color(255, 255, 255, 255), Zesty::Rect(0, 0, 0, 0));
    }
    return icon_.get();
}

int RPGTaskWordLen::letter_count(char) const
{
    return 0;
}

std::string RPGTaskWordLen::description()
{
    TextArguments arguments;
    arguments.add_int("%length%", length_);
    arguments.add_int("%count%", remaining());
    arguments.add_int("%total%", total());
    return describe("word_len", arguments);
}

RPGTaskRef RPGTaskWordLen::clone() const
{
    return std::make_shared<RPGTaskWordLen>(length_);
}

void RPGTaskWordLen::on_word_submitted(Word* word)
{
    // Any word at least the required length counts as one; longer words count the same.
    if (word && static_cast<int>(word->letters().size()) >= length_)
        report(1);
}

// ---- RPGFirstRowTask

RPGFirstRowTask::RPGFirstRowTask() = default;
RPGFirstRowTask::RPGFirstRowTask(const RPGFirstRowTask& other) : RPGTask(other) {}
RPGFirstRowTask::~RPGFirstRowTask() = default;

void RPGFirstRowTask::save(io::OStream& out) const
{
    out.write_u32(record_version);
    RPGTask::save(out);
}

void RPGFirstRowTask::load(io::IStream& in)
{
    read_version(in);
    RPGTask::load(in);
    icon_.reset();
}

Zesty::Image* RPGFirstRowTask::icon()
{
    if (!icon_) {
        Zesty::Image* picture = skin().image(first_row_path);
        icon_ = std::make_unique<Zesty::MemoryImage>();
        // The skin picture is copied into the task's own image, so this icon is cached and reset
        // like the others.
        icon_->Create(picture->GetWidth(), picture->GetHeight());
        Zesty::Graphics graphics(icon_.get());
        graphics.DrawImage(picture, 0, 0);
    }
    return icon_.get();
}

int RPGFirstRowTask::letter_count(char) const
{
    return 0;
}

std::string RPGFirstRowTask::description()
{
    TextArguments arguments;
    arguments.add_int("%count%", remaining());
    arguments.add_int("%total%", total());
    return describe("first_row", arguments);
}

RPGTaskRef RPGFirstRowTask::clone() const
{
    return std::make_shared<RPGFirstRowTask>();
}

void RPGFirstRowTask::on_new_row()
{
    // Each new row counts as one, whatever the row holds.
    report(1);
}

// ---- RPGTaskPoints

RPGTaskPoints::RPGTaskPoints() = default;
RPGTaskPoints::RPGTaskPoints(const RPGTaskPoints& other) : RPGTask(other) {}
RPGTaskPoints::~RPGTaskPoints() = default;

void RPGTaskPoints::save(io::OStream& out) const
{
    out.write_u32(record_version);
    RPGTask::save(out);
}

void RPGTaskPoints::load(io::IStream& in)
{
    read_version(in);
    RPGTask::load(in);
    icon_.reset();
}

Zesty::Image* RPGTaskPoints::icon()
{
    if (!icon_) {
        // Asked here rather than when the task is made: tasks are made and loaded
        // before (and without) the skin's fonts. The picture is the word's ink, outline
        // and shadow included.
        Zesty::Font* font = skin().font(font_path);
        const std::string text = "Points";
        const Zesty::Rect ink = ink_of(font, text);
        icon_ = std::make_unique<Zesty::MemoryImage>();
        // The icon is exactly the ink's size.
        icon_->Create(ink.mWidth, ink.mHeight);
        Zesty::Graphics graphics(icon_.get());
        // Drawing the pen at (-mX, ascent-mY) puts the ink's top-left corner at (0,0). With mX -2,
        // mY 1 and ascent 14, the pen goes to (2, 13).
        font->DrawString(&graphics, -ink.mX, font->GetAscent() - ink.mY, text, Zesty::Color(255, 255, 255, 255),
                         Zesty::Rect(0, 0, 0, 0));
    }
    return icon_.get();
}

int RPGTaskPoints::letter_count(char) const
{
    return 0;
}

std::string RPGTaskPoints::description()
{
    TextArguments arguments;
    arguments.add_int("%left%", remaining());
    arguments.add_int("%total%", total());
    return describe("points", arguments);
}

RPGTaskRef RPGTaskPoints::clone() const
{
    return std::make_shared<RPGTaskPoints>();
}

void RPGTaskPoints::on_points(int points, bool counted)
{
    // Only counted points are reported, and their whole amount goes to the level at once.
    if (counted)
        report(points);
}

// ---- the pool's factory

RPGTaskRef create_task_by_type(const std::map<std::string, std::string>& attributes)
{
    // Gives a pointer to the attribute's value, or null when the attribute is missing, so a
    // missing attribute can be told apart from an empty one.
    const auto value = [&](const char* name) -> const std::string* {
        const auto found = attributes.find(name);
        return found == attributes.end() ? nullptr : &found->second;
    };
    const std::string* type = value("type");
    if (!type)
        return nullptr;
    if (*type == "concrete_word") {
        const std::string* word = value("word");
        // Without a "word" attribute the pattern is empty; it has no '*', so the task keeps an
        // empty word.
        return std::make_shared<RPGTaskConcreteWord>(word ? *word : std::string());
    }
    if (*type == "letter") {
        const std::string* letter = value("letter");
        // A missing or empty "letter" gives the letter '\0'; only the first byte of a longer value
        // is used.
        return std::make_shared<RPGTaskLetter>(letter && !letter->empty() ? (*letter)[0] : '\0');
    }
    if (*type == "word_len") {
        const std::string* length = value("word_len");
        // The length is read from the "word_len" attribute; a missing or non-numeric value gives
        // 0, which any word satisfies.
        return std::make_shared<RPGTaskWordLen>(length ? std::atoi(length->c_str()) : 0);
    }
    if (*type == "first_row")
        return std::make_shared<RPGFirstRowTask>();
    if (*type == "points")
        return std::make_shared<RPGTaskPoints>();
    return nullptr;
}

} // namespace quarn::lexorb
