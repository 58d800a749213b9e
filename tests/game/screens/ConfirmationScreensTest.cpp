// The four dialogs over a screen of the packed game folder, played with the mouse and the
// keys: what each button, Enter and Escape give, whether the dialog closes, and what the
// screen below looks like.
#include "game/screens/ConfirmationScreens.h"

#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
namespace lexorb = quarn::lexorb;

enum class Dialog { continue_game, menu_exit, on_close, restart_warning };
// button() casts these to int and uses the value as the button index, so first_button,
// second_button and third_button must stay 0, 1 and 2; enter and escape never reach button()
// because the test presses a key for them.
enum class Input { first_button, second_button, third_button, enter, escape };
// What the input gives: an answer through the callback (the dialog stays), the dialog's
// own pop, the log-off (pop, then the action), every screen popped, or nothing at all.
enum class Outcome { answer, pop, log_off, pop_all, nothing };

// One row of the table below; answer is read only for Outcome::answer, and the -1 default is never
// compared, while name becomes the test's suffix and so must be unique and made of letters, digits
// and underscores.
struct DialogCase {
    const char* name;
    Dialog dialog;
    Input input;
    Outcome outcome;
    int answer = -1;
};

// Found by argument-dependent lookup in this namespace, so gtest prints a failing parameter by its
// name instead of its raw bytes.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

// The packed game folder with "Common" loaded and a full-window screen of the skin under
// the dialogs.
class DialogStage {
public:
    // Returns early when the program does not start, leaving base null; callers assert
    // start_code() and print the messages before touching the stage. Two steps let the queued push
    // of the base screen take effect before any dialog is opened or any frame is read as "before".
    DialogStage()
    {
        sandbox_ = std::make_unique<GameSandbox>(gametest::packed_game_folder());
        harness = std::make_unique<GameHarness>(*sandbox_, lexorb::GameSeams{});
        if (harness->start_code() != 0)
            return;
        base = std::make_unique<quarn::tinbox::BasicScreen>(harness->app().screens(), "root/restart_warning_screen");
        harness->app().screens().push_screen(base.get());
        harness->step(2);
    }
    // Releases the dialog, then the base, then the harness, all before the sandbox, so each screen
    // goes while the app whose screen system it was made for still exists.
    ~DialogStage()
    {
        dialog.reset();
        base.reset();
        harness.reset();
    }

    // Each callback only records into answers or log_offs and never pops the dialog, which is why
    // Outcome::answer still finds the dialog on top.
    void open(Dialog which)
    {
        switch (which) {
        case Dialog::continue_game:
            dialog = lexorb::create_continue_game_screen(
                [this](const lexorb::ContinueGameDialogResult& result) { answers.push_back(result); });
            break;
        case Dialog::menu_exit:
            dialog = lexorb::create_menu_exit_screen([this] {
                // The dialog's pop is queued before the action runs.
                log_offs.push_back(static_cast<int>(harness->app().screens().queued_requests().size()));
            });
            break;
        case Dialog::on_close:
            dialog = lexorb::create_on_close_exit_screen([this](bool yes) { answers.push_back(yes ? 1 : 0); });
            break;
        case Dialog::restart_warning:
            dialog = lexorb::create_restart_warning_screen();
            break;
        }
        // Only the restart notice is pushed as a plain screen; the other three go on modally, and
        // two steps apply the push so the caller can check that top() is the dialog.
        if (which == Dialog::restart_warning)
            harness->app().screens().push_screen(dialog.get());
        else
            harness->app().screens().push_modal_screen(dialog.get());
        harness->step(2);
    }

    // Maps the input to the dialog's button, or nullptr where the dialog has fewer buttons; for
    // the exit dialog any index above 1 gives cancel. The static_cast relies on which matching the
    // dialog that open() made.
    quarn::tinbox::StringPushButton* button(Dialog which, Input input)
    {
        const int index = static_cast<int>(input);
        switch (which) {
        case Dialog::continue_game: {
            auto& d = static_cast<lexorb::ContinueGameScreen&>(*dialog);
            return index == 0 ? &d.new_game_button() : index == 1 ? &d.continue_button() : nullptr;
        }
        case Dialog::menu_exit: {
            auto& d = static_cast<lexorb::MenuExitScreen&>(*dialog);
            return index == 0 ? &d.exit_button() : index == 1 ? &d.log_off_button() : &d.cancel_button();
        }
        case Dialog::on_close: {
            auto& d = static_cast<lexorb::OnCloseExitScreen&>(*dialog);
            return index == 0 ? &d.yes_button() : index == 1 ? &d.no_button() : nullptr;
        }
        case Dialog::restart_warning:
            return index == 0 ? &static_cast<lexorb::RestartWarningScreen&>(*dialog).ok_button() : nullptr;
        }
        return nullptr;
    }

