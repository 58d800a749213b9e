#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/AnimInfo.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/DrawMode.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Point.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/TriVertex.h"

namespace Zesty {

// One row piece of a filled shape: row y, start x, width.
struct Span {
    int y = 0;
    int x = 0;
    int width = 0;
};

// Base of every drawable image. Its virtual operations are the drawing interface that
// Graphics calls after translating and clipping; a plain Image accepts them all and
// changes nothing (DrawRect and FillSpans reduce to FillRect).
class Image {
public:
    bool mDrawn = false;       // set on a source each time it is blitted
    std::string mFilePath;     // file the image came from; empty when made in code
    int mWidth = 0;
    int mHeight = 0;
    int mNumRows = 1;          // cel grid
    int mNumCols = 1;
    std::unique_ptr<AnimInfo> mAnimInfo;

    Image();
    // Copies size, cel grid and a deep copy of the animation; the copy has no path and
    // is not marked drawn.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // Filled only through Direct3D; false tells the caller nothing was drawn.
    virtual bool FillPolygon3D(const Point* vertices, int count, const Rect* clip, const Color& color,
                               DrawMode mode, int tx, int ty, bool flag);
    virtual void FillRect(const Rect& rect, const Color& color, DrawMode mode);
    // Outline of width + 1 by height + 1 pixels.
    virtual void DrawRect(const Rect& rect, const Color& color, DrawMode mode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode);
    virtual void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode);
    virtual void FillSpans(const Span* spans, int count, const Color& color, DrawMode mode);
    virtual void FillSpansWithCoverage(const Span* spans, int count, const Color& color, DrawMode mode,
                                       const uint8_t* coverage, int coverageX, int coverageY,
                                       int coveragePitch, int coverageHeight);
    virtual void Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode);
    virtual void BlitF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                       const Color& color, DrawMode mode);
    virtual void BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& color, DrawMode mode, double angle, float centerX, float centerY);
    virtual void BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, DrawMode mode, bool fastStretch);
    virtual void BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                            const Color& color, DrawMode mode, const Rect& srcRect, bool linearFilter);
    virtual void BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip,
                               const Color& color, DrawMode mode, float tx, float ty, bool linearFilter);
    virtual void BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                              DrawMode mode);
    virtual void BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& srcRect,
                                       const Rect& clip, const Color& color, DrawMode mode, bool fastStretch);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    // Size of one cel of the grid (integer division).
    int GetCelWidth() const;
    int GetCelHeight() const;

    // Takes the other's cel grid and a copy of its animation (none when it has none).
    void CopyCelsAndAnimation(const Image& other);
};

} // namespace Zesty
