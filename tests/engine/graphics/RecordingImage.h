/*
 * The three helpers turn rectangles, colours and doubles into fixed text forms, and every
 * overridden drawing method of the image joins its name, arguments, colour and mode into one such
 * line, so a test can compare the whole call log with expected strings. Every blit variant also
 * keeps its source image, and BlitMatrix keeps its matrix, because neither fits in the text line.
 * The font reports a width from the byte count alone and logs each draw together with the Graphics
 * translation in force at that moment.
 */
#pragma once
// Test doubles for the drawing context: an image that records every drawing call it
// receives as a line of text, and a fixed-width font that records what it draws.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"

namespace gfxtest {

// Formats as "(x,y,w,h)"; four ints need at most 49 characters with the punctuation, so the
// 80-byte buffer never truncates.
inline std::string R(const Zesty::Rect& r) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", r.mX, r.mY, r.mWidth, r.mHeight);
    return buf;
}

// Formats as "r/g/b/a" in decimal, e.g. opaque black is "0/0/0/255".
inline std::string C(const Zesty::Color& c) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%d/%d/%d/%d", c.mRed, c.mGreen, c.mBlue, c.mAlpha);
    return buf;
}

// %g keeps six significant digits and drops trailing zeros, so 3.0 prints "3" and 0.5 prints
// "0.5"; expected strings in tests must use this form.
inline std::string F(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

class RecordingImage : public Zesty::Image {
public:
    // Only the inherited size fields are set; no pixel storage is created, so the image can only
    // be drawn on, never read back.
    RecordingImage(int width, int height) {
        mWidth = width;
        mHeight = height;
    }

    // One line per call in the order received; the last token is the draw mode printed as " m"
    // followed by its number.
    std::vector<std::string> calls;
    // Updated only by BlitMatrix; it holds the matrix of the most recent such call.
    Zesty::Matrix3 lastMatrix;
    // Set by every blit variant but not by FillRect, DrawRect or DrawLine, so it names the source
    // of the latest blit only.
    Zesty::Image* lastSource = nullptr;

    void FillRect(const Zesty::Rect& rect, const Zesty::Color& color, Zesty::DrawMode mode) override {
        calls.push_back("FillRect " + R(rect) + " " + C(color) + " m" + std::to_string(mode));
    }
    void DrawRect(const Zesty::Rect& rect, const Zesty::Color& color, Zesty::DrawMode mode) override {
        calls.push_back("DrawRect " + R(rect) + " " + C(color) + " m" + std::to_string(mode));
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Zesty::Color& color,
                  Zesty::DrawMode mode) override {
        calls.push_back("DrawLine " + F(x1) + "," + F(y1) + " " + F(x2) + "," + F(y2) + " " + C(color) + " m" +
                        std::to_string(mode));
    }
    void Blit(Zesty::Image* source, int x, int y, const Zesty::Rect& src, const Zesty::Color& color,
              Zesty::DrawMode mode) override {
        lastSource = source;
        calls.push_back("Blit " + std::to_string(x) + "," + std::to_string(y) + " " + R(src) + " " + C(color) +
                        " m" + std::to_string(mode));
    }
    void BlitF(Zesty::Image* source, float x, float y, const Zesty::Rect& src, const Zesty::Rect& clip,
               const Zesty::Color& color, Zesty::DrawMode mode) override {
        lastSource = source;
        calls.push_back("BlitF " + F(x) + "," + F(y) + " " + R(src) + " clip" + R(clip) + " " + C(color) + " m" +
                        std::to_string(mode));
    }
    void BlitRotated(Zesty::Image* source, float x, float y, const Zesty::Rect& src, const Zesty::Rect& clip,
                     const Zesty::Color& color, Zesty::DrawMode mode, double angle, float cx, float cy) override {
        lastSource = source;
        calls.push_back("BlitRotated " + F(x) + "," + F(y) + " " + R(src) + " clip" + R(clip) + " " + C(color) +
                        " m" + std::to_string(mode) + " a" + F(angle) + " c" + F(cx) + "," + F(cy));
    }
    // The trailing word records the fast flag: " fast" when true, " smooth" otherwise.
    void BlitStretched(Zesty::Image* source, const Zesty::Rect& dest, const Zesty::Rect& src,
                       const Zesty::Rect& clip, const Zesty::Color& color, Zesty::DrawMode mode,
                       bool fast) override {
        lastSource = source;
        calls.push_back("BlitStretched " + R(dest) + " " + R(src) + " clip" + R(clip) + " " + C(color) + " m" +
                        std::to_string(mode) + (fast ? " fast" : " smooth"));
    }
    void BlitMatrix(Zesty::Image* source, float x, float y, const Zesty::Matrix3& matrix, const Zesty::Rect& clip,
                    const Zesty::Color& color, Zesty::DrawMode mode, const Zesty::Rect& src, bool linear) override {
        // The line leaves the matrix out, so tests check lastMatrix for it; the trailing word is "
        // linear" or " point".
        lastSource = source;
        lastMatrix = matrix;
        calls.push_back("BlitMatrix " + F(x) + "," + F(y) + " " + R(src) + " clip" + R(clip) + " " + C(color) +
                        " m" + std::to_string(mode) + (linear ? " linear" : " point"));
    }
    void BlitMirrored(Zesty::Image* source, int x, int y, const Zesty::Rect& src, const Zesty::Color& color,
                      Zesty::DrawMode mode) override {
        lastSource = source;
        calls.push_back("BlitMirrored " + std::to_string(x) + "," + std::to_string(y) + " " + R(src) + " " +
                        C(color) + " m" + std::to_string(mode));
    }
    void BlitStretchedMirrored(Zesty::Image* source, const Zesty::Rect& dest, const Zesty::Rect& src,
                               const Zesty::Rect& clip, const Zesty::Color& color, Zesty::DrawMode mode,
                               bool fast) override {
        lastSource = source;
        calls.push_back("BlitStretchedMirrored " + R(dest) + " " + R(src) + " clip" + R(clip) + " " + C(color) +
                        " m" + std::to_string(mode) + (fast ? " fast" : " smooth"));
    }
};

// Every character is 'charWidth' pixels wide; DrawString records the call and the
// translation of the context it was given.
class TestFont : public Zesty::Font {
public:
    // With the defaults, "Hm" measures 12 pixels wide, the ascent is 8 and the line height is 10.
    explicit TestFont(int charWidth = 6, int ascent = 8, int height = 10) : mCharWidth(charWidth) {
        mAscent = ascent;
        mHeight = height;
    }

    int mCharWidth;
    std::vector<std::string> drawn;

    // Counts bytes, not characters, so each byte of a multibyte UTF-8 sequence adds a full
    // mCharWidth.
    int GetStringWidth(const std::string& text) override { return static_cast<int>(text.size()) * mCharWidth; }
    void DrawString(Zesty::Graphics* g, int x, int y, const std::string& text, const Zesty::Color& color,
                    const Zesty::Rect& clip) override {
        // The context's mTransX and mTransY are logged next to x and y, so a test can tell whether
        // the caller added the translation into the coordinates or left it on the context.
        drawn.push_back("'" + text + "' " + std::to_string(x) + "," + std::to_string(y) + " " + C(color) + " clip" +
                        R(clip) + " t" + F(g->mTransX) + "," + F(g->mTransY));
    }
    // Copy-constructs, so the clone starts with the same width, metrics and a copy of the drawn
    // log; the caller owns the returned object.
    Zesty::Font* Clone() override { return new TestFont(*this); }
};

} // namespace gfxtest
