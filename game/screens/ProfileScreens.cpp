/*
 * The profile screens: choosing, making and deleting a player's profile, and telling the player
 * what went wrong with profile files. SelectUserScreen owns one child screen at a time in child_
 * and pushes it modally. Each time it is active again it refills its list and shows the next
 * queued notice, so notices come one after another as each closes. On its first activation it
 * settles the user list and queues notices about its state; if none is queued, it opens the
 * new-player screen for an empty list or picks the remembered player. ConfirmDeleteProfileScreen
 * answers through a callback, and ProfileUnreadableScreen turns a trouble or a save failure into a
 * skin text key and grows its panel to fit the text. Every screen reaches the profiles through
 * profiles(), which throws std::logic_error when the application has no manager or no user list.
 */
#include "game/screens/ProfileScreens.h"

#include "core/Log.h"
#include "core/TextArguments.h"
#include "engine/graphics/Color.h"
#include "game/app/GameLog.h"
#include "game/profiles/User.h"
#include "game/profiles/UserList.h"
#include "game/screens/ConfirmationScreens.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace quarn::lexorb {

namespace {

const char* const button_style = "root/button/normal";
const std::string select_root = "root/select_user";
const std::string new_root = "root/new_user";
const std::string delete_root = "root/confirm_delete_profile";
const std::string unreadable_root = "root/profile_unreadable";

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The profile screens");
}

// Throws before any screen can use a missing manager, so user_list() below may dereference the
// list without a check.
UserManager& profiles()
{
    UserManager* manager = app_user_manager();
    if (!manager || !manager->user_list())
        throw std::logic_error("The profile screens need the application's profile manager");
    return *manager;
}

UserList& user_list()
{
    return *profiles().user_list();
}

} // namespace

// The click handlers capture this, so the buttons must not outlive the screen. OK and delete start
// disabled, and on_calculate enables them once a line is selected.
SelectUserScreen::SelectUserScreen(bool auto_select)
    : Screen(select_root),
      ok_(&control(), select_root + "/ok", button_style, "root/ok"),
      new_(&control(), select_root + "/new", button_style, "root/new_user"),
      delete_(&control(), select_root + "/delete", button_style, "root/delete"),
      list_(control().widget(), select_root + "/list_box"),
      auto_select_(auto_select)
{
    // Checked now rather than at the first click.
    profiles();
    ok_.set_on_click([this] { on_ok_button(); });
    new_.set_on_click([this] { on_new(); });
    delete_.set_on_click([this] { on_delete(); });
    // A double click on a line acts like the OK button; the line index is ignored because
    // on_ok_button reads the selection itself.
    list_.set_on_double_click([this](int) { on_ok_button(); });
    ok_.disable();
    delete_.disable();
}

// The child goes first: it may still be on the stack, which it leaves as it is deleted.
SelectUserScreen::~SelectUserScreen()
{
    child_.reset();
}

// The steps run in a fixed order. A current profile closes the screen before anything else
// happens. A queued notice (from tell_damaged_list or a failed delete) is shown before the
// first-activation work. first_activation_ is cleared before tell_damaged_list, so returning from
// those notices never runs it again. When notices were shown, neither the new-player screen nor
// auto-select follows: the player chooses by hand.
void SelectUserScreen::on_activate()
{
    Screen::on_activate();
    if (profiles().current_user()) {
        // A profile was chosen or made while this screen was covered.
        close();
        return;
    }
    fill_list();
    // The notices waiting, one after the other, each as the one before it closes.
    if (open_next_notice())
        return;
    if (!first_activation_)
        return;
    first_activation_ = false;
    // The notice comes first; then the player chooses from the list made again.
    if (tell_damaged_list())
        return;
    // With no lines, the new-player screen opens at once. Otherwise the remembered name is
    // selected, and with auto_select_ it is chosen at once. A remembered name that is not listed
    // selects nothing and chooses nothing.
    if (list_.line_count() == 0)
        on_new();
    else if (select_current() && auto_select_)
        on_ok_button();
}