    // Clicks the centre of the control's absolute rectangle: at 300;400 with size 101;40 it clicks
    // 350;420, since integer division drops the half pixel.
    void click(const quarn::tinbox::Control& control)
    {
        const Zesty::Point at = control.absolute_position();
        const Zesty::Point size = control.size();
        harness->click(at.mX + size.mX / 2, at.mY + size.mY / 2);
    }

    // nullptr once the stack is empty, which is what Outcome::pop_all checks.
    quarn::screens::Screen* top() { return harness->app().screens().top_screen(); }

    // Declared first so it is destroyed last, after everything that runs on its folder.
    std::unique_ptr<GameSandbox> sandbox_;
    std::unique_ptr<GameHarness> harness;
    std::unique_ptr<quarn::tinbox::BasicScreen> base;
    std::unique_ptr<lexorb::Screen> dialog;
    // 1 or 0 from the on-close callback, or the continue dialog's result converted to int (new
    // game 1, continue 0 in the table).
    std::vector<int> answers;
    // One entry per log-off action: the number of screen requests queued when it ran.
    std::vector<int> log_offs;
};

class Dialogs : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp keeps the test body from running at all.
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
    }
};

TEST_P(Dialogs, AnswerCloseOrStay)
{
    const DialogCase& c = GetParam();
    DialogStage stage;
    // Checked before open(), because the constructor leaves base null after a failed start.
    ASSERT_EQ(stage.harness->start_code(), 0) << ::testing::PrintToString(stage.harness->messages());
    stage.open(c.dialog);
    // Without this the "dialog stays" checks could pass against a dialog that was never shown.
    ASSERT_EQ(stage.top(), stage.dialog.get());

    if (c.input == Input::enter || c.input == Input::escape) {
        // 13 and 27 are the key codes of Enter and Escape.
        stage.harness->press_key(c.input == Input::enter ? 13 : 27);
    } else {
        quarn::tinbox::StringPushButton* button = stage.button(c.dialog, c.input);
        ASSERT_NE(button, nullptr);
        // A control of zero width has no centre to click on, so the click would land on whatever
        // lies beneath it.
        EXPECT_GT(button->size().mX, 0);
        stage.click(*button);
    }
    // Three steps let queued pops and the actions they trigger run before the outcome is checked.
    stage.harness->step(3);

    switch (c.outcome) {
    case Outcome::answer:
        EXPECT_EQ(stage.answers, std::vector<int>{c.answer});
        // The opener's callback closes the dialog, not the dialog itself.
        EXPECT_EQ(stage.top(), stage.dialog.get());
        break;
    case Outcome::pop:
        EXPECT_TRUE(stage.answers.empty());
        EXPECT_EQ(stage.top(), stage.base.get());
        break;
    case Outcome::log_off:
        // Exactly one call, made while exactly one request, the dialog's own pop, was queued.
        EXPECT_EQ(stage.log_offs, std::vector<int>{1});
        EXPECT_EQ(stage.top(), stage.base.get());
        break;
    case Outcome::pop_all:
        // Exit pops every screen and ends the run, leaving the stack empty.
        EXPECT_TRUE(stage.harness->has_ended());
        EXPECT_EQ(stage.top(), nullptr);
        break;
    case Outcome::nothing:
        EXPECT_TRUE(stage.answers.empty());
        EXPECT_TRUE(stage.log_offs.empty());
        EXPECT_EQ(stage.top(), stage.dialog.get());
        EXPECT_FALSE(stage.harness->has_ended());
        break;
    }
}

