#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/graphics/Color.h"
#include "engine/graphics/D3DUtil.h"
#include "engine/graphics/DDInterface.h"
#include "engine/graphics/DrawMode.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Point.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/TriVertex.h"
#include "platform/d3d/device.h"
#include "platform/system/lock.h"

namespace platform {
class Window;
}

namespace Zesty {

class Image;
class MemoryImage;
class TextureData;

// Result codes the 3D layer adds to the display's.
constexpr DDResult DDERR_UNSUPPORTED = static_cast<DDResult>(0x80004001u);
constexpr DDResult DDERR_INVALIDPARAMS = static_cast<DDResult>(0x80070057u);

// A device result as a display result code (failures negative).
DDResult ToDDResult(platform::d3d::DeviceResult result);

// The packed diffuse word of a colour, each channel clamped to 0..255.
std::uint32_t PackDiffuse(const Color& color);

// Draws on the display's draw surface through the platform's 3D device when the display
// runs in 3D: images as textured quads from their TextureData, lines, rectangles and
// polygons untextured. All drawing of a frame happens in one scene, opened by the first
// drawing call and closed by Flush. Main thread only.
class D3DInterface {
public:
    // Process-wide state.
    static inline std::string LastErrorText;       // last failed call since the scene last ended
    static inline bool RenderTargetFailed = false; // the last scene could not set its target
    static inline bool LinearFilterOn = false;     // the filters now set are linear
    static inline unsigned TextureFormats = 0;     // format bits the device supports

    // Writes a text under a registry value name ("Test3D\RuntimeError") through the
    // application's registry layer. Process-wide; the application installs it.
    using RegistryWriter = std::function<void(const std::string& name, const std::string& text)>;
    static void SetRegistryWriter(RegistryWriter writer);

    D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;
    virtual ~D3DInterface();

    // Takes the display's draw surface, size and lock and the window, then InitDevice.
    bool InitFromDisplay(DDInterface& display, platform::Window* window);
    // The same from the parts (lock may be null: the renderer then keeps its own).
    bool InitFromSurface(platform::Window* window, int width, int height, const DDSurface& drawSurface,
                         platform::RecursiveLock* displayLock);
    // Makes the device on the draw surface and reads its limits and formats; false with
    // LastErrorText naming the failed call.
    bool InitDevice();
    // Ends an open scene, drops every image's textures and releases the device.
    void Cleanup();
    // Ends an open scene and empties LastErrorText.
    void Flush();
    // For a failure: records "<call>: <error name>" as LastErrorText and as the registry
    // value "Test3D\RuntimeError"; true. Success gives false.
    bool CheckError(DDResult result, const char* callName);
    bool CheckError(platform::d3d::DeviceResult result, const char* callName);

    // Sets point or linear filtering unless already set.
    void SetLinearFilter(bool linear);
    // Opens the scene with the default states unless it is open; false (draw nothing)
    // while minimized or when the render target cannot be set.
    bool EnsureScene();
    // The blend states of a draw mode; other modes change nothing.
    void SetBlendMode(DrawMode mode, const Color& color, const Image* image);
    DDResult SetViewportToWindow();
    // Format enumeration: adds the format's bit to TextureFormats.
    static int OnTextureFormat(const TexturePixelFormat& format, void* context);

    // Drawing. Source rectangles lie inside the image (callers clip).
    void Blit(MemoryImage* image, float x, float y, const Rect& srcRect, const Color& color, DrawMode mode,
              bool linear);
    void BlitClipped(MemoryImage* image, float x, float y, const Rect& srcRect, const Rect& clip,
                     const Color& color, DrawMode mode);
    void BlitMirrored(MemoryImage* image, float x, float y, const Rect& srcRect, const Color& color, DrawMode mode,
                      bool linear);
    void BlitStretched(MemoryImage* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, DrawMode mode, bool fastStretch, bool mirror);
    void BlitRotated(MemoryImage* image, float x, float y, const Rect& clip, const Color& color, DrawMode mode,
                     double angle, float centerX, float centerY, const Rect& srcRect);
    void BlitMatrix(MemoryImage* image, const Rect* clip, const Color& color, DrawMode mode, const Rect& srcRect,
                    const Matrix3& matrix, bool linear, float tx, float ty, bool centred);
    void BlitTriangles(const TriVertex (*triangles)[3], int count, const Color& color, DrawMode mode,
                       MemoryImage* image, float tx, float ty, bool linear);
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode);
    void FillRect(const Rect& rect, const Color& color, DrawMode mode);
    void FillPolygon(const Point* points, int count, const Rect* clip, const Color& color, DrawMode mode, int tx,
                     int ty);

    // Clips a polygon to the rectangle and draws what is left as a fan (more than 2
    // vertices). The list is left as it was.
    void DrawClippedPolygon(const TLVertexArray& vertices, const Rect& clip);
    // Clips a list in place to 0 <= u < 1, 0 <= v < 1.
    static void ClipToUnitTexCoords(TLVertexArray& vertices);

    // Makes or refreshes the image's textures; true when it has usable ones.
    bool PrepareTexture(MemoryImage* image);
    // Copies the textures into pixels (the image's width x height, ARGB); false when the
    // textures are absent or stale or a lock fails.
    bool ReadBackTexture(MemoryImage* image, std::uint32_t* pixels);
    // Into the image's own pixel buffer.
    bool ReadBackTexture(MemoryImage* image);
    void RemoveTextureData(MemoryImage* image);

    // Whether the application is minimized; by default the window's own state.
    void SetMinimizedQuery(std::function<bool()> query) { mIsMinimized = std::move(query); }

    platform::d3d::Device* GetDevice() const { return mDevice.get(); }
    bool IsSceneOpen() const { return mSceneOpen; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    const platform::d3d::Viewport& GetViewport() const { return mViewport; }
    std::size_t GetTexturedImageCount() const { return mTexturedImages.size(); }
    bool HasTextureData(const MemoryImage* image) const;

private:
    void DrawUntextured(platform::d3d::PrimitiveType type, const D3DVertex* vertices, int count,
                        const char* callName);
    bool BeginTextured(MemoryImage* image, const Color& color, DrawMode mode, bool linear);

    platform::Window* mWindow = nullptr;
    int mWidth = 640;
    int mHeight = 480;
    DDSurface mDrawSurface;
    std::unique_ptr<platform::d3d::Device> mDevice;
    platform::d3d::Viewport mViewport{};
    bool mSceneOpen = false;
    platform::RecursiveLock mOwnLock;
    platform::RecursiveLock* mDisplayLock = &mOwnLock;
    std::function<bool()> mIsMinimized;
    // Every image that has texture data; the data lives here, the image points at it.
    std::map<MemoryImage*, std::unique_ptr<TextureData>> mTexturedImages;
};

} // namespace Zesty