bool SelectUserScreen::tell_damaged_list()
{
    UserList& list = user_list();
    // The game can load profiles whole now: a second file of a listed player is decided.
    list.settle();
    // take_damage_notice returning false ends the check here, before any notice about files left
    // out or unread is built.
    if (!list.take_damage_notice())
        return false;
    // The first few, and how many more: a notice names what a player can read.
    const auto joined = [](const auto& items, const auto& text) {
        constexpr int named_at_most = 8;
        std::string out;
        int named = 0;
        int more = 0;
        for (const auto& item : items) {
            const std::string one = text(item);
            if (one.empty())
                continue;
            if (named == named_at_most) {
                ++more;
                continue;
            }
            if (named++ > 0)
                out += ", ";
            out += one;
        }
        if (more > 0) {
            TextArguments arguments;
            arguments.add("%count%", std::to_string(more).c_str());
            out += ' ';
            out += skin().text_with_args(unreadable_root + "/@more", arguments);
        }
        return out;
    };
    // The list file's path relative to the folder: the folder's characters and the one separator
    // after them are dropped. substr throws std::out_of_range if users_path is shorter than the
    // folder plus one character.
    const std::string users_file = list.users_path().substr(list.folder().size() + 1);
    const ListTrouble trouble = list.trouble();
    if (trouble == ListTrouble::unreadable) {
        // Not written over in this run.
        notices_.push_back([users_file, reason = list.list_read_failure()] {
            return create_profile_unreadable_screen(ProfileTrouble::unreadable_list, "", users_file, reason);
        });
    } else if (trouble != ListTrouble::none) {
        // Keeps a copy of a damaged file and writes the list made again.
        const bool saved = list.save();
        const std::string& kept = list.damaged_list_kept_as();
        const ProfileTrouble shown = trouble == ListTrouble::damaged        ? ProfileTrouble::damaged_list
                                     : trouble == ListTrouble::missing      ? ProfileTrouble::missing_list
                                     : trouble == ListTrouble::names_nobody ? ProfileTrouble::empty_list
                                     : list.listed_again().size() == 1      ? ProfileTrouble::listed_again_one
                                                                            : ProfileTrouble::listed_again;
        // Every value is captured now, by value, so later changes to the list do not alter the
        // notice; std::identity passes each re-listed name through unchanged.
        notices_.push_back([shown, names = joined(list.listed_again(), std::identity()),
                            file = kept.empty() ? users_file : kept,
                            reason = saved ? std::string() : list.save_failure()] {
            return create_profile_unreadable_screen(shown, names, file, reason);
        });
    }
    // Each file left out of the list, with its player when its name could be read.
    const auto left_out = [](bool set_aside) {
        return [set_aside](const LeftOutFile& out) {
            if (out.kept_as.empty() == set_aside)
                return std::string();
            const std::string named = set_aside ? out.kept_as : out.file;
            std::string details = out.player;
            if (!set_aside)
                details += (details.empty() ? "" : ": ") + out.reason;
            return details.empty() ? named : named + " (" + details + ")";
        };
    };
    if (const std::string files = joined(list.left_out(), left_out(true)); !files.empty())
        notices_.push_back([files] {
            return create_profile_unreadable_screen(ProfileTrouble::set_aside, "", "", "", files);
        });
    if (const std::string files = joined(list.left_out(), left_out(false)); !files.empty())
        notices_.push_back([files] {
            return create_profile_unreadable_screen(ProfileTrouble::not_set_aside, "", "", "", files);
        });
    const std::string unread =
        joined(list.unread_files(), [](const auto& file) { return file.first + " (" + file.second + ")"; });
    if (!unread.empty())
        notices_.push_back([unread] {
            return create_profile_unreadable_screen(ProfileTrouble::unread_files, "", "", "", unread);
        });
    // True only when at least one notice was queued, the first of which is now open.
    return open_next_notice();
}

bool SelectUserScreen::open_next_notice()
{
    if (notices_.empty())
        return false;
    // The factory is moved out and popped before it runs, so the notice screen is built only when
    // shown. Replacing child_ in open_child deletes the previous child, which has already closed.
    const std::function<std::unique_ptr<Screen>()> next = std::move(notices_.front());
    notices_.pop_front();
    open_child(next());
    return true;
}