// Enter and Escape do nothing on the continue and exit dialogs, answer yes (1) and no (0) on the
// close dialog, and close the restart notice like its OK button.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Dialogs,
    ::testing::Values(
        DialogCase{"continue_new_game", Dialog::continue_game, Input::first_button, Outcome::answer, 1},
        DialogCase{"continue_continue", Dialog::continue_game, Input::second_button, Outcome::answer, 0},
        DialogCase{"continue_enter", Dialog::continue_game, Input::enter, Outcome::nothing},
        DialogCase{"continue_escape", Dialog::continue_game, Input::escape, Outcome::nothing},
        DialogCase{"exit_exit", Dialog::menu_exit, Input::first_button, Outcome::pop_all},
        DialogCase{"exit_log_off", Dialog::menu_exit, Input::second_button, Outcome::log_off},
        DialogCase{"exit_cancel", Dialog::menu_exit, Input::third_button, Outcome::pop},
        DialogCase{"exit_enter", Dialog::menu_exit, Input::enter, Outcome::nothing},
        DialogCase{"exit_escape", Dialog::menu_exit, Input::escape, Outcome::nothing},
        DialogCase{"close_yes", Dialog::on_close, Input::first_button, Outcome::answer, 1},
        DialogCase{"close_no", Dialog::on_close, Input::second_button, Outcome::answer, 0},
        DialogCase{"close_enter", Dialog::on_close, Input::enter, Outcome::answer, 1},
        DialogCase{"close_escape", Dialog::on_close, Input::escape, Outcome::answer, 0},
        DialogCase{"restart_ok", Dialog::restart_warning, Input::first_button, Outcome::pop},
        DialogCase{"restart_enter", Dialog::restart_warning, Input::enter, Outcome::pop},
        DialogCase{"restart_escape", Dialog::restart_warning, Input::escape, Outcome::pop}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test starts from one stage with only the base screen shown; before holds that frame, and
// the dialogs are compared against it.
class DialogLooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        first_look = testsupport::first_look_folder();
        stage = std::make_unique<DialogStage>();
        ASSERT_EQ(stage->harness->start_code(), 0) << ::testing::PrintToString(stage->harness->messages());
        before = stage->harness->frame();
    }
    // Writes the current frame to first_look/first_screens/<name>.png; a failed write is a
    // non-fatal failure carrying the error text.
    void save(const std::string& name)
    {
        std::string error;
        const platform::Frame frame = stage->harness->frame();
        EXPECT_TRUE(gametest::save_pixels_png(first_look + "/first_screens/" + name + ".png", frame.argb.data(),
                                              frame.width, frame.height, &error))
            << error;
    }

    std::string first_look;
    std::unique_ptr<DialogStage> stage;
    platform::Frame before;
};

TEST_F(DialogLooks, TheContinueQuestionAndTheExitDialogLeaveTheScreenBelowUndarkened)
{
    for (Dialog which : {Dialog::continue_game, Dialog::menu_exit}) {
        stage->open(which);
        auto& dialog = static_cast<quarn::tinbox::BasicScreen&>(*stage->dialog);
        // A fade alpha of zero means no dimming layer is drawn over the screen below.
        EXPECT_EQ(dialog.fade_alpha(), 0.0f);
        const platform::Frame after = stage->harness->frame();
        ASSERT_EQ(after.argb.size(), before.argb.size());
        // Outside the centred dialog the frame is the screen below, pixel for pixel.
        for (const auto& [x, y] : {std::pair{10, 10}, std::pair{790, 590}, std::pair{100, 300}, std::pair{700, 120}})
            EXPECT_EQ(gametest::frame_pixel(after, x, y), gametest::frame_pixel(before, x, y)) << x << ";" << y;
        // Inside it the dialog picture is drawn.
        EXPECT_NE(gametest::frame_pixel(after, 400, 300), gametest::frame_pixel(before, 400, 300));
        save(which == Dialog::continue_game ? "dialog_continue_game" : "dialog_menu_exit");
        // The dialog is popped and stepped off the stack before its object is reset, so the screen
        // system never holds a freed screen. The next pass then starts over the base alone, and
        // before still matches.
        stage->harness->app().screens().pop_screen();
        stage->harness->step(2);
        stage->dialog.reset();
    }
}

// The continue question and the exit dialog hold a message of up to three lines and a row
// of answers: the answers stand right under the message and the panel ends under them, with
// no empty band between.
TEST_F(DialogLooks, TheAnswersStandRightUnderTheMessageAndThePanelEndsUnderThem)
{
    for (Dialog which : {Dialog::continue_game, Dialog::menu_exit}) {
        SCOPED_TRACE(which == Dialog::continue_game ? "continue" : "exit");
        stage->open(which);
        quarn::tinbox::StaticText* message = nullptr;
        std::vector<quarn::tinbox::StringPushButton*> answers;
        // Picks the accessors by the dialog's real type; if neither cast matched, message stays
        // null and the ASSERT below stops this pass.
        if (auto* ask = dynamic_cast<lexorb::ContinueGameScreen*>(stage->dialog.get())) {
            message = &ask->message();
            answers = {&ask->new_game_button(), &ask->continue_button()};
        } else if (auto* exit = dynamic_cast<lexorb::MenuExitScreen*>(stage->dialog.get())) {
            message = &exit->message();
            answers = {&exit->exit_button(), &exit->log_off_button(), &exit->cancel_button()};
        }
        ASSERT_NE(message, nullptr);
        // The limits compare button positions with the panel's height, so positions are read as
        // measured from the panel's top. With a message at y 60 and 80 high, its bottom is 140. A
        // button at 170 leaves a 30 pixel gap and passes; if that button is 40 high and the panel
        // 250, 40 pixels remain below it, also passing.
        const int message_bottom = message->position().mY + message->size().mY;
        const int panel_height = static_cast<quarn::tinbox::BasicScreen&>(*stage->dialog).control().size().mY;
        for (const auto* answer : answers) {
            EXPECT_GT(answer->position().mY, message_bottom);
            EXPECT_LE(answer->position().mY - message_bottom, 40) << "message to y " << message_bottom;
            EXPECT_LE(panel_height - (answer->position().mY + answer->size().mY), 50) << "panel " << panel_height;
        }
        save(which == Dialog::continue_game ? "dialog_continue_game_fitted" : "dialog_menu_exit_fitted");
        stage->harness->app().screens().pop_screen();
        stage->harness->step(2);
        stage->dialog.reset();
    }
}

