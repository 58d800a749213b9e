/*
 * Drives an edit widget with scripted keys and mouse events, reading the text, cursor and anchor
 * back from the widget's fields. The events go through the widget manager of a single application
 * object that lives for the whole suite. Play turns a small key language into key-down, key-up and
 * character events. KeySequences runs each script on a fresh widget, while the other tests use the
 * fixture's widget, which the constructor adds and focuses and the destructor removes. An anchor
 * of -1 means no selection, and the font draws 6-pixel characters.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/ZestyAppBase.h"
#include "engine/widget/EditListener.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/WidgetManager.h"
#include "platform/system/clipboard.h"

namespace widgettest {
namespace {

using Zesty::EditWidget;

// Logs EditTextEntered. The three Accepts methods let a test refuse text containing digits, the
// '#' character and the DEL key. Digits and DEL are switched by the flags below, while '#' is
// always refused.
struct EditLog : Zesty::EditListener {
    void EditTextEntered(int id, const std::string& text) override
    {
        log.push_back("entered " + std::to_string(id) + " " + text);
    }
    bool AcceptsText(int, const std::string& text) override
    {
        return !rejectDigits || text.find_first_of("0123456789") == std::string::npos;
    }
    bool AcceptsChar(int, char c) override { return c != '#'; }
    bool AcceptsKey(int, int key) override { return key != 46 || !blockDelete; }
    bool rejectDigits = false;
    bool blockDelete = false;
    Log log;
};

// The clipboard and the key states come from an application object and its manager.
class EditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = new Zesty::ZestyAppBase(); }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }

    EditTest() : edit(4, &listener)
    {
        manager = app->mWidgetManager;
        // The application and its manager persist from test to test, so any key an earlier script
        // left down, such as a held Shift, is cleared here.
        for (bool& down : manager->mKeyDown)
            down = false;
        font.mWidths['~'] = 0; // a character the font cannot draw
        font.mWidths['W'] = 40;
        edit.SetTextFont(&font, nullptr);
        edit.Resize(0, 0, 100, 20);
        manager->AddChild(&edit);
        // Focus makes the manager route typed characters and keys to this widget.
        manager->SetFocusWidget(&edit);
    }
    ~EditTest() override { manager->RemoveChild(&edit); }

    // Plain characters are typed; {..} names a key: L R H E BS DEL ENTER TAB, S+ S- C+ C-
    // for Shift and Ctrl down and up, ^C ^X ^V ^Z for the control characters, #nnn for
    // a character code.
    void Play(const std::string& keys)
    {
        // Characters outside braces are sent as typed characters. A brace name is read up to its
        // closing brace and then dispatched.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != '{') {
                manager->DispatchChar(static_cast<unsigned char>(keys[i]));
                continue;
            }
            const std::size_t end = keys.find('}', i);
            const std::string name = keys.substr(i + 1, end - i - 1);
            i = end;
            static const std::map<std::string, int> kKeys = {{"L", 37},     {"R", 39},   {"H", 36}, {"E", 35},
                                                             {"BS", 8},     {"DEL", 46}, {"ENTER", 13},
                                                             {"TAB", 9}};
            static const std::map<std::string, int> kChars = {{"^C", 3}, {"^X", 24}, {"^V", 22}, {"^Z", 26}};
            // Shift and Ctrl are only pressed or only released here, so they stay held for every
            // key between S+ and S-.
            if (name == "S+" || name == "C+") {
                manager->DispatchKeyDown(name[0] == 'S' ? 16 : 17);
            } else if (name == "S-" || name == "C-") {
                manager->DispatchKeyUp(name[0] == 'S' ? 16 : 17);
            } else if (kKeys.count(name)) {
                manager->DispatchKeyDown(kKeys.at(name));
                manager->DispatchKeyUp(kKeys.at(name));
            } else if (kChars.count(name)) {
                manager->DispatchChar(kChars.at(name));
            } else if (name[0] == '#') {
                // {#nnn} sends the decimal code as one character; for example, {#200} arrives as
                // the byte written "\xC8" in the cases below.
                manager->DispatchChar(std::stoi(name.substr(1)));
            }
        }
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite, so all tests share one
    // application and its manager.
    static Zesty::ZestyAppBase* app;
    Zesty::WidgetManager* manager = nullptr;
    EditLog listener;
    FixedFont font{6, 8, 10};
    EditWidget edit;
};

Zesty::ZestyAppBase* EditTest::app = nullptr;

// One script: the starting text, the keys, an optional clipboard, and the expected text, cursor
// and anchor afterwards.
struct KeyCase {
    const char* start;   // text set before the keys (cursor at its end, nothing selected)
    const char* keys;
    const char* clipboard; // clipboard before the keys, or null to leave it
    const char* text;
    int cursor;
    int anchor;
};

TEST_F(EditTest, KeySequences)
{
    // Traced example: "{H}{R}{S+}{R}{R}{S-}x" selects "bc" from index 1 to 3, and typing x
    // replaces it, giving "axd" with the cursor at 2 and no selection. A second ^Z brings back
    // what the first undid, and with a selection, L and R collapse it to its left or right end.
    // Pasting keeps only the text before the first line break and changes nothing when the
    // clipboard is empty or all its characters are refused. Typed code 7 is dropped but 200 is
    // kept. Ctrl with L or R jumps to word starts or to the end.
    const KeyCase cases[] = {
        {"", "abc", nullptr, "abc", 3, -1},
        {"", "abc{^Z}", nullptr, "", 0, -1},
        {"", "abc{^Z}{^Z}", nullptr, "abc", 3, -1},
        {"", "abc{BS}{BS}{^Z}", nullptr, "", 0, -1},
        {"abcd", "{H}{R}{S+}{R}{R}{S-}x", nullptr, "axd", 2, -1},
        {"abcd", "{H}{S+}{R}{R}{S-}", nullptr, "abcd", 2, 0},
        {"abcd", "{H}{S+}{R}{R}{S-}{L}", nullptr, "abcd", 0, -1},
        {"abcd", "{H}{S+}{R}{R}{S-}{R}", nullptr, "abcd", 2, -1},
        {"abcd", "{E}{S+}{H}{S-}", nullptr, "abcd", 0, 4},
        {"abcd", "{H}{BS}", nullptr, "abcd", 0, -1},
        {"abcd", "{L}{L}{DEL}{DEL}", nullptr, "ab", 2, -1},
        {"abcd", "{L}{L}{DEL}{DEL}{^Z}", nullptr, "abcd", 2, -1},
        {"abcd", "{H}{R}{S+}{R}{R}{S-}{BS}", nullptr, "ad", 1, -1},
        {"abcd", "{H}{R}{S+}{R}{R}{S-}{DEL}", nullptr, "ad", 1, -1},
        {"abcd", "{H}{R}{S+}{R}{R}{S-}{^X}", nullptr, "ad", 1, -1},
        {"abcd", "{H}{R}{S+}{R}{R}{S-}{^X}{^Z}", nullptr, "abcd", 3, 1},
        {"abcd", "{H}{R}{S+}{R}{R}{S-}{^C}", nullptr, "abcd", 3, 1},
        {"abcd", "{H}{R}{^V}", "xy\r\nz", "axybcd", 3, -1},
        {"abcd", "{H}{R}{S+}{R}{R}{S-}{^V}", "xy\nz", "axyd", 3, -1},
        {"abcd", "{H}{^V}", "", "abcd", 0, -1},
        {"abcd", "{H}{^V}", "#~#", "abcd", 0, -1},
        {"abcd", "{^V}{^Z}", "xy", "abcd", 4, -1},
        {"", "a~b#c", nullptr, "abc", 3, -1},
        {"", "a{#200}b", nullptr, "a\xC8" "b", 3, -1},
        {"", "a{#7}b", nullptr, "ab", 2, -1},
        {"ab cd ef", "{C+}{L}{C-}", nullptr, "ab cd ef", 6, -1},
        {"ab cd ef", "{C+}{L}{L}{C-}", nullptr, "ab cd ef", 3, -1},
        {"ab cd ef", "{H}{C+}{R}{C-}", nullptr, "ab cd ef", 3, -1},
        {"ab cd ef", "{H}{C+}{R}{R}{R}{C-}", nullptr, "ab cd ef", 8, -1},
        {"ab", "{R}{R}{H}{L}", nullptr, "ab", 0, -1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string("start '") + c.start + "' keys " + c.keys);
        // A fresh widget per script keeps undo history and selection from leaking into the next
        // case. The fixture's widget is swapped out of the manager for it and put back afterwards,
        // so the destructor can still remove it.
        EditWidget fresh(4, &listener);
        fresh.SetTextFont(&font, nullptr);
        fresh.Resize(0, 0, 100, 20);
        manager->RemoveChild(&edit);
        manager->AddChild(&fresh);
        manager->SetFocusWidget(&fresh);
        // Setting the fields directly leaves no selection, unlike SetText, which selects
        // everything.
        fresh.mText = c.start;
        fresh.mCursor = static_cast<int>(fresh.mText.size());
        // The clipboard is shared by all cases, so a null entry keeps whatever the last case left
        // there.
        if (c.clipboard)
            platform::set_clipboard_text(c.clipboard);
        Play(c.keys);
        EXPECT_EQ(fresh.mText, c.text);
        EXPECT_EQ(fresh.mCursor, c.cursor);
        EXPECT_EQ(fresh.mAnchor, c.anchor);
        manager->RemoveChild(&fresh);
        manager->AddChild(&edit);
    }
}

TEST_F(EditTest, CopyAndCutPutTheSelectionOnTheClipboard)
{
    edit.SetText("hello world", true);
    // {H} drops the selection that SetText made, then three Shift+Right steps select "hel".
    Play("{H}{S+}{R}{R}{R}{S-}{^C}");
    EXPECT_EQ(platform::clipboard_text(), "hel");
    // Two Shift+Left steps from the end select "ld", and ^X both copies and removes it.
    Play("{E}{S+}{L}{L}{S-}{^X}");
    EXPECT_EQ(platform::clipboard_text(), "ld");
    EXPECT_EQ(edit.mText, "hello wor");
}

TEST_F(EditTest, APasswordMaskIsShownAndCopiedButNeverTheText)
{
    // With a mask character set, the typed text is stored as typed, while DisplayedText shows the
    // mask once per character.
    edit.mPasswordChar = '*';
    Play("secret");
    EXPECT_EQ(edit.mText, "secret");
    EXPECT_EQ(edit.DisplayedText(), "******");
    platform::set_clipboard_text("unchanged");
    Play("{S+}{H}{S-}{^C}");
    // Copying a masked selection puts the mask on the clipboard (six stars for "secret") rather
    // than the stored text, and cutting does the same.
    EXPECT_EQ(platform::clipboard_text(), "******");
    Play("{^X}");
    EXPECT_EQ(platform::clipboard_text(), "******");
    EXPECT_EQ(edit.mText, "");
}

TEST_F(EditTest, LimitsCutTheTextAfterEachEdit)
{
    // A limit of 3 cuts the pasted "hello" to "hel" and leaves the cursor at the cut end.
    edit.mMaxChars = 3;
    platform::set_clipboard_text("hello");
    Play("{^V}");
    EXPECT_EQ(edit.mText, "hel");
    EXPECT_EQ(edit.mCursor, 3);

    edit.mMaxChars = -1;
    edit.SetText("", true);
    edit.mMaxPixelWidth = 20; // three characters of 6 pixels
    Play("abcdef");
    // Three characters take 3 x 6 = 18 pixels, which fits within 20; a fourth would need 24.
    EXPECT_EQ(edit.mText, "abc");

    // A width-check font of its own limit replaces the widget's font for the check.
    FixedFont wide(10, 8, 10);
    edit.SetTextFont(&font, &wide);
    // SetTextFont added a width check that pairs the check font with a limit. With a limit of 25
    // and 10-pixel characters, two characters (20 pixels) fit but three (30 pixels) do not.
    edit.mWidthChecks.front().second = 25;
    edit.SetText("", true);
    Play("abcdef");
    EXPECT_EQ(edit.mText, "ab");
}

TEST_F(EditTest, AListenerCanRejectTextKeysAndCharacters)
{
    listener.rejectDigits = true;
    // AcceptsText refuses "1" while digits are rejected, so only a and b are kept and the cursor
    // stays after them.
    Play("a1b");
    EXPECT_EQ(edit.mText, "ab");
    EXPECT_EQ(edit.mCursor, 2);
    listener.blockDelete = true;
    // AcceptsKey refuses DEL, so the character after the cursor survives.
    Play("{H}{DEL}");
    EXPECT_EQ(edit.mText, "ab");
    Play("{ENTER}");
    // ENTER reports the widget's id 4 together with the current text.
    EXPECT_EQ(listener.log, (Log{"entered 4 ab"}));
}

TEST_F(EditTest, LetterKeysAreLeftToTheirCharacters)
{
    // A key press and release alone insert nothing; only the character event adds text.
    manager->DispatchKeyDown(65);
    manager->DispatchKeyUp(65);
    EXPECT_EQ(edit.mText, "");
    manager->DispatchChar('A');
    EXPECT_EQ(edit.mText, "A");
}

TEST_F(EditTest, ATextChangedBehindTheWidgetsBackIsEditedSafely)
{
    edit.SetText("abcdef", true); // cursor 6, anchor 0
    edit.mText = "ab";
    platform::set_clipboard_text("x");
    // The paste clamps the stale selection of 0 to 6 to the two remaining characters and replaces
    // them, leaving only the pasted "x".
    Play("{^V}");
    EXPECT_EQ(edit.mText, "x");
    edit.mText = "";
    edit.mCursor = 9;
    // With the cursor at 9 past an empty text, BS and DEL change nothing, and the typed y lands at
    // index 0, leaving the cursor at 1.
    Play("{BS}{DEL}y");
    EXPECT_EQ(edit.mText, "y");
    EXPECT_EQ(edit.mCursor, 1);
}

TEST_F(EditTest, SetTextSelectsEverything)
{
    // The cursor at the end and the anchor at 0 make the whole text the selection, which the next
    // typed character replaces.
    edit.SetText("abc", true);
    EXPECT_EQ(edit.mCursor, 3);
    EXPECT_EQ(edit.mAnchor, 0);
    EXPECT_EQ(edit.mFirstVisible, 0);
    Play("x");
    EXPECT_EQ(edit.mText, "x");
}

TEST_F(EditTest, ScrollingAlwaysEndsWithTheCursorInView)
{
    // A 20-pixel box shows 12 pixels of text; 'W' alone is 40 pixels wide.
    edit.Resize(0, 0, 20, 20);
    Play("abcW");
    EXPECT_EQ(edit.mText, "abcW");
    EXPECT_LE(edit.mFirstVisible, edit.mCursor);
    // Even W alone overflows the 12 visible pixels, so after typing it the view starts no earlier
    // than the W at index 3.
    EXPECT_GE(edit.mFirstVisible, 3);
    Play("WW{H}");
    // Home scrolls back to show the first character.
    EXPECT_EQ(edit.mFirstVisible, 0);
    Play("{E}");
    EXPECT_LE(edit.mFirstVisible, edit.mCursor);

    // A long text scrolled coarsely still leaves the cursor inside the box.
    edit.Resize(0, 0, 100, 20);
    edit.SetText(std::string(100, 'x'), false);
    // This is the pixel distance from the first visible character to the cursor, using the 6-pixel
    // character width.
    const int shown = edit.mCursor * 6 - edit.mFirstVisible * 6;
    // That distance must fit inside the 100-pixel box less its 8 pixels of margins.
    EXPECT_LT(shown, 100 - 8);
    EXPECT_LE(edit.mFirstVisible, edit.mCursor);

    // Narrower than the margins: no scrolling at all, and no loop.
    edit.Resize(0, 0, 5, 20);
    // A 5-pixel box has no room left after the margins. Both calls must return, and the view stays
    // at 0.
    edit.ScrollToCursor(true);
    edit.SetText("", true);
    edit.ScrollToCursor(false);
    EXPECT_EQ(edit.mFirstVisible, 0);
}

TEST_F(EditTest, MouseClicksDragsAndDoubleClicksPlaceTheCursorAndSelection)
{
    edit.SetText("ab cd", true);
    // Characters are 6 wide from x = 4; a click lands on the nearer boundary.
    EXPECT_EQ(edit.CharIndexAt(7, 5), 0);
    EXPECT_EQ(edit.CharIndexAt(8, 5), 1);
    EXPECT_EQ(edit.CharIndexAt(20, 5), 3);
    EXPECT_EQ(edit.CharIndexAt(500, 5), 5);

    // A plain press places the cursor and clears the selection that SetText made.
    manager->DispatchMouseDown(9, 5, 1);
    EXPECT_EQ(edit.mCursor, 1);
    EXPECT_EQ(edit.mAnchor, -1);
    manager->DispatchMouseMoveOrDrag(20, 5);
    manager->DispatchMouseUp(20, 5, 1);
    // The drag keeps the press point as anchor 1 and moves the cursor to 3.
    EXPECT_EQ(edit.mAnchor, 1);
    EXPECT_EQ(edit.mCursor, 3);

    // A press with count 2 at x = 28 falls 24 pixels in, inside "cd", and selects that word from
    // index 3 to 5.
    manager->DispatchMouseDown(28, 5, 2); // inside "cd"
    manager->DispatchMouseUp(28, 5, 1);
    EXPECT_EQ(edit.mAnchor, 3);
    EXPECT_EQ(edit.mCursor, 5);

    // A click without a drag leaves no selection.
    manager->DispatchMouseDown(9, 5, 1);
    manager->DispatchMouseUp(9, 5, 1);
    EXPECT_EQ(edit.mAnchor, -1);
}

TEST_F(EditTest, TheCursorBlinksWhileFocused)
{
    EXPECT_TRUE(edit.mBlinkOn);
    // Within 41 ticks the focused cursor turns off once, and within the next 41 it turns back on.
    for (int i = 0; i < 41; ++i)
        edit.Tick();
    EXPECT_FALSE(edit.mBlinkOn);
    for (int i = 0; i < 41; ++i)
        edit.Tick();
    EXPECT_TRUE(edit.mBlinkOn);
    Play("a");
    // Typing sets the blink counter back to zero.
    EXPECT_EQ(edit.mBlinkCounter, 0);
    manager->SetFocusWidget(nullptr);
    // Losing focus hides the cursor, and the 100 ticks that follow never show it again.
    EXPECT_FALSE(edit.mBlinkOn);
    for (int i = 0; i < 100; ++i)
        edit.Tick();
    EXPECT_FALSE(edit.mBlinkOn);
}

// The loop sleeps through the ticks before the next blink: the edit says which tick that
// is, and no tick before it changes the cursor.
TEST_F(EditTest, TheCursorSaysWhichTickBlinksNext)
{
    // For three blinks in a row, each due count must be at least one, no earlier tick may flip
    // mBlinkOn, and the named tick must flip it.
    for (int blink = 0; blink < 3; ++blink) {
        const bool shown = edit.mBlinkOn;
        const int due = edit.TicksUntilDue();
        ASSERT_GE(due, 1);
        for (int i = 1; i < due; ++i) {
            edit.Tick();
            ASSERT_EQ(edit.mBlinkOn, shown) << "tick " << i << " of " << due;
        }
        edit.Tick();
        EXPECT_NE(edit.mBlinkOn, shown) << "the tick it named";
    }
    manager->SetFocusWidget(nullptr);
    // Once unfocused, the edit names no tick at all.
    EXPECT_EQ(edit.TicksUntilDue(), EditWidget::kNeverDue);
}

TEST_F(EditTest, PaintDrawsTheTextTheCursorBarAndTheSelection)
{
    RecordingImage screen(200, 50);
    Zesty::Graphics graphics(&screen);
    edit.Resize(0, 0, 100, 20);
    Play("ab");
    screen.Clear();
    edit.Paint(&graphics);
    // The calls are the white background, then the 2-pixel cursor bar at x = 4 + 2 x 6 = 16 and y
    // = (20 - 10) / 2 = 5, then the black border one pixel inside the bottom and right edges.
    EXPECT_EQ(screen.calls, (Log{"fill (0,0,100,20) 255/255/255/255", "fill (16,5,2,10) 0/0/0/255",
                                 "rect (0,0,99,19) 0/0/0/255"}));
    Play("{S+}{L}{S-}");
    screen.Clear();
    edit.Paint(&graphics);
    // Shift+Left selects "b", which is filled from x = 4 + 6 for one character's width; this fill
    // is the second call.
    EXPECT_EQ(screen.calls[1], "fill (10,5,6,10) 0/0/0/255");
    // Text at (4, ascent + (20 - 10) / 2), the second pass in the selected-text colour.
    EXPECT_EQ(font.mDrawn->back().substr(0, 22), "'ab' 4,13 255/255/255/");
}

} // namespace
} // namespace widgettest
