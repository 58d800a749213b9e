#pragma once
#include "game/app/SaveFailureNotice.h"
#include "game/controls/ListBoxControl.h"
#include "game/screens/Screen.h"
#include "tinbox/gui/EditBox.h"
#include "tinbox/gui/ImageSpot.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/StringSpot.h"
#include "tinbox/gui/TextSpot.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace quarn::lexorb {

class UserList;
class UserManager;

// The answer to the question whether to delete a profile.
enum ConfirmResult : int {
    confirm_yes = 0,
    confirm_no = 1,
};

// The profiles as a list: one becomes the current profile. Opens the new-player screen
// at once when there is no profile; with auto-select the remembered player is chosen
// without a click. Enter and Escape do nothing: a player must be chosen or made.
class SelectUserScreen : public Screen {
public:
    explicit SelectUserScreen(bool auto_select);
    ~SelectUserScreen() override;

    void on_activate() override;
    // OK and delete are enabled exactly while a line is selected.
    void on_calculate() override;

    // The list again from the profile names, in name order, with nothing selected.
    void fill_list();
    // Selects the first line equal to the remembered name; false (selection unchanged)
    // when there is none.
    bool select_current();
    // Loads the selected profile and makes it the current one. A profile that cannot be
    // had is dealt with by why, and told in a notice: a missing file leaves the list; a
    // file that cannot be read is left as it is, and listed; a damaged file is kept aside
    // by the list; a game this data cannot rebuild stays as it is.
    void on_ok_button();
    // Settles the list (see UserList::settle), then, after the list was made again as it
    // was read (damaged, missing, naming nobody) or took in profile files it did not
    // name: keeps a damaged one aside, writes the list and tells the player what
    // happened, saved or not, once. A list that cannot be read, profile files left out of
    // the list and profile files that cannot be read are told too, each in a notice of
    // its own, one after the other. False when there is nothing to tell.
    bool tell_damaged_list();
    void on_new();
    void on_delete();
    // Yes deletes the selected profile; one whose file cannot be deleted stays, and the
    // player is told.
    void on_delete_answer(ConfirmResult result);

    tinbox::StringPushButton& ok_button() { return ok_; }
    tinbox::StringPushButton& new_button() { return new_; }
    tinbox::StringPushButton& delete_button() { return delete_; }
    ListBoxControl& list() { return list_; }
    // The screen opened last from this one, or null.
    Screen* child() const { return child_.get(); }
    bool is_choosing() const { return choosing_; }

private:
    void open_child(std::unique_ptr<Screen> screen);
    // Shows the oldest notice still to be shown; false when none waits.
    bool open_next_notice();
    void close();

    tinbox::StringPushButton ok_;
    tinbox::StringPushButton new_;
    tinbox::StringPushButton delete_;
    ListBoxControl list_;
    std::unique_ptr<Screen> child_;
    bool first_activation_ = true;
    bool choosing_ = false;
    // The notices still to be shown, oldest first: each as the one before it closes.
    std::deque<std::function<std::unique_ptr<Screen>()>> notices_;
    bool auto_select_;
};

// A new profile from a typed name of 1 to 8 characters that no profile has yet (case
// counts). OK and Enter make it the current profile; cancel and Escape close. A profile
// that cannot be made is told in a notice, over this screen.
class NewUserScreen : public Screen {
public:
    NewUserScreen();
    ~NewUserScreen() override;

    void on_activate() override;
    void on_calculate() override;
    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    // Whether the typed name may become a profile.
    bool name_acceptable() const;

    tinbox::EditBox& name_box() { return name_; }
    tinbox::StringPushButton& ok_button() { return ok_; }
    tinbox::StringPushButton& cancel_button() { return cancel_; }
    const tinbox::StringSpot& title() const { return title_; }
    // The notice shown last, or null.
    Screen* notice() const { return notice_.get(); }

    static constexpr int max_name_chars = 8;

private:
    tinbox::EditBox name_;
    tinbox::StringPushButton ok_;
    tinbox::StringPushButton cancel_;
    tinbox::StringSpot title_;
    std::unique_ptr<Screen> notice_;
};

