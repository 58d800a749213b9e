#include "game/records/LevelRecords.h"

#include "core/File.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/app/PlayerFiles.h"
#include "game/app/SaveFailureNotice.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace quarn::lexorb {

namespace {

constexpr std::int32_t record_version = 0;
// The table in the player's words.
constexpr const char* players_words = "the level records";

std::unique_ptr<LevelRecords>& instance_slot()
{
    static std::unique_ptr<LevelRecords> table;
    return table;
}

} // namespace

bool LevelKeyOrder::operator()(const std::string& a, const std::string& b) const
{
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order < 0 : a.size() < b.size();
}

LevelRecords::LevelRecords(std::string path) : path_(std::move(path))
{
    load();
}

LevelRecords::~LevelRecords()
{
    save();
}

LevelRecords& LevelRecords::instance()
{
    // The log and the paths are made first, so that they outlive the table's last save.
    game_log();
    const std::string& path = level_records_file_path();
    auto& table = instance_slot();
    if (!table)
        table = std::make_unique<LevelRecords>(path);
    return *table;
}

void LevelRecords::reset_instance(std::unique_ptr<LevelRecords> table)
{
    instance_slot() = std::move(table);
}

LevelRecord& LevelRecords::get(const std::string& level_key)
{
    return records_.try_emplace(level_key).first->second;
}

void LevelRecords::set(const std::string& level_key, const LevelRecord& record)
{
    records_.insert_or_assign(level_key, record);
    save();
}

bool LevelRecords::is_beaten(const LevelRecord& record, std::int32_t score, float time)
{
    return score > record.points || (score == record.points && time < record.seconds);
}

void LevelRecords::save() const
{
    if (path_.empty())
        return;
    // Left as it is; the player was told as it was read.
    if (file_kept_)
        return;
    try {
        create_directories_for(path_.c_str());
        io::OFStream out(path_.c_str(), open_out | open_truncate, io::Stream::default_exceptions);
        out.write(static_cast<std::int32_t>(records_.size()));
        for (const auto& [key, record] : records_) {
            out.write_string(key);
            out.write(record_version);
            out.write_string(record.name);
            out.write(record.points);
            out.write(record.seconds);
        }
        out.close();
    } catch (const std::exception& e) {
        log_text(game_log(), "Saving the level records failed; the old file stays: ") << e.what() << '\n';
        report_save_failure(players_words, e);
    }
}

void LevelRecords::load()
{
    records_.clear();
    if (path_.empty())
        return;
    const PlayerFileBytes file = read_player_file(path_);
    if (file.state == PlayerFileState::missing)
        return;
    if (file.state == PlayerFileState::unreadable) {
        // The records may all still be there: the file stays as it is, and this run does
        // not write over it.
        file_kept_ = true;
        log_text(game_log(), "The level records file ")
            << path_ << " cannot be read (" << file.reason << "); it is left as it is and not written this run\n";
        report_unread_file(players_words, file.reason);
        return;
    }
    try {
        read_player_stream(file.bytes, path_, [&](io::IStream& in) {
            std::int32_t count = 0;
            in.read(count);
            if (count < 0)
                in.fail_data(io::Stream::failbit, "Negative number of level records.");
            for (std::int32_t i = 0; i < count; ++i) {
                std::string key;
                std::int32_t version = 0;
                LevelRecord record;
                in.read_string(key);
                in.read(version);
                in.read_string(record.name);
                in.read(record.points);
                in.read(record.seconds);
                records_.insert_or_assign(std::move(key), std::move(record));
            }
        });
    } catch (const std::exception& e) {
        log_text(game_log(), "The level records file is damaged; ")
            << records_.size() << " records were read: " << e.what() << '\n';
        // The records read before the fault stay, and replace the damaged file at once once
        // a copy of it is kept.
        std::string not_kept;
        const std::string kept = keep_damaged_table(path_, "level records", file_kept_, not_kept);
        // Told whether kept or left in place: the table the player sees is not the file's.
        report_damaged_file(players_words, kept.empty() ? kept : kept.substr(kept.find_last_of('/') + 1), false,
                            not_kept);
        save();
    }
}

} // namespace quarn::lexorb