void SelectUserScreen::on_calculate()
{
    // The range check also covers a selection left pointing past the end after lines were removed.
    const bool selected = list_.selection() >= 0 && list_.selection() < list_.line_count();
    ok_.set_enabled(selected);
    delete_.set_enabled(selected);
}

void SelectUserScreen::fill_list()
{
    // Clearing the selection disables OK and delete at the next on_calculate.
    list_.clear();
    list_.set_selection(-1);
    for (const std::string& name : user_list().names())
        list_.add_line(name);
}

bool SelectUserScreen::select_current()
{
    const std::string& current = user_list().current_name();
    // Exact string comparison; the first matching line wins.
    for (int i = 0; i < list_.line_count(); ++i) {
        if (list_.line(i) == current) {
            list_.set_selection(i);
            return true;
        }
    }
    return false;
}

void SelectUserScreen::on_ok_button()
{
    // choosing_ blocks a second choice while one is being handled, such as a double click and an
    // OK click together.
    if (choosing_)
        return;
    const int selected = list_.selection();
    if (selected < 0 || selected >= list_.line_count())
        return;
    choosing_ = true;
    const std::string name = list_.line(selected);
    UserList& list = user_list();
    std::string file_name;
    // The file name is looked up before load_user because a damaged file makes the list drop its
    // entry, leaving nothing to look up afterwards.
    for (const UserList::Entry& entry : list.entries())
        if (entry.first == name) {
            file_name = entry.second;
            break;
        }

    LoadedUser loaded = list.load_user(name);
    switch (loaded.outcome) {
    case UserLoadOutcome::loaded:
        profiles().set(std::move(loaded.user));
        // Only a loaded profile closes the screen. Every other outcome falls through to refill the
        // list, since the entry may have gone.
        close();
        return;
    case UserLoadOutcome::no_entry:
    case UserLoadOutcome::missing_file: {
        // The player learns why the name goes (or, while the list cannot be saved without
        // it, why it stays).
        log_text(game_log(), "The profile \"") << name << "\" has no file and leaves the list\n";
        // left is true when the removal worked or the name is no longer listed anyway. Only when
        // it stays listed does the notice get change_failure() as its reason, which picks the
        // "_stays" text.
        const bool left = list.remove(name) || list.names().count(name) == 0;
        open_child(create_profile_unreadable_screen(ProfileTrouble::missing_file, name, file_name,
                                                    left ? std::string() : list.change_failure()));
        break;
    }
    case UserLoadOutcome::unreadable:
        // Left as it is, and listed: the player learns why it cannot be had now.
        open_child(create_profile_unreadable_screen(ProfileTrouble::unreadable_file, name, file_name, loaded.reason));
        break;
    case UserLoadOutcome::damaged:
        // The list already set the file aside and dropped the entry (or, when the file
        // could not be moved, kept both): nothing is removed here.
        open_child(create_profile_unreadable_screen(ProfileTrouble::damaged_file, name,
                                                    loaded.kept_as.empty() ? file_name : loaded.kept_as));
        break;
    case UserLoadOutcome::data_failed:
        open_child(create_profile_unreadable_screen(ProfileTrouble::data_set, name, file_name));
        break;
    }
    fill_list();
    choosing_ = false;
}

void SelectUserScreen::on_new()
{
    open_child(create_new_user_screen());
}

void SelectUserScreen::on_delete()
{
    const int selected = list_.selection();
    if (selected < 0 || selected >= list_.line_count())
        return;
    open_child(create_confirm_delete_profile_screen(list_.line(selected),
                                                    [this](ConfirmResult result) { on_delete_answer(result); }));
}

void SelectUserScreen::on_delete_answer(ConfirmResult result)
{
    // Any answer other than confirm_yes, including confirm_no from Escape, leaves everything as it
    // is.
    if (result != confirm_yes)
        return;
    const int selected = list_.selection();
    if (selected < 0 || selected >= list_.line_count())
        return;
    const std::string name = list_.line(selected);
    if (!user_list().remove(name) && user_list().names().count(name) != 0) {
        // Told once the question has closed and this screen is on top again.
        notices_.push_back([name, reason = user_list().change_failure()] {
            return create_profile_unreadable_screen(ProfileTrouble::not_deleted, name, "", reason);
        });
        return;
    }
    // Deleted (a list that could not be saved after is told as every failed save is).
    list_.remove_line(selected);
    // The line is removed here rather than by refilling, and the selection is cleared so that OK
    // and delete become disabled.
    list_.set_selection(-1);
}

