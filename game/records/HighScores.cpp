#include "game/records/HighScores.h"

#include "core/File.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/app/PlayerFiles.h"
#include "game/app/SaveFailureNotice.h"
#include "tinbox/XmlDocument.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace quarn::lexorb {

namespace {

// Written in front of the count by an older form of the file.
constexpr std::int32_t legacy_count_marker = -2;
constexpr std::int32_t record_version = 1;
// The table in the player's words.
constexpr const char* players_words = "the high scores";

std::unique_ptr<HighScores>& instance_slot()
{
    static std::unique_ptr<HighScores> table;
    return table;
}

} // namespace

HighScores::HighScores(std::string path, const std::string& defaults_path) : path_(std::move(path))
{
    load(defaults_path);
}

HighScores::HighScores(const HighScores& other) : entries_(other.entries_), capacity_(other.capacity_) {}

HighScores::~HighScores()
{
    save();
}

HighScores& HighScores::instance()
{
    // The log and the paths are made first, so that they outlive the table's last save.
    game_log();
    const std::string& path = high_scores_file_path();
    auto& table = instance_slot();
    if (!table)
        table = std::make_unique<HighScores>(path, default_scores_file_path());
    return *table;
}

void HighScores::reset_instance(std::unique_ptr<HighScores> table)
{
    instance_slot() = std::move(table);
}

int HighScores::insert(HighScoreEntry entry)
{
    std::erase_if(entries_, [&](const HighScoreEntry& old) { return old.in_progress && old.name == entry.name; });
    std::size_t place = 0;
    while (place < entries_.size() && entries_[place].points >= entry.points)
        ++place;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), std::move(entry));
    const std::size_t capacity = capacity_ > 0 ? static_cast<std::size_t>(capacity_) : 0;
    int result = static_cast<int>(place);
    if (entries_.size() > capacity) {
        entries_.resize(capacity);
        if (place >= capacity)
            result = -1;
    }
    save();
    return result;
}

int HighScores::place_for(std::int32_t points) const
{
    std::size_t place = 0;
    while (place < entries_.size() && entries_[place].points >= points)
        ++place;
    return static_cast<int>(place);
}

void HighScores::save() const
{
    if (path_.empty())
        return;
    // Left as it is; the player was told as it was read.
    if (file_kept_)
        return;
    try {
        create_directories_for(path_.c_str());
        io::OFStream out(path_.c_str(), open_out | open_truncate, io::Stream::default_exceptions);
        out.write(static_cast<std::int32_t>(entries_.size()));
        for (const HighScoreEntry& entry : entries_) {
            out.write(record_version);
            out.write_string(entry.name);
            out.write(entry.points);
            out.write(entry.in_progress);
        }
        out.close();
    } catch (const std::exception& e) {
        log_text(game_log(), "Saving the high scores failed; the old file stays: ") << e.what() << '\n';
        report_save_failure(players_words, e);
    }
}

void HighScores::load(const std::string& defaults_path)
{
    entries_.clear();
    const PlayerFileBytes file = read_player_file(path_);
    if (file.state == PlayerFileState::missing) {
        for (HighScoreEntry& entry : default_entries(defaults_path))
            insert(std::move(entry));
        return;
    }
    if (file.state == PlayerFileState::unreadable) {
        // The scores may all still be there: the file stays as it is, and this run does
        // not write over it.
        file_kept_ = true;
        log_text(game_log(), "The high scores file ")
            << path_ << " cannot be read (" << file.reason << "); it is left as it is and not written this run\n";
        report_unread_file(players_words, file.reason);
        return;
    }
    try {
        read_player_stream(file.bytes, path_, [&](io::IStream& in) {
            std::int32_t count = 0;
            in.read(count);
            if (count == legacy_count_marker)
                in.read(count);
            if (count < 0)
                in.fail_data(io::Stream::failbit, "Negative number of high scores.");
            bool in_progress = false;
            for (std::int32_t i = 0; i < count; ++i) {
                std::int32_t version = 0;
                HighScoreEntry entry;
                in.read(version);
                in.read_string(entry.name);
                in.read(entry.points);
                // A record without the flag keeps the one before it.
                if (version >= 1)
                    in.read(in_progress);
                entry.in_progress = in_progress;
                entries_.push_back(std::move(entry));
            }
        });
    } catch (const std::exception& e) {
        // A copy of the damaged file is kept before the new table replaces it, so that the
        // folder never lacks the table (a full disk); without the copy it is never written
        // over. The table starts again from the defaults, with the scores read before the
        // fault among them.
        log_text(game_log(), "The high scores file is damaged; ")
            << entries_.size() << " entries were read: " << e.what() << '\n';
        std::string not_kept;
        const std::string kept = keep_damaged_table(path_, "high scores", file_kept_, not_kept);
        add_defaults(default_entries(defaults_path));
        // Told whether kept or left in place: the table the player sees is not the file's.
        report_damaged_file(players_words, kept.empty() ? kept : kept.substr(kept.find_last_of('/') + 1), true,
                            not_kept);
        save();
    }
}

void HighScores::add_defaults(std::vector<HighScoreEntry> defaults)
{
    // A default that was read already (a default score the players have not beaten yet)
    // is not added twice. Each goes after the entries with as many points, so a score
    // that was read stays before a default of the same points.
    std::vector<HighScoreEntry> read = entries_;
    for (HighScoreEntry& entry : defaults) {
        if (const auto same = std::find(read.begin(), read.end(), entry); same != read.end()) {
            read.erase(same);
            continue;
        }
        const auto place = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const HighScoreEntry& e) { return e.points < entry.points; });
        entries_.insert(place, std::move(entry));
    }
    const std::size_t capacity = capacity_ > 0 ? static_cast<std::size_t>(capacity_) : 0;
    if (entries_.size() > capacity)
        entries_.resize(capacity);
}

std::vector<HighScoreEntry> HighScores::default_entries(const std::string& defaults_path)
{
    std::vector<HighScoreEntry> entries;
    xml::Document document;
    xml::NodePtr scores;
    if (document.load(defaults_path))
        scores = xml::find_node(document.nodes(), "root/scores");
    if (!scores) {
        log_text(game_log(), "No default high scores in ") << defaults_path << '\n';
        return entries;
    }
    for (const xml::NodePtr& child : scores->children) {
        const std::string* name = child->attribute("name");
        const std::string* points = child->attribute("points");
        if (name && points)
            entries.push_back({*name, static_cast<std::int32_t>(std::atoi(points->c_str())), false});
    }
    return entries;
}

} // namespace quarn::lexorb
