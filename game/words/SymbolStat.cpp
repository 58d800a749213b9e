/*
 * Gathers the letter statistics that feed the letter generator and makes them persistable objects.
 * VocabularySymbolStat counts words, letters and occurrences of each letter over a vocabulary
 * once. BoardStat and TaskLetterProbMultiplier hold weak links to the board and to the task
 * source, so they never keep those alive and fall back to neutral values once a link expires. Each
 * record starts with version 0, and the weak links are written through the shared-object stream
 * helpers.
 */
#include "game/words/SymbolStat.h"

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/words/Vocabulary.h"
#include "tinbox/FlatXmlDocument.h"

#include <stdexcept>

namespace quarn::lexorb {

QUARN_STREAM_FACTORY(quarn::lexorb::TaskLetterProbMultiplier, "class quarn::lexorb::TaskLetterProbMultiplier");
QUARN_STREAM_FACTORY(quarn::lexorb::BoardStat, "class quarn::lexorb::BoardStat");
QUARN_STREAM_FACTORY(quarn::lexorb::VocabularySymbolStat, "class quarn::lexorb::VocabularySymbolStat");

namespace {

constexpr std::uint32_t record_version = 0;
constexpr const char* multiplier_key = "task_letter_prob_multiplier/@multiplier";

} // namespace

VocabularySymbolStat::VocabularySymbolStat(Vocabulary& vocabulary)
{
    std::string word;
    // Each byte of a word counts as one letter, so "abca" adds 1 word and 4 letters, 2 to 'a', and
    // 1 to each of 'b' and 'c'. max_word_length_ is in bytes too.
    for (bool more = vocabulary.first_word(word); more; more = vocabulary.next_word(word)) {
        ++word_count_;
        const auto length = static_cast<std::int32_t>(word.size());
        letter_total_ += length;
        if (length > max_word_length_)
            max_word_length_ = length;
        for (char letter : word)
            ++letter_counts_[letter];
    }
}

void VocabularySymbolStat::save(io::OStream& out) const
{
    out.write_u32(record_version);
    out.write(word_count_);
    out.write(letter_total_);
    out.write(max_word_length_);
    io::write_map(out, letter_counts_);
}

void VocabularySymbolStat::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(word_count_);
    in.read(letter_total_);
    in.read(max_word_length_);
    io::read_map(in, letter_counts_);
}

std::int32_t VocabularySymbolStat::letter_count(char letter) const
{
    const auto it = letter_counts_.find(letter);
    return it == letter_counts_.end() ? 0 : it->second;
}

void BoardStat::save(io::OStream& out) const
{
    out.write_u32(record_version);
    io::write_weak(out, board_);
}

void BoardStat::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_weak(in, board_);
}

float BoardStat::share(char letter) const
{
    // An expired board gives 0.0, the same as a letter the board lacks.
    const std::shared_ptr<BoardLetters> board = board_.lock();
    if (!board)
        return 0.0f;
    const BoardLetters::Count count = board->count_letter(letter);
    // Checking visible first avoids dividing by zero. With 20 visible cells, 3 of which carry the
    // letter, the share is 0.15.
    if (count.visible <= 0 || count.with_letter <= 0)
        return 0.0f;
    return static_cast<float>(count.with_letter) / static_cast<float>(count.visible);
}

TaskLetterProbMultiplier::TaskLetterProbMultiplier(std::weak_ptr<LetterDemandSource> tasks)
    : TaskLetterProbMultiplier(std::move(tasks), levels_file_path())
{
}

TaskLetterProbMultiplier::TaskLetterProbMultiplier(std::weak_ptr<LetterDemandSource> tasks,
                                                   const std::string& levels_file)
    : tasks_(std::move(tasks))
{
    tinbox::FlatXmlDocument document;
    // An unreadable file keeps the default multiplier and logs nothing, unlike a missing key.
    if (!document.load(levels_file.c_str()))
        return;
    if (!document.has_key(multiplier_key)) {
        // 0.0 here would make a letter the tasks need undrawable while it is rare.
        log_text(game_log(), "No ") << multiplier_key << " in " << levels_file
                                    << "; the task letter multiplier stays 1.0\n";
        return;
    }
    try {
        // has_key was checked above, so the value here never comes from the 1.0 fallback; a text
        // that is not a number throws instead.
        multiplier_ = document.get_float(multiplier_key, 1.0f);
    } catch (const std::domain_error& error) {
        log_text(game_log(), levels_file.c_str()) << ": " << multiplier_key << ": " << error.what() << '\n';
        throw;
    }
}

void TaskLetterProbMultiplier::save(io::OStream& out) const
{
    out.write_u32(record_version);
    io::write_weak(out, tasks_);
    out.write(multiplier_);
}

void TaskLetterProbMultiplier::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_weak(in, tasks_);
    in.read(multiplier_);
}

float TaskLetterProbMultiplier::multiplier(char letter) const
{
    const std::shared_ptr<LetterDemandSource> tasks = tasks_.lock();
    // The multiplier applies only while the task source is alive and still needs at least one of
    // the letter; otherwise the letter is left at 1.0.
    if (tasks && tasks->letter_demand(letter) > 0)
        return multiplier_;
    return 1.0f;
}

} // namespace quarn::lexorb