// child_ owns the screen; assigning deletes the one before. Without a screen system the screen is
// kept but never shown.
void SelectUserScreen::open_child(std::unique_ptr<Screen> screen)
{
    child_ = std::move(screen);
    if (tinbox::ScreenSystem* system = screen_system())
        system->push_modal_screen(child_.get());
}

void SelectUserScreen::close()
{
    pop_top();
}

// profiles() is called only to fail early. The title takes its font, text and position from the
// skin, is drawn white and is sized to its text. OK stays disabled until the typed name is
// acceptable.
NewUserScreen::NewUserScreen()
    : Screen(new_root),
      name_(control().widget(), new_root + "/edit"),
      ok_(&control(), new_root + "/ok", button_style, "root/ok"),
      cancel_(&control(), new_root + "/cancel", button_style, "root/cancel")
{
    profiles();
    name_.set_max_chars(max_name_chars);
    tinbox::Skin& s = skin();
    title_.set_font(s.font("root/title/font"));
    title_.set_text(s.text(new_root + "/@title"));
    title_.set_color(Zesty::Color(255, 255, 255));
    title_.set_position(s.position(new_root + "/title"));
    title_.set_size(title_.text_size());
    ok_.set_on_click([this] { on_ok(); });
    cancel_.set_on_click([this] { on_cancel(); });
    ok_.disable();
}

// The notice goes first: it may still be on the stack, which it leaves as it is deleted.
NewUserScreen::~NewUserScreen()
{
    notice_.reset();
}

void NewUserScreen::on_activate()
{
    Screen::on_activate();
    name_.take_focus();
}

bool NewUserScreen::name_acceptable() const
{
    const std::string& name = name_.text();
    // An empty name is refused, and so is one already in the set of names, matched exactly. Length
    // is bounded by the edit box, not checked here.
    return !name.empty() && user_list().names().count(name) == 0;
}

void NewUserScreen::on_calculate()
{
    ok_.set_enabled(name_acceptable());
}

void NewUserScreen::on_cancel()
{
    pop_top_screen();
}

// Checked again here: Enter may come before the step that enables the button.
void NewUserScreen::on_ok()
{
    if (!name_acceptable())
        return;
    std::shared_ptr<User> user = user_list().create(name_.text());
    // create returns null when the profile cannot be made. notice_ owns the pushed screen, and a
    // later failure replaces and deletes the earlier notice.
    if (!user) {
        // Told, and the screen stays: the player may try again or cancel.
        notice_ = create_profile_unreadable_screen(ProfileTrouble::not_created, name_.text(), "",
                                                   user_list().change_failure());
        if (tinbox::ScreenSystem* system = screen_system())
            system->push_modal_screen(notice_.get());
        return;
    }
    // The new profile becomes current before this screen pops, so SelectUserScreen, when active
    // again, finds a current profile and closes too.
    profiles().set(std::move(user));
    pop_top_screen();
}

void NewUserScreen::on_draw(Zesty::Graphics* graphics)
{
    title_.draw(graphics);
}

ConfirmDeleteProfileScreen::ConfirmDeleteProfileScreen(const std::string& profile_name, AnswerCallback on_answer)
    : Screen(delete_root),
      callback_(std::move(on_answer)),
      yes_(&control(), delete_root + "/yes", button_style),
      no_(&control(), delete_root + "/no", button_style),
      question_(&control(), delete_root + "/text")
{
    tinbox::Skin& s = skin();
    question_.set_size(s.dimensions(delete_root + "/text"));
    TextArguments arguments;
    arguments.add("%profile%", profile_name.c_str());
    question_.set_text(s.text_with_args(delete_root + "/text", arguments));
    question_.fit_to_text();
    // Centers the question across the panel and keeps the skin's vertical position: a 400-wide
    // panel and a 300-wide text give x = 50.
    const int x = (control().size().mX - question_.size().mX) / 2;
    question_.set_position({x, question_.position().mY});
    yes_.set_on_click([this] { answer(confirm_yes); });
    no_.set_on_click([this] { answer(confirm_no); });
}