TEST_F(DialogLooks, TheCloseConfirmationDarkensTheScreenBelow)
{
    stage->open(Dialog::on_close);
    const platform::Frame after = stage->harness->frame();
    const std::uint32_t was = gametest::frame_pixel(before, 20, 20);
    const std::uint32_t now = gametest::frame_pixel(after, 20, 20);
    // The channel sums of pixel 20;20 before and after: a strictly smaller sum means the close
    // confirmation dims what lies under it.
    EXPECT_LT(gametest::red(now) + gametest::green(now) + gametest::blue(now),
              gametest::red(was) + gametest::green(was) + gametest::blue(was));
    const auto& question = static_cast<lexorb::OnCloseExitScreen&>(*stage->dialog).question();
    EXPECT_FALSE(question.text().empty());
    EXPECT_GT(question.size().mX, 100);
    save("dialog_on_close_exit");
}

TEST_F(DialogLooks, TheRestartNoticeSitsOnTheGameMenusPanel)
{
    stage->open(Dialog::restart_warning);
    const auto& dialog = static_cast<lexorb::RestartWarningScreen&>(*stage->dialog);
    // The panel is shown at its picture's own size, not stretched.
    EXPECT_EQ(dialog.panel().size(), dialog.panel().image_size());
    EXPECT_GT(dialog.panel().size().mX, 0);
    // The notice is laid out inside the panel.
    const Zesty::Point panel = dialog.panel().position();
    const Zesty::Point text = dialog.notice().position();
    // The notice must fit within the panel's left, right and bottom edges.
    EXPECT_GE(text.mX, panel.mX);
    EXPECT_LE(text.mX + dialog.notice().size().mX, panel.mX + dialog.panel().size().mX);
    EXPECT_LE(text.mY + dialog.notice().size().mY, panel.mY + dialog.panel().size().mY);
    EXPECT_GT(dialog.notice().size().mY, 0);
    save("dialog_restart_warning");
}

TEST_F(DialogLooks, TheExitButtonEndsTheProgramWithoutTheCloseConfirmation)
{
    // Even with the close confirmation on, the exit button ends the run without showing or
    // creating the close dialog.
    stage->harness->app().enable_close_confirmation();
    stage->open(Dialog::menu_exit);
    stage->click(static_cast<lexorb::MenuExitScreen&>(*stage->dialog).exit_button());
    stage->harness->step(2);
    EXPECT_TRUE(stage->harness->has_ended());
    EXPECT_FALSE(stage->harness->app().is_exit_dialog_shown());
    EXPECT_EQ(stage->harness->app().exit_screen(), nullptr);
}

TEST_F(DialogLooks, TheApplicationsCloseConfirmationIsTheCloseDialog)
{
    // The program's own seams: a confirmed close asks with this dialog.
    stage.reset();
    GameSandbox sandbox(gametest::packed_game_folder());
    // Without load progress the main menu comes at once and no first screens are made.
    sandbox.set_switch("show_load_progress", "false");
    lexorb::GameSeams seams = lexorb::installed_game_seams();
    std::unique_ptr<quarn::tinbox::BasicScreen> menu;
    seams.create_main_menu_screen = [&menu]() -> std::unique_ptr<quarn::screens::Screen> {
        return std::make_unique<quarn::tinbox::BasicScreen>(lexorb::App::instance()->screens(), "root/app");
    };
    GameHarness harness(sandbox, seams);
    ASSERT_EQ(harness.start_code(), 0);
    harness.step();
    harness.app().enable_close_confirmation();
    // With the confirmation enabled, a close request shows the close dialog as the app's exit
    // screen and puts it on top.
    harness.request_close();
    harness.step(2);
    EXPECT_NE(dynamic_cast<lexorb::OnCloseExitScreen*>(harness.app().exit_screen()), nullptr);
    EXPECT_EQ(harness.app().screens().top_screen(), harness.app().exit_screen());
    // Escape answers no, as the close_escape row shows: the dialog leaves the top and the run goes
    // on.
    harness.press_key(27);
    harness.step(2);
    EXPECT_NE(harness.app().screens().top_screen(), harness.app().exit_screen());
    EXPECT_FALSE(harness.has_ended());
}

} // namespace
