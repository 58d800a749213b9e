#pragma once
#include <cstdint>

#include "engine/graphics/DDInterface.h"
#include "engine/graphics/MemoryImage.h"

namespace Zesty {

class D3DInterface;

// The state of a locked surface that the surface loops read.
struct DDLockDesc {
    std::uint8_t* mBits = nullptr; // top-left pixel
    int mPitch = 0;                // bytes from one row to the next
    int mWidth = 0;
    int mHeight = 0;
    int mBitCount = 0;             // 16 or 32
    std::uint32_t mRedMask = 0;
    std::uint32_t mGreenMask = 0;
    std::uint32_t mBlueMask = 0;
};

// An image of the display: a MemoryImage that can also keep its picture on a display
// surface in the display's pixel format. Each drawing call picks a back end: Direct3D
// for the 3D screen, the software renderer when the destination cannot be represented on
// a surface (it has transparent or translucent pixels) or the display draws through
// Direct3D, otherwise the surface loops, after which the memory copies are dropped (the
// surface is then the only copy and GetPixels reads it back on demand).
class DDImage : public MemoryImage {
public:
    DDInterface* mDisplay;
    DDSurface mSurface;
    bool mSurfaceAdopted = false; // handed in by AdoptSurface: never dropped to save memory
    bool mNoLock = false;         // the surface is never locked by the surface loops
    bool mVideoMemory = false;    // new surfaces are made in video memory
    bool mSurfaceBacked = false;  // BuildSurface made a surface for it; Restore remakes it
    bool mFirstPixelKey = false;  // transparency is carried by the surface's colour key
    bool mDrawToBits = false;     // drawing always goes to the memory pixels
    int mLockCount = 0;
    DDLockDesc mLockDesc;
    // A picture read from a file keeps one form on a 2D display of 8-bit channels: once
    // its native copy is made for drawing on a surface, its pixels go (they come back
    // from the native copy without loss where the picture is opaque). A picture whose
    // pixels were asked for again keeps both from then on.
    bool mPixelsInNative = false; // the pixels were dropped for the native copy
    bool mKeepPixels = false;     // the pixels were needed again: never dropped

    explicit DDImage(DDInterface* display);
    ~DDImage() override;
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;

    // Drawing.
    bool FillPolygon3D(const Point* vertices, int count, const Rect* clip, const Color& color, DrawMode mode,
                       int tx, int ty, bool flag) override;
    void FillRect(const Rect& rect, const Color& color, DrawMode mode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) override;
    void FillSpansWithCoverage(const Span* spans, int count, const Color& color, DrawMode mode,
                               const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                               int coverageHeight) override;
    void Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode) override;
    void BlitF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
               DrawMode mode) override;
    void BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     DrawMode mode, double angle, float centerX, float centerY) override;
    void BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, DrawMode mode, bool fastStretch) override;
    void BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                    DrawMode mode, const Rect& srcRect, bool linearFilter) override;
    void BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip,
                       const Color& color, DrawMode mode, float tx, float ty, bool linearFilter) override;
    void BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                      DrawMode mode) override;
    void BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, DrawMode mode, bool fastStretch) override;

    // Storage.
    uint32_t* GetPixels() override;
    uint32_t* GetPremultipliedNativeData(const NativeDisplay* display) override;
    bool Palettize() override;
    void FreePixels() override;
    void FreeCaches() override;
    // Palettises and purges again as asked before, and remakes the surface of a
    // surface-backed image after the display was re-created.
    void Restore() override;
    void OnPixelsChanged() override;
    void UpdateAlphaFlags() override;
    void FreeNativeData() override;
    void Create(int width, int height) override;

    virtual void UseVideoMemory(bool videoMemory);
    virtual bool EnsureKeyedSurface();
    virtual void FillRectNormal(const Rect& rect, const Color& color);
    virtual void FillRectAdditive(const Rect& rect, const Color& color);
    virtual void BlitNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BlitAdditive(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual void DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineAAAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void BlitMirroredNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BlitMirroredAdditive(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual bool OpenSurfaceLock();
    virtual bool CloseSurfaceLock();
    virtual void AdoptSurface(const DDSurface& surface);

    // Draw mode 2 on the surface: each channel multiplied by the source's.
    void BlitMultiply(Image* source, int x, int y, const Rect& srcRect, const Color& color);

    // Makes the surface from the memory pixels when there is none; true when the image
    // has a filled surface afterwards.
    bool BuildSurface();
    // Releases the surface, reading it back first when it holds the only copy.
    void DiscardSurface();
    // The surface, made on demand (null when none can be made).
    DDSurface ObtainSurface();
    // Frees the memory copies after a drawing on the surface.
    void DropMemoryData();

    // The display draws through Direct3D and this image lies on its draw surface.
    bool IsScreen3D() const;
    // Drawing must go to the memory pixels rather than the surface.
    bool NeedsMemoryDrawing(bool anyTransparency) const;

private:
    // The locked surface's layout as the buffer blitters name it (0x888, 0x565, 0x555),
    // or 0 for a layout they do not draw.
    int LockedLayoutCode() const;
    // The display's renderer, which draws on the 3D screen.
    D3DInterface& Renderer() const;
    // DrawLine and DrawLineAA: the checks, the memory and straight-line paths, then the
    // surface loop of the mode.
    void DrawAnyLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode,
                     bool antiAliased);
    void ReleaseSurface();
    bool WritePixelsToSurface(const uint32_t* pixels, bool keyed);
    bool IsCursorAreaImage() const;
    void BlitRun(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color, bool mirror);
    void BlitAddRuns(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color, bool mirror,
                     bool multiply);
    bool BlitSurfaceCopy(DDImage* src, const Rect& destRect, const Rect& srcRect);
    void RotatedSurface(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect& clip,
                        const Color& color, DrawMode mode, double angle, float centerX, float centerY);
    void StretchedSurface(MemoryImage* src, const Rect& vis, const FRect& fsrc, const Color& color, DrawMode mode,
                          bool mirror);
    // The smooth stretch onto the surface, without an image in between.
    void SmoothSurface(MemoryImage* src, const Rect& vis, const FRect& fsrc, const Color& color, DrawMode mode);
    // The stretch loop over premultiplied native pixels (or palette indices into them);
    // opaque allows rows to be stored as they are.
    void StretchedNative(const uint32_t* N, const uint8_t* indices, int srcWidth, int srcHeight, bool opaque,
                         const Rect& vis, const FRect& fsrc, const Color& color, DrawMode mode, bool mirror);
    void CoverageSurface(const Span* spans, int count, const Color& color, const uint8_t* coverage,
                         int coverageX, int coverageY, int coveragePitch, int coverageHeight);
    friend class DDInterface;
};

} // namespace Zesty