// Asks before a profile is deleted. Yes and Enter answer confirm_yes, no and Escape
// confirm_no; the screen then closes.
class ConfirmDeleteProfileScreen : public Screen {
public:
    using AnswerCallback = std::function<void(ConfirmResult)>;

    ConfirmDeleteProfileScreen(const std::string& profile_name, AnswerCallback on_answer);
    ~ConfirmDeleteProfileScreen() override;

    void on_cancel() override;
    void on_ok() override;

    tinbox::StringPushButton& yes_button() { return yes_; }
    tinbox::StringPushButton& no_button() { return no_; }
    tinbox::StaticText& question() { return question_; }

private:
    void answer(ConfirmResult result);

    AnswerCallback callback_;
    tinbox::StringPushButton yes_;
    tinbox::StringPushButton no_;
    tinbox::StaticText question_;
};

// Why a chosen profile could not be played.
enum class ProfileTrouble {
    // Its file is missing; the profile has left the list (or, with a reason, stays in it
    // while the list cannot be saved without it).
    missing_file,
    // Its file was read and is damaged; it is kept aside under another name.
    damaged_file,
    // Its file cannot be read (the reason says why); it is left as it is, and the
    // profile stays in the list.
    unreadable_file,
    // The list of players was damaged: it is kept aside under another name, and the
    // list was made again from the profile files.
    damaged_list,
    // The list of players was missing, or named no player while profile files were
    // there: it was made again from them.
    missing_list,
    // The list named no player while profile files were there: it is kept aside under
    // another name, and the list was made again from them.
    empty_list,
    // The list cannot be read (the reason says why): it is left as it is, and the
    // players were listed from their own files for this run.
    unreadable_list,
    // Profile files the list did not name were listed again (the profile name holds
    // their players' names).
    listed_again,
    // The same for one player.
    listed_again_one,
    // Profile files the list does not name cannot be read (the unread files say which,
    // with their reasons).
    unread_files,
    // Profile files were left out of the list and set aside (the unread files name them
    // as kept, with their players).
    set_aside,
    // Profile files were left out of the list and stay in place (the unread files name
    // them, with their players and why).
    not_set_aside,
    // Its saved game does not fit this game's data; file and entry stay as they are.
    data_set,
    // A new profile could not be made (the reason says why); nothing was added.
    not_created,
    // A profile could not be deleted (the reason says why); the profile stays.
    not_deleted,
};

// Tells the player that a chosen profile could not be opened, naming it and, for a
// damaged file, the file kept, or that the list of players was made again, or that a
// profile could not be made or deleted, or what befell a file of their progress (not
// saved, not read, damaged); closed with OK, Enter or Escape.
class ProfileUnreadableScreen : public Screen {
public:
    // For a list made again, a non-empty `reason` is why it could not be saved; for a file
    // or a list that cannot be read, why not; for a player not made or not deleted, why.
    // `unread_files` names the profile files of the notices about files. A text too tall
    // for its place makes the panel taller.
    ProfileUnreadableScreen(ProfileTrouble trouble, const std::string& profile_name, const std::string& kept_file,
                            const std::string& reason = {}, const std::string& unread_files = {});
    // What could not be saved, read or used, and why.
    explicit ProfileUnreadableScreen(const SaveFailure& failure);
    ~ProfileUnreadableScreen() override;

    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    tinbox::StringPushButton& ok_button() { return ok_; }
    const tinbox::TextSpot& notice() const { return notice_; }

private:
    void set_notice(const std::string& text);
    void close();

    tinbox::StringPushButton ok_;
    tinbox::TextSpot notice_;
};

// The player list; with auto_select the remembered player is chosen without a click.
std::unique_ptr<Screen> create_select_user_screen(bool auto_select);
std::unique_ptr<Screen> create_new_user_screen();
std::unique_ptr<Screen> create_confirm_delete_profile_screen(const std::string& profile_name,
                                                             ConfirmDeleteProfileScreen::AnswerCallback on_answer);
std::unique_ptr<Screen> create_profile_unreadable_screen(ProfileTrouble trouble, const std::string& profile_name,
                                                         const std::string& kept_file, const std::string& reason = {},
                                                         const std::string& unread_files = {});
std::unique_ptr<Screen> create_save_failed_screen(const SaveFailure& failure);

} // namespace quarn::lexorb
