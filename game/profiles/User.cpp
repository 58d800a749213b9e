/*
 * Writes and reads profiles as versioned streams, and keeps the active profile for the rest of the
 * game. UserManager builds its profile list first, then installs an active-profile source that
 * hands out its View only while a profile is current. The View reads each answer from that profile
 * at call time. A profile is written by save, once by save_at_end, and by the destructor unless
 * save_at_end already ran.
 */
#include "game/profiles/User.h"

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/app/App.h"
#include "game/app/Options.h"
#include "game/app/Paths.h"
#include "game/core/Game.h"
#include "game/core/SavedNumbers.h"

QUARN_STREAM_FACTORY(quarn::lexorb::User, "struct quarn::lexorb::User");

namespace quarn::lexorb {

void UserRecords::save(io::OStream& out) const
{
    out.write(std::int32_t{0});
    out.write(static_cast<std::int32_t>(max_points_at_once));
    out.write(static_cast<std::int32_t>(game_record));
}

void UserRecords::load(io::IStream& in)
{
    // The version is read but not checked; the numbers are kept as read.
    std::int32_t version = 0;
    std::int32_t points = 0;
    std::int32_t record = 0;
    in.read(version);
    in.read(points);
    in.read(record);
    max_points_at_once = points;
    game_record = record;
}

void UserOptions::save(io::OStream& out) const
{
    out.write(std::int32_t{0});
    out.write(show_how_to_screen);
}

void UserOptions::load(io::IStream& in)
{
    std::int32_t version = 0;
    in.read(version);
    in.read(show_how_to_screen);
}

void User::save(io::OStream& out) const
{
    out.write(file_version);
    out.write_string(name);
    out.write(tutorial_done);
    options.save(out);
    // The tutorial state also depends on the tutorial switch, so the same profile writes its whole
    // body with the switch off and only the head with it on.
    const bool keep = !in_tutorial();
    out.write(keep);
    if (!keep)
        return;
    io::write_shared(out, game);
    records.save(out);
    io::write_set(out, used_words);
    out.write_string(largest_word);
    medals.save(out);
    bonus_desc.save(out);
    write_int_map(out, word_length_counts);
    out.write(restart_warning_seen);
}

void User::load(io::IStream& in)
{
    std::int32_t version = 0;
    in.read(version);
    in.read_string(name);
    in.read(tutorial_done);
    // Version 0 has no options here, so such a profile keeps its default options.
    if (version >= 1)
        options.load(in);
    bool keep = false;
    in.read(keep);
    if (!keep)
        return;
    io::read_shared(in, game);
    records.load(in);
    if (version < 1) {
        // An older file kept its options here; they are read past and dropped.
        UserOptions dropped;
        dropped.load(in);
    }
    io::read_set(in, used_words);
    in.read_string(largest_word);
    medals.load(in);
    bonus_desc.load(in);
    read_int_map(in, word_length_counts);
    in.read(restart_warning_seen);
}

bool User::in_tutorial() const
{
    return !tutorial_done && show_tutorial_switch();
}

void User::note_submitted_length(const std::string& letters)
{
    if (letters.size() >= largest_word.size())
        largest_word = letters;
    // The first word of a given length starts that length's count at zero before the increment.
    ++word_length_counts[static_cast<int>(letters.size())];
}

class UserManager::View : public ActiveProfile {
public:
    explicit View(const UserManager& manager) : manager_(manager) {}
    int used_word_count() const override { return static_cast<int>(user().used_words.size()); }
    std::string name() const override { return user().name; }
    bool in_tutorial() const override { return user().in_tutorial(); }

private:
    // Dereferenced without a check: the source set in the constructor hands the View out only
    // while current_ is set.
    const User& user() const { return *manager_.current_; }
    const UserManager& manager_;
};

UserManager::UserManager() : UserManager(profiles_dir()) {}

UserManager::UserManager(const std::string& profiles_folder)
    : list_(profiles_folder), view_(std::make_unique<View>(*this))
{
    // The lambda captures this; the destructor clears the source so that it no longer reaches this
    // manager.
    set_active_profile_source([this]() -> ActiveProfile* { return current_ ? view_.get() : nullptr; });
}

UserManager::~UserManager()
{
    // The save comes before the list is dropped, since save writes nothing without the list.
    if (!saved_at_end_)
        save();
    list_.reset();
    set_active_profile_source({});
    current_.reset();
}

void UserManager::set(std::shared_ptr<User> user)
{
    current_ = std::move(user);
    if (current_ && list_)
        list_->set_current(current_->name);
}

void UserManager::save()
{
    if (current_ && list_)
        list_->save_user(*current_);
}

std::string UserManager::save_at_end()
{
    if (saved_at_end_)
        return {};
    // The flag is set before writing, so the destructor does not retry a failed exit save. Having
    // no profile or no list also returns empty.
    saved_at_end_ = true;
    // The notice the failure queues would never be shown now: the caller tells it.
    std::string reason;
    if (!current_ || !list_ || list_->save_user(*current_, &reason))
        return {};
    return reason;
}

Game* UserManager::active_game()
{
    return current_ ? current_->game.get() : nullptr;
}

UserManager* app_user_manager()
{
    App* app = App::instance();
    // Also null when the application's manager is not a UserManager.
    return app ? dynamic_cast<UserManager*>(app->user_manager()) : nullptr;
}

std::shared_ptr<User> app_current_user()
{
    UserManager* manager = app_user_manager();
    return manager ? manager->current_user() : nullptr;
}

} // namespace quarn::lexorb
