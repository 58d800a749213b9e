/*
 * Builds the weighted letter table the game draws cell letters from, and draws from it. The
 * constructor turns dictionary letter counts into weights (count over letter total). It then
 * replaces or adds the weights named by symbols_prob in the levels file, and finally scales them
 * by the symbols_multiplier factors of the local settings file, in that order. generate recomputes
 * every weight on each draw from the task multiplier and the board share, then picks a letter by
 * walking the cumulative weights up to a random point. save writes version 0, then the table, the
 * overrides, both weak links and max_weight_, in that order.
 */
#include "game/words/ValueGenerator.h"

#include "core/ContainerStream.h"
#include "core/Exception.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/words/SymbolStat.h"
#include "platform/system/crt_random.h"
#include "tinbox/ConfigAttribute.h"
#include "tinbox/FlatXmlDocument.h"
#include "tinbox/XmlDocument.h"

#include <cstdlib>
#include <stdexcept>

namespace quarn::lexorb {

QUARN_STREAM_FACTORY(quarn::lexorb::SymbolStatValueGenerator, "class quarn::lexorb::SymbolStatValueGenerator");

namespace {

constexpr std::uint32_t record_version = 0;

} // namespace

GeneratorFiles GeneratorFiles::game()
{
    return {levels_file_path(), local_settings_file_path()};
}

SymbolStatValueGenerator::SymbolStatValueGenerator(const VocabularySymbolStat& stat,
                                                   std::weak_ptr<TaskLetterProbMultiplier> task,
                                                   std::weak_ptr<BoardStat> board)
    : SymbolStatValueGenerator(stat, std::move(task), std::move(board), GeneratorFiles::game())
{
}

SymbolStatValueGenerator::SymbolStatValueGenerator(const VocabularySymbolStat& stat,
                                                   std::weak_ptr<TaskLetterProbMultiplier> task,
                                                   std::weak_ptr<BoardStat> board, const GeneratorFiles& files)
    : task_(std::move(task)), board_(std::move(board))
{
    const float total = static_cast<float>(stat.letter_total());
    for (const auto& [letter, count] : stat.letter_counts()) {
        // For example, 120 'e' among 1000 letters gives 0.12. max_weight_ keeps the largest such
        // weight for generate.
        const float weight = static_cast<float>(count) / total;
        if (weight > max_weight_)
            max_weight_ = weight;
        entries_.emplace_back(letter, weight);
    }

    read_overrides(files.levels);
    // An override replaces the weight of a letter already counted, or appends a letter the
    // dictionary lacks, such as the star letter.
    for (const auto& [letter, weight] : overrides_) {
        bool found = false;
        for (Entry& entry : entries_) {
            if (entry.first == letter) {
                entry.second = weight;
                found = true;
                break;
            }
        }
        if (!found)
            entries_.emplace_back(letter, weight);
    }

    // Local factors come last, so they scale overridden weights too; they do not update
    // max_weight_.
    apply_local_factors(files.local);
}

void SymbolStatValueGenerator::read_overrides(const std::string& levels_file)
{
    tinbox::FlatXmlDocument document;
    if (!document.load(levels_file.c_str()))
        return;
    tinbox::FlatXmlDocument::Map attributes;
    document.element_attributes("symbols_prob", attributes);
    for (const auto& [name, value] : attributes) {
        if (name.empty())
            continue;
        // Names are keyed by their first byte, except "star", which maps to the letter that stands
        // for any letter.
        const char letter = name == "star" ? star_letter : name.front();
        float weight = 0.0f;
        try {
            weight = static_cast<float>(tinbox::ConfigAttribute(value));
        } catch (const std::domain_error& error) {
            log_text(game_log(), levels_file.c_str())
                << ": symbols_prob/@" << name << " = \"" << value << "\": " << error.what() << '\n';
            throw;
        }
        // The largest override can raise max_weight_ above every dictionary weight.
        if (weight > max_weight_)
            max_weight_ = weight;
        // Of two names with the same first byte the first in name order counts.
        overrides_.emplace(letter, weight);
    }
}

void SymbolStatValueGenerator::apply_local_factors(const std::string& local_file)
{
    tinbox::xml::Document document;
    if (!document.load(local_file))
        return;
    const tinbox::xml::NodePtr factors = tinbox::xml::find_node(document.nodes(), "root/symbols_multiplier");
    if (!factors)
        return;
    // Children lacking symb or k, or with an empty symb, are skipped. A letter absent from the
    // table is ignored instead of added. A letter named twice is scaled twice, so k 2 given twice
    // gives 4 times its weight.
    for (const tinbox::xml::NodePtr& child : factors->children) {
        const std::string* symbol = child->attribute("symb");
        const std::string* factor = child->attribute("k");
        if (!symbol || symbol->empty() || !factor)
            continue;
        // Lenient: a text without a number gives 0.
        const float k = std::strtof(factor->c_str(), nullptr);
        for (Entry& entry : entries_) {
            if (entry.first == symbol->front()) {
                entry.second *= k;
                break;
            }
        }
    }
}

void SymbolStatValueGenerator::save(io::OStream& out) const
{
    out.write_u32(record_version);
    io::write_vector(out, entries_);
    io::write_map(out, overrides_);
    io::write_weak(out, task_);
    io::write_weak(out, board_);
    out.write(max_weight_);
}

void SymbolStatValueGenerator::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_vector(in, entries_);
    io::read_map(in, overrides_);
    io::read_weak(in, task_);
    io::read_weak(in, board_);
    in.read(max_weight_);
}

