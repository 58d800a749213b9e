/*
 * Supplies the doubles the widget tests compare against: text forms of rectangles and colours,
 * plus a font, images and a widget that each turn every call into one log line. Logged values go
 * through RectText and ColorText, so tests match exact strings such as "fill (10,10,30,30)
 * 1/2/3/255". Probe widgets write to a Log owned by the test, while RecordingImage keeps its own
 * list. A test therefore reads widget calls and drawing calls separately.
 */
#pragma once
// Test doubles for the widgets: a fixed-width font whose copies share one drawing log,
// an image that records fills, outlines and blits, and a widget that writes down every
// call the manager makes of it.
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/widget/Widget.h"

namespace widgettest {

using Log = std::vector<std::string>;

// Renders a rectangle as (x,y,width,height). Four ints of any value fit well within the 80-byte
// buffer.
inline std::string RectText(const Zesty::Rect& r)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", r.mX, r.mY, r.mWidth, r.mHeight);
    return buf;
}

// Renders a colour as red/green/blue/alpha, the form that every draw log uses.
inline std::string ColorText(const Zesty::Color& c)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%d/%d/%d/%d", c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    return buf;
}

// Every character is charWidth pixels wide unless listed in widths; a width of 0 marks a
// character the font cannot draw.
class FixedFont : public Zesty::Font {
public:
    explicit FixedFont(int charWidth = 6, int ascent = 8, int height = 10)
        : mCharWidth(charWidth), mDrawn(std::make_shared<Log>())
    {
        mAscent = ascent;
        mHeight = height;
    }

    // Sums the per-character widths, using an entry from mWidths where one is listed and
    // mCharWidth otherwise.
    int GetStringWidth(const std::string& text) override
    {
        int w = 0;
        for (char c : text) {
            auto it = mWidths.find(c);
            w += it == mWidths.end() ? mCharWidth : it->second;
        }
        return w;
    }
    void DrawString(Zesty::Graphics* g, int x, int y, const std::string& text, const Zesty::Color& color,
                    const Zesty::Rect& clip) override
    {
        // Adds the graphics translation to the position, so the log holds screen coordinates. The
        // clip is logged as given.
        mDrawn->push_back("'" + text + "' " + std::to_string(x + static_cast<int>(g->mTransX)) + "," +
                          std::to_string(y + static_cast<int>(g->mTransY)) + " " + ColorText(color) + " clip" +
                          RectText(clip));
    }
    // The copy shares mDrawn, so drawing through a clone still lands in the original's log.
    Zesty::Font* Clone() override { return new FixedFont(*this); }

    int mCharWidth;
    std::map<char, int> mWidths;
    std::shared_ptr<Log> mDrawn; // shared with every copy
};

// Records fills, outlines and blits in destination pixels.
class RecordingImage : public Zesty::Image {
public:
    RecordingImage(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }
    // Each record gives the rectangle and the colour; the draw mode is not logged.
    void FillRect(const Zesty::Rect& rect, const Zesty::Color& color, Zesty::DrawMode) override
    {
        calls.push_back("fill " + RectText(rect) + " " + ColorText(color));
    }
    void DrawRect(const Zesty::Rect& rect, const Zesty::Color& color, Zesty::DrawMode) override
    {
        calls.push_back("rect " + RectText(rect) + " " + ColorText(color));
    }
    void Blit(Zesty::Image* source, int x, int y, const Zesty::Rect& src, const Zesty::Color& color,
              Zesty::DrawMode) override
    {
        // The source is shown by the name the test registered for it, followed by the destination
        // point and the source rectangle.
        calls.push_back("blit " + Name(source) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                        RectText(src) + " " + ColorText(color));
    }
    // The third rectangle and the final flag are not logged.
    void BlitStretched(Zesty::Image* source, const Zesty::Rect& dest, const Zesty::Rect& src, const Zesty::Rect&,
                       const Zesty::Color& color, Zesty::DrawMode, bool) override
    {
        calls.push_back("stretch " + Name(source) + " " + RectText(dest) + " " + RectText(src) + " " +
                        ColorText(color));
    }
    std::string Name(Zesty::Image* image) const
    {
        auto it = names.find(image);
        // Images the test did not name show as ?.
        return it == names.end() ? "?" : it->second;
    }
    void Clear() { calls.clear(); }

    Log calls;
    // Filled by the test to label source images in the blit lines.
    std::map<Zesty::Image*, std::string> names;
};

// A plain image of a size, to draw from.
class SizedImage : public Zesty::Image {
public:
    SizedImage(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }
};

// Writes every call of the manager into a log shared by the widgets of a test, as
// "<name> <call> <arguments>".
class Probe : public Zesty::Widget {
public:
    // Position and size are assigned straight into the widget's fields. Width and height default
    // to 0.
    Probe(std::string name, Log* log, int x = 0, int y = 0, int width = 0, int height = 0)
        : mName(std::move(name)), mLog(log)
    {
        mX = x;
        mY = y;
        mWidth = width;
        mHeight = height;
    }

    // Prefixes the widget's name, giving lines such as "A down 10,10 b0 n1".
    void Add(const std::string& text) { mLog->push_back(mName + " " + text); }
    static std::string Xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    // The base tick runs before the log line is written. onTick then lets a test act in the middle
    // of a walk, for example by removing the widget.
    void Tick() override
    {
        Widget::Tick();
        Add("tick");
        if (onTick)
            onTick();
    }
    void TickFraction(double) override { Add("fraction"); }
    void Paint(Zesty::Graphics*) override { Add("paint"); }
    void FocusGained() override
    {
        Widget::FocusGained();
        Add("focus+");
    }
    void FocusLost() override
    {
        Widget::FocusLost();
        Add("focus-");
    }
    // Casting through unsigned char logs characters above 127 as 128..255 rather than as negative
    // numbers.
    void CharTyped(char c) override { Add("char " + std::to_string(static_cast<unsigned char>(c))); }
    // Logging comes before the base handler, so the key appears ahead of whatever that handler
    // sets off, such as the focus moves in the Tab test.
    void KeyPressed(int key) override
    {
        Add("keydown " + std::to_string(key));
        Widget::KeyPressed(key);
    }
    void KeyReleased(int key) override { Add("keyup " + std::to_string(key)); }
    void MouseEntered() override { Add("enter"); }
    void MouseLeft() override { Add("leave"); }
    void MouseMoved(int x, int y) override { Add("move " + Xy(x, y)); }
    void MouseDownButton(int x, int y, int button, int count) override
    {
        Add("down " + Xy(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void MouseUpButton(int x, int y, int button, int count) override
    {
        Add("up " + Xy(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void MouseDragged(int x, int y) override { Add("drag " + Xy(x, y)); }
    void WheelTurned(int delta) override { Add("wheel " + std::to_string(delta)); }
    // With no hits function every local point hits. A test sets hits to give the widget a shape.
    bool HitsPoint(int x, int y) override { return hits ? hits(x, y) : true; }

    std::string mName;
    Log* mLog;
    std::function<void()> onTick;
    std::function<bool(int, int)> hits;
};

} // namespace widgettest