ConfirmDeleteProfileScreen::~ConfirmDeleteProfileScreen() = default;

// The callback runs while this screen is still on top and may be empty; the screen pops after it
// in both cases.
void ConfirmDeleteProfileScreen::answer(ConfirmResult result)
{
    if (callback_)
        callback_(result);
    pop_top_screen();
}

void ConfirmDeleteProfileScreen::on_cancel()
{
    answer(confirm_no);
}

void ConfirmDeleteProfileScreen::on_ok()
{
    answer(confirm_yes);
}

ProfileUnreadableScreen::ProfileUnreadableScreen(ProfileTrouble trouble, const std::string& profile_name,
                                                 const std::string& kept_file, const std::string& reason,
                                                 const std::string& unread_files)
    : Screen(unreadable_root), ok_(&control(), unreadable_root + "/ok", button_style, "root/ok")
{
    tinbox::Skin& s = skin();
    TextArguments arguments;
    arguments.add("%profile%", profile_name.c_str());
    arguments.add("%file%", kept_file.c_str());
    arguments.add("%reason%", reason.c_str());
    arguments.add("%files%", unread_files.c_str());
    // Any trouble not named falls through to "/@not_created". Suffixes follow: damaged_list with a
    // reason becomes "/@damaged_list_not_saved", and missing_file with a reason
    // "/@missing_file_stays".
    std::string key = trouble == ProfileTrouble::missing_file       ? "/@missing_file"
                      : trouble == ProfileTrouble::damaged_file     ? "/@damaged"
                      : trouble == ProfileTrouble::unreadable_file  ? "/@unreadable"
                      : trouble == ProfileTrouble::damaged_list     ? "/@damaged_list"
                      : trouble == ProfileTrouble::missing_list     ? "/@missing_list"
                      : trouble == ProfileTrouble::empty_list       ? "/@empty_list"
                      : trouble == ProfileTrouble::unreadable_list  ? "/@unreadable_list"
                      : trouble == ProfileTrouble::listed_again     ? "/@listed_again"
                      : trouble == ProfileTrouble::listed_again_one ? "/@listed_again_one"
                      : trouble == ProfileTrouble::unread_files     ? "/@unread_files"
                      : trouble == ProfileTrouble::set_aside        ? "/@set_aside"
                      : trouble == ProfileTrouble::not_set_aside    ? "/@not_set_aside"
                      : trouble == ProfileTrouble::data_set         ? "/@data_set"
                      : trouble == ProfileTrouble::not_deleted      ? "/@not_deleted"
                                                                    : "/@not_created";
    const bool list_written = trouble == ProfileTrouble::damaged_list || trouble == ProfileTrouble::missing_list ||
                              trouble == ProfileTrouble::empty_list || trouble == ProfileTrouble::listed_again ||
                              trouble == ProfileTrouble::listed_again_one;
    if (list_written && !reason.empty())
        key += "_not_saved";
    if (trouble == ProfileTrouble::missing_file && !reason.empty())
        key += "_stays";
    set_notice(s.text_with_args(unreadable_root + key, arguments));
}