// A letter not in the table is left out; nothing is added.
void SymbolStatValueGenerator::set_probability(char letter, float weight)
{
    for (Entry& entry : entries_) {
        if (entry.first == letter) {
            entry.second = weight;
            return;
        }
    }
}

float SymbolStatValueGenerator::probability(char letter) const
{
    for (const Entry& entry : entries_) {
        if (entry.first == letter)
            return entry.second;
    }
    return 0.0f;
}

char SymbolStatValueGenerator::generate()
{
    // An empty table yields the zero byte instead of throwing.
    if (entries_.empty())
        return 0;
    const std::shared_ptr<TaskLetterProbMultiplier> task = task_.lock();
    const std::shared_ptr<BoardStat> board = board_.lock();

    std::vector<float> working(entries_.size());
    float sum = 0.0f;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const char letter = entries_[i].first;
        const float m = task ? task->multiplier(letter) : 1.0f;
        const float s = board ? board->share(letter) : 0.0f;
        // A demanded letter (m not 1.0) that covers at most a tenth of the board is lifted to m
        // times the largest weight. With m 2 and max_weight_ 0.12 it gets 0.24, whatever its own
        // weight. Any other letter keeps its stored weight.
        float w = (m == 1.0f || s > 0.1f) ? entries_[i].second : m * max_weight_;
        // A letter that already fills more of the board than its weight waits.
        if (s > w)
            w = 0.0f;
        working[i] = w;
        sum += w;
    }

    // x is crt_rand's value scaled by sum / 32767. With working weights {0.2, 0.3} and x 0.25, the
    // walk skips [0, 0.2) and returns the second letter from [0.2, 0.5). Letters with a working
    // weight of 0 have empty intervals and are never picked here.
    const float x = static_cast<float>(platform::crt_rand()) * sum * (1.0f / 32767.0f);
    float c = 0.0f;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (c <= x && x < c + working[i])
            return entries_[i].first;
        c += working[i];
    }
    // When x falls in no interval, for example when every working weight is 0, the last letter
    // with a non-zero stored weight is returned, even if its working weight is 0.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->second != 0.0f)
            return it->first;
    }
    // Reached only when every stored weight is 0.
    throw_runtime_error(SourceLocation{"SymbolStatValueGenerator", 205,
                                       "quarn::lexorb::SymbolStatValueGenerator::generate"},
                        "can't generate cell value");
}

} // namespace quarn::lexorb
