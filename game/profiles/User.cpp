#include "game/profiles/User.h"

#include "game/app/App.h"
#include "game/app/Options.h"
#include "game/core/Game.h"

namespace quarn::lexorb {

bool ByteOrder::operator()(const std::string& a, const std::string& b) const
{
    // std::string compares through char_traits<char>, which orders as unsigned bytes.
    return a < b;
}

bool User::in_tutorial() const
{
    return !tutorial_done && show_tutorial_switch();
}

void User::note_submitted_length(const std::string& letters)
{
    if (letters.size() >= largest_word.size())
        largest_word = letters;
    ++word_length_counts[static_cast<int>(letters.size())];
}

class UserManager::View : public ActiveProfile {
public:
    explicit View(const UserManager& manager) : manager_(manager) {}
    int used_word_count() const override { return static_cast<int>(user().used_words.size()); }
    std::string name() const override { return user().name; }
    bool in_tutorial() const override { return user().in_tutorial(); }

private:
    const User& user() const { return *manager_.current_; }
    const UserManager& manager_;
};

UserManager::UserManager() : view_(std::make_unique<View>(*this))
{
    set_active_profile_source([this]() -> ActiveProfile* { return current_ ? view_.get() : nullptr; });
}

UserManager::~UserManager()
{
    set_active_profile_source({});
}

void UserManager::set(std::shared_ptr<User> user)
{
    current_ = std::move(user);
}

void UserManager::save()
{
    // The profile files are not written yet.
}

Game* UserManager::active_game()
{
    return current_ ? current_->game.get() : nullptr;
}

UserManager* app_user_manager()
{
    App* app = App::instance();
    return app ? dynamic_cast<UserManager*>(app->user_manager()) : nullptr;
}

} // namespace quarn::lexorb