ProfileUnreadableScreen::ProfileUnreadableScreen(const SaveFailure& failure)
    : Screen(unreadable_root), ok_(&control(), unreadable_root + "/ok", button_style, "root/ok")
{
    TextArguments arguments;
    arguments.add("%what%", failure.what.c_str());
    arguments.add("%reason%", failure.reason.c_str());
    arguments.add("%file%", failure.kept_as.c_str());
    // What the player can do about options not saved depends on why.
    const OptionsAdvice advice = options_advice(failure.reason);
    const std::string advice_text = skin().text(
        unreadable_root +
        (advice == OptionsAdvice::name_a_home_folder     ? "/@options_advice_home_folder"
         : advice == OptionsAdvice::move_the_folder_away ? "/@options_advice_folder_in_place"
         : advice == OptionsAdvice::move_the_file_away   ? "/@options_advice_file_in_place"
         : advice == OptionsAdvice::free_space           ? "/@options_advice_free_space"
         : advice == OptionsAdvice::make_the_folder_writable ? "/@options_advice_writable"
                                                             : "/@options_advice_space_or_writable"));
    arguments.add("%advice%", advice_text.c_str());
    // A damaged file read from defaults with no kept copy ends as
    // "/@score_file_damaged_defaults_not_kept" after the suffix below.
    std::string key = failure.kind == SaveFailure::Kind::not_read ? "/@score_file_unread"
                      : failure.kind == SaveFailure::Kind::damaged
                          ? (failure.from_defaults ? "/@score_file_damaged_defaults" : "/@score_file_damaged")
                      : failure.kind == SaveFailure::Kind::options_not_saved ? "/@options_not_saved"
                      : failure.kind == SaveFailure::Kind::nothing_kept      ? "/@nothing_kept"
                                                                             : "/@save_failed";
    // No copy could be made: the damaged file is left in place.
    if (failure.kind == SaveFailure::Kind::damaged && failure.kept_as.empty())
        key += "_not_kept";
    set_notice(skin().text_with_args(unreadable_root + key, arguments));
}

// Both constructors end here, so both get the skin layout, the growth step and the OK handler.
void ProfileUnreadableScreen::set_notice(const std::string& text)
{
    tinbox::Skin& s = skin();
    const Zesty::Point area = s.dimensions(unreadable_root + "/text");
    notice_.set_position(s.position(unreadable_root + "/text"));
    notice_.set_size(area);
    notice_.set_font(s.font(unreadable_root + "/font"));
    notice_.set_color(s.color(unreadable_root + "/text"));
    notice_.set_text(text);
    notice_.fit_to_text();
    // A text taller than its place (a long list of files) makes the panel taller, with
    // the button below it, up to the game area's height.
    const Zesty::Point panel = control().size();
    // room is negative when the panel is already taller than the base size; extra is then not
    // positive and nothing grows.
    const int room = tinbox::Skin::base_size().mY - panel.mY;
    // For a 200-high area, a text fitted to 260, a 300-high panel and a base height of 480: room
    // is 180, extra is min(60, 180) = 60. The panel becomes 360 high and OK moves down 60. A
    // shorter text gives a negative extra and nothing changes.
    const int extra = std::min(notice_.size().mY - area.mY, room);
    if (extra > 0) {
        control().set_size({panel.mX, panel.mY + extra});
        ok_.set_position({ok_.position().mX, ok_.position().mY + extra});
    }
    ok_.set_on_click([this] { close(); });
}

ProfileUnreadableScreen::~ProfileUnreadableScreen() = default;

// OK, Enter and Escape all close through here, by popping whatever screen is on top.
void ProfileUnreadableScreen::close()
{
    pop_top_screen();
}

void ProfileUnreadableScreen::on_cancel()
{
    close();
}

void ProfileUnreadableScreen::on_ok()
{
    close();
}

void ProfileUnreadableScreen::on_draw(Zesty::Graphics* graphics)
{
    notice_.draw(graphics);
}

std::unique_ptr<Screen> create_select_user_screen(bool auto_select)
{
    return std::make_unique<SelectUserScreen>(auto_select);
}

std::unique_ptr<Screen> create_new_user_screen()
{
    return std::make_unique<NewUserScreen>();
}

std::unique_ptr<Screen> create_confirm_delete_profile_screen(const std::string& profile_name,
                                                             ConfirmDeleteProfileScreen::AnswerCallback on_answer)
{
    return std::make_unique<ConfirmDeleteProfileScreen>(profile_name, std::move(on_answer));
}

std::unique_ptr<Screen> create_profile_unreadable_screen(ProfileTrouble trouble, const std::string& profile_name,
                                                         const std::string& kept_file, const std::string& reason,
                                                         const std::string& unread_files)
{
    return std::make_unique<ProfileUnreadableScreen>(trouble, profile_name, kept_file, reason, unread_files);
}

// Save failures reuse the notice screen through its SaveFailure constructor.
std::unique_ptr<Screen> create_save_failed_screen(const SaveFailure& failure)
{
    return std::make_unique<ProfileUnreadableScreen>(failure);
}

} // namespace quarn::lexorb
