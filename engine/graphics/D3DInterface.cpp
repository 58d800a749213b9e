/*
 * Draws the display's draw surface through the platform 3D device. Images go through
 * PrepareTexture, which builds or refreshes a TextureData owned by mTexturedImages, and then
 * through the TextureData's own blit routines. Lines, rectangles and polygons are drawn untextured
 * from vertex lists. Every drawing call first goes through EnsureScene, which opens one scene per
 * frame and sets the default render states; Flush closes it. Failures pass through CheckError,
 * which keeps the text in the process-wide LastErrorText and hands it to the installed registry
 * writer. Polygon and texture-coordinate clipping share one Sutherland-Hodgman routine.
 */
#include "engine/graphics/D3DInterface.h"

#include <algorithm>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/TextureData.h"
#include "engine/misc/DirectXErrorName.h"
#include "platform/window/window.h"

namespace Zesty {

namespace d3d = platform::d3d;

namespace {

// A function-local static, so the slot exists on first use; it holds an empty function until
// SetRegistryWriter installs one, and CheckError then skips the write.
D3DInterface::RegistryWriter& RegistryWriterSlot() {
    static D3DInterface::RegistryWriter writer;
    return writer;
}

// One Sutherland-Hodgman pass over one coordinate: keeps values >= bound, or < bound.
void ClipPass(const TLVertexArray& in, TLVertexArray& out, int axis, float bound, bool keepAtLeast) {
    // The output is emptied even when the input is too short, so a list of 0 or 1 vertices clips
    // to nothing.
    out.Clear();
    const int n = in.Count();
    if (n < 2) return;
    auto inside = [&](const D3DVertex& v) {
        const float value = GetVertexCoord(v, axis);
        return keepAtLeast ? value >= bound : value < bound;
    };
    // Starting from the last vertex closes the polygon, so the edge from the last vertex back to
    // the first is clipped as well.
    const D3DVertex* previous = &in[n - 1];
    bool previousInside = inside(*previous);
    for (int i = 0; i < n; ++i) {
        const D3DVertex& current = in[i];
        const bool currentInside = inside(current);
        // An edge that crosses the bound gets its crossing point. Example with bound 0, keeping
        // values >= 0: previous x = -2 and current x = 2 give t = (0 + 2) / (2 + 2) = 0.5, so the
        // new vertex lies midway. A crossing means one value is below the bound and the other is
        // not, so c - p is never zero here.
        if (previousInside != currentInside) {
            const float p = GetVertexCoord(*previous, axis);
            const float c = GetVertexCoord(current, axis);
            out.Add(InterpolateVertex(*previous, current, (bound - p) / (c - p)));
        }
        // An inside vertex is added after any crossing point, which keeps the output in winding
        // order.
        if (currentInside) out.Add(current);
        previous = &current;
        previousInside = currentInside;
    }
}

// Runs the four passes (low x, low y, high x, high y on the given axes) and leaves the
// result in vertices.
void ClipToBox(TLVertexArray& vertices, int axisX, int axisY, float left, float top, float right, float bottom) {
    // The passes alternate between scratch and vertices. After four passes the result is back in
    // vertices. The last two passes keep values strictly below right and bottom.
    TLVertexArray scratch;
    ClipPass(vertices, scratch, axisX, left, true);
    ClipPass(scratch, vertices, axisY, top, true);
    ClipPass(vertices, scratch, axisX, right, false);
    ClipPass(scratch, vertices, axisY, bottom, false);
}

} // namespace

DDResult ToDDResult(d3d::DeviceResult result) {
    switch (result) {
    case d3d::DeviceResult::Ok: return DD_OK;
    case d3d::DeviceResult::InvalidFormat: return DDERR_INVALIDPIXELFORMAT;
    case d3d::DeviceResult::NotLocked: return DDERR_NOTLOCKED;
    case d3d::DeviceResult::SurfaceLost: return DDERR_SURFACELOST;
    case d3d::DeviceResult::OutOfVideoMemory: return DDERR_OUTOFVIDEOMEMORY;
    case d3d::DeviceResult::Unsupported: return DDERR_UNSUPPORTED;
    case d3d::DeviceResult::InvalidCall:
    case d3d::DeviceResult::InvalidSize: return DDERR_INVALIDPARAMS;
    }
    // Any DeviceResult value the switch does not list maps to the generic failure.
    return DDERR_GENERIC;
}

std::uint32_t PackDiffuse(const Color& color) {
    // Channels are clamped, unlike Color::ToInt, which masks them. A red of 300 packs as 255 here,
    // not as 44.
    auto channel = [](int c) { return static_cast<std::uint32_t>(std::clamp(c, 0, 255)); };
    return channel(color.mAlpha) << 24 | channel(color.mRed) << 16 | channel(color.mGreen) << 8 |
           channel(color.mBlue);
}

void D3DInterface::SetRegistryWriter(RegistryWriter writer) { RegistryWriterSlot() = std::move(writer); }

// Each renderer starts from the default texture limits until InitDevice reads the device's own.
D3DInterface::D3DInterface() { TextureLimits::Reset(); }

D3DInterface::~D3DInterface() { Cleanup(); }

bool D3DInterface::InitFromDisplay(DDInterface& display, platform::Window* window) {
    return InitFromSurface(window, display.GetDrawWidth(), display.GetDrawHeight(), display.GetDrawSurface(),
                           &display.GetLock());
}

bool D3DInterface::InitFromSurface(platform::Window* window, int width, int height, const DDSurface& drawSurface,
                                   platform::RecursiveLock* displayLock) {
    // Cleared first, so after a failed init LastErrorText names only this attempt's failing call.
    LastErrorText.clear();
    mWindow = window;
    mWidth = width;
    mHeight = height;
    // With no display lock, mOwnLock is used, so Cleanup, PrepareTexture and RemoveTextureData can
    // always lock.
    mDisplayLock = displayLock != nullptr ? displayLock : &mOwnLock;
    mDrawSurface = drawSurface;
    if (!mDrawSurface) {
        CheckError(DDERR_INVALIDPARAMS, "Query DrawSurface");
        return false;
    }
    return InitDevice();
}

bool D3DInterface::InitDevice() {
    if (CheckError(d3d::Device::create(mDrawSurface, mDevice), "CreateDevice IID_IDirect3DHALDevice")) {
        // A device that failed to create is dropped, so later calls see no device and return
        // early.
        mDevice.reset();
        return false;
    }
    d3d::DeviceCaps caps;
    if (CheckError(mDevice->get_caps(caps), "")) return false;

    TextureLimits& limits = TextureLimits::Current();
    LinearFilterOn = false;
    // A device that reports no maximum texture width keeps the default limits.
    if (caps.max_texture_width == 0) {
        limits = TextureLimits{};
    } else {
        // Minimums are raised to at least 1 and maximums capped at 1024. A maximum aspect of 0 is
        // read as unlimited (65536).
        limits.mMinWidth = std::max(caps.min_texture_width, 1);
        limits.mMinHeight = std::max(caps.min_texture_height, 1);
        limits.mMaxWidth = std::min(caps.max_texture_width, 1024);
        limits.mMaxHeight = std::min(caps.max_texture_height, 1024);
        limits.mMaxAspect = caps.max_texture_aspect == 0 ? 65536 : caps.max_texture_aspect;
    }

    TextureFormats = 0;
    unsigned listed = 0;
    if (CheckError(mDevice->enum_texture_formats(listed), "EnumTextureFormats")) return false;
    // Walks each set bit of the format mask. The bit != 0 test ends the loop once the bit is
    // shifted out past bit 31. Example: listed = 0b101 reports formats 1 and 4.
    for (unsigned bit = 1; bit != 0 && bit <= listed; bit <<= 1) {
        if ((listed & bit) == 0) continue;
        TexturePixelFormat format;
        MakeTextureFormat(static_cast<int>(bit), format);
        OnTextureFormat(format, nullptr);
    }
    // Without alpha palette support, 8-bit palette textures are removed from the supported set
    // even if listed.
    if (!caps.alpha_palette) TextureFormats &= ~static_cast<unsigned>(TEXFMT_PALETTE8);

    if (CheckError(SetViewportToWindow(), "SetViewport")) return false;
    // Clears the target to opaque black once the viewport is set.
    if (CheckError(mDevice->clear(0xFF000000u), "Clear")) return false;
    return true;
}

int D3DInterface::OnTextureFormat(const TexturePixelFormat& format, void*) {
    TextureFormats |= static_cast<unsigned>(IdentifyTextureFormat(format));
    return D3DENUMRET_OK;
}

void D3DInterface::Cleanup() {
    // Closes any open scene before textures and device go away.
    Flush();
    {
        platform::LockGuard guard(*mDisplayLock);
        // The walk runs under the display lock because PrepareTexture and RemoveTextureData change
        // the map under the same lock.
        for (auto& [image, data] : mTexturedImages) {
            // An image whose pixels were let go keeps its picture: read it back first.
            if (!image->mPixels && !(image->mPalette && image->mIndices) && !image->mNativeData &&
                data->mFormat != 0) {
                image->GetPixels();
            }
            // Unlinked before the map is cleared, which destroys the TextureData, so no image
            // keeps a pointer to freed data.
            image->mTextureData = nullptr;
        }
        mTexturedImages.clear();
    }
    // The device is released only after every image's textures are dropped.
    mDevice.reset();
    mDrawSurface.reset();
}

void D3DInterface::Flush() {
    if (mSceneOpen) {
        if (mDevice) mDevice->end_scene();
        mSceneOpen = false;
    }
    LastErrorText.clear();
}

bool D3DInterface::CheckError(DDResult result, const char* callName) {
    // Non-negative results count as success; only negative codes are recorded.
    if (result >= 0) return false;
    LastErrorText = std::string(callName != nullptr ? callName : "") + ": " + DirectXErrorName(result);
    if (const RegistryWriter& writer = RegistryWriterSlot()) writer("Test3D\\RuntimeError", LastErrorText);
    return true;
}

bool D3DInterface::CheckError(d3d::DeviceResult result, const char* callName) {
    return CheckError(ToDDResult(result), callName);
}

void D3DInterface::SetLinearFilter(bool linear) {
    // Nothing is sent when the state already matches. EnsureScene resets LinearFilterOn to false
    // when it sets point filtering, so the next linear request is sent.
    if (linear == LinearFilterOn || !mDevice) return;
    const char* name = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
    const std::uint32_t value = linear ? 2 : 1;
    CheckError(mDevice->set_stage_state(d3d::StageState::MinFilter, value), name);
    CheckError(mDevice->set_stage_state(d3d::StageState::MagFilter, value), name);
    CheckError(mDevice->set_stage_state(d3d::StageState::MipFilter, value), name);
    LinearFilterOn = linear;
}

bool D3DInterface::EnsureScene() {
    if (!mDevice) return false;
    // An installed minimized query takes precedence over the window's state. Without either,
    // drawing goes ahead.
    const bool minimized = mIsMinimized ? mIsMinimized() : (mWindow != nullptr && mWindow->is_minimized());
    if (minimized) return false;
    if (mSceneOpen) return true;
    // A failed render target is flagged in RenderTargetFailed rather than through CheckError, so
    // LastErrorText and the registry stay untouched.
    if (mDevice->set_render_target(mDrawSurface) != d3d::DeviceResult::Ok) {
        RenderTargetFailed = true;
        return false;
    }
    RenderTargetFailed = false;
    // From here on the scene is open on the device, so every state below is set on each new
    // frame's scene.
    if (CheckError(mDevice->begin_scene(), "BeginScene")) return false;

    using RS = d3d::RenderState;
    using SS = d3d::StageState;
    d3d::Device& device = *mDevice;
    // The defaults match DRAWMODE_NORMAL blending, so a normal draw finds these states already in
    // place.
    device.set_render_state(RS::AlphaBlendEnable, 1);
    device.set_render_state(RS::SrcBlend, static_cast<std::uint32_t>(d3d::Blend::SrcAlpha));
    device.set_render_state(RS::DestBlend, static_cast<std::uint32_t>(d3d::Blend::InvSrcAlpha));
    device.set_render_state(RS::Lighting, 0);
    device.set_stage_state(SS::MinFilter, 1);
    device.set_stage_state(SS::MagFilter, 1);
    device.set_stage_state(SS::MipFilter, 1);
    device.set_stage_state(SS::AlphaOp, 4);
    device.set_stage_state(SS::AddressU, 3);
    device.set_stage_state(SS::AddressV, 3);
    device.set_render_state(RS::DitherEnable, 0);
    device.set_render_state(RS::SpecularEnable, 0);
    device.set_render_state(RS::ZWriteEnable, 0);
    device.set_render_state(RS::ZEnable, 0);
    device.set_render_state(RS::CullMode, 1);
    mSceneOpen = true;
    // The stage filters were just set to point, the same values SetLinearFilter uses for point.
    LinearFilterOn = false;
    return true;
}

void D3DInterface::SetBlendMode(DrawMode mode, const Color&, const Image*) {
    if (!mDevice) return;
    d3d::Blend src, dest;
    switch (mode) {
    case DRAWMODE_NORMAL: src = d3d::Blend::SrcAlpha, dest = d3d::Blend::InvSrcAlpha; break;
    case DRAWMODE_ADDITIVE: src = d3d::Blend::SrcAlpha, dest = d3d::Blend::One; break;
    case DRAWMODE_MULTIPLY: src = d3d::Blend::Zero, dest = d3d::Blend::SrcColor; break;
    // Any other mode returns without changes, leaving the blend of the previous draw in effect.
    default: return;
    }
    mDevice->set_render_state(d3d::RenderState::SrcBlend, static_cast<std::uint32_t>(src));
    mDevice->set_render_state(d3d::RenderState::DestBlend, static_cast<std::uint32_t>(dest));
}

DDResult D3DInterface::SetViewportToWindow() {
    if (!mDevice) return DDERR_INVALIDPARAMS;
    int width = mWindow != nullptr ? mWindow->width() : mWidth;
    int height = mWindow != nullptr ? mWindow->height() : mHeight;
    // The device takes no viewport outside its target; a larger window still draws the
    // whole target.
    if (const auto& target = mDevice->render_target()) {
        // Example: an 800x600 window over a 640x480 target gives a 640x480 viewport.
        width = std::min(width, target->width());
        height = std::min(height, target->height());
    }
    mViewport = d3d::Viewport{0, 0, width, height, 0.0f, 1.0f};
    return ToDDResult(mDevice->set_viewport(mViewport));
}

bool D3DInterface::HasTextureData(const MemoryImage* image) const {
    // The map is keyed by non-const pointers, so the const pointer is cast for the lookup only.
    return mTexturedImages.count(const_cast<MemoryImage*>(image)) != 0;
}

// ---------------------------------------------------------------------------------------
// Drawing

bool D3DInterface::BeginTextured(MemoryImage* image, const Color& color, DrawMode mode, bool linear) {
    // The scene is opened before the texture is prepared. A null image, a minimized window or an
    // image with nothing to upload draws nothing.
    if (image == nullptr || !EnsureScene() || !PrepareTexture(image)) return false;
    SetBlendMode(mode, color, image);
    SetLinearFilter(linear);
    return true;
}

void D3DInterface::Blit(MemoryImage* image, float x, float y, const Rect& srcRect, const Color& color,
                        DrawMode mode, bool linear) {
    if (!BeginTextured(image, color, mode, linear)) return;
    // BeginTextured succeeded, so PrepareTexture has set mTextureData and given it a usable
    // format.
    image->mTextureData->Blit(*this, x, y, srcRect, PackDiffuse(color));
}

void D3DInterface::BlitClipped(MemoryImage* image, float x, float y, const Rect& srcRect, const Rect& clip,
                               const Color& color, DrawMode mode) {
    Matrix3 matrix;
    matrix.Translate(x, y);
    // Always drawn with linear filtering, through the matrix path because only that path takes a
    // clip.
    BlitMatrix(image, &clip, color, mode, srcRect, matrix, true, 0.0f, 0.0f, false);
}

void D3DInterface::BlitMirrored(MemoryImage* image, float x, float y, const Rect& srcRect, const Color& color,
                                DrawMode mode, bool linear) {
    Matrix3 matrix;
    // Taking the steps as applied in turn with source width w: column 0 goes to -w, then w, then x
    // + w, and column w lands on x, so the image flips within the same box.
    matrix.Translate(static_cast<float>(-srcRect.mWidth), 0.0f);
    matrix.Scale(-1.0f, 1.0f);
    matrix.Translate(x, y);
    BlitMatrix(image, nullptr, color, mode, srcRect, matrix, linear, 0.0f, 0.0f, false);
}

void D3DInterface::BlitStretched(MemoryImage* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                 const Color& color, DrawMode mode, bool fastStretch, bool mirror) {
    // An empty source would divide by zero below, so nothing is drawn.
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0) return;
    // Example: a 10-wide source into a 20-wide destination gives sx = 2.
    const float sx = static_cast<float>(destRect.mWidth) / static_cast<float>(srcRect.mWidth);
    const float sy = static_cast<float>(destRect.mHeight) / static_cast<float>(srcRect.mHeight);
    Matrix3 matrix;
    if (mirror) {
        matrix.Translate(static_cast<float>(-srcRect.mWidth), 0.0f);
        matrix.Scale(-sx, sy);
    } else {
        matrix.Scale(sx, sy);
    }
    matrix.Translate(static_cast<float>(destRect.mX), static_cast<float>(destRect.mY));
    // A fast stretch uses point filtering; otherwise the stretch is drawn linear.
    BlitMatrix(image, &clip, color, mode, srcRect, matrix, !fastStretch, 0.0f, 0.0f, false);
}

void D3DInterface::BlitRotated(MemoryImage* image, float x, float y, const Rect& clip, const Color& color,
                               DrawMode mode, double angle, float centerX, float centerY, const Rect& srcRect) {
    Matrix3 matrix;
    // Moves the centre to the origin, rotates about it, then moves it back offset by (x, y), so
    // the image turns about its own point (centerX, centerY).
    matrix.Translate(-centerX, -centerY);
    matrix.Rotate(static_cast<float>(angle));
    matrix.Translate(centerX + x, centerY + y);
    BlitMatrix(image, &clip, color, mode, srcRect, matrix, true, 0.0f, 0.0f, false);
}

void D3DInterface::BlitMatrix(MemoryImage* image, const Rect* clip, const Color& color, DrawMode mode,
                              const Rect& srcRect, const Matrix3& matrix, bool linear, float tx, float ty,
                              bool centred) {
    if (!BeginTextured(image, color, mode, linear)) return;
    image->mTextureData->BlitMatrix(*this, matrix, srcRect, PackDiffuse(color), clip, tx, ty, centred);
}

void D3DInterface::BlitTriangles(const TriVertex (*triangles)[3], int count, const Color& color, DrawMode mode,
                                 MemoryImage* image, float tx, float ty, bool linear) {
    if (triangles == nullptr || count <= 0) return;
    if (!BeginTextured(image, color, mode, linear)) return;
    image->mTextureData->BlitTriangles(*this, triangles, count, PackDiffuse(color), tx, ty);
}

void D3DInterface::DrawUntextured(d3d::PrimitiveType type, const D3DVertex* vertices, int count,
                                  const char* callName) {
    // The texture is unset so a texture left by an earlier blit does not tint the untextured
    // primitive.
    CheckError(mDevice->set_texture(nullptr), "SetTexture NULL");
    CheckError(mDevice->draw_primitive(type, vertices, count), callName);
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) {
    if (!EnsureScene()) return;
    SetBlendMode(mode, color, nullptr);
    const std::uint32_t diffuse = PackDiffuse(color);
    // The short last segment draws the end pixel, which a line strip leaves out.
    const D3DVertex line[3] = {
        MakeVertex(static_cast<float>(x1), static_cast<float>(y1), diffuse),
        MakeVertex(static_cast<float>(x2), static_cast<float>(y2), diffuse),
        MakeVertex(static_cast<float>(x2 + 0.5), static_cast<float>(y2 + 0.5), diffuse),
    };
    DrawUntextured(d3d::PrimitiveType::LineStrip, line, 3, "DrawPrimitive (Line)");
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, DrawMode mode) {
    if (!EnsureScene()) return;
    SetBlendMode(mode, color, nullptr);
    const std::uint32_t diffuse = PackDiffuse(color);
    // The half-pixel shift puts the quad edges on pixel boundaries. Example: a rect at x 10, width
    // 5 spans 9.5 to 14.5.
    const float x0 = static_cast<float>(rect.mX) - 0.5f;
    const float y0 = static_cast<float>(rect.mY) - 0.5f;
    const float x1 = x0 + static_cast<float>(rect.mWidth);
    const float y1 = y0 + static_cast<float>(rect.mHeight);
    const D3DVertex quad[4] = {MakeVertex(x0, y0, diffuse), MakeVertex(x0, y1, diffuse),
                               MakeVertex(x1, y0, diffuse), MakeVertex(x1, y1, diffuse)};
    DrawUntextured(d3d::PrimitiveType::TriangleStrip, quad, 4, "DrawPrimitive (Rect)");
}

void D3DInterface::FillPolygon(const Point* points, int count, const Rect* clip, const Color& color,
                               DrawMode mode, int tx, int ty) {
    // A polygon needs at least three points.
    if (points == nullptr || count <= 2) return;
    if (!EnsureScene()) return;
    SetBlendMode(mode, color, nullptr);
    const std::uint32_t diffuse = PackDiffuse(color);
    TLVertexArray vertices;
    for (int i = 0; i < count; ++i)
        vertices.Add(MakeVertex(static_cast<float>(points[i].mX + tx), static_cast<float>(points[i].mY + ty),
                                diffuse));
    if (clip != nullptr) {
        // DrawClippedPolygon draws directly rather than through DrawUntextured, so the texture is
        // unset here.
        CheckError(mDevice->set_texture(nullptr), "SetTexture NULL");
        DrawClippedPolygon(vertices, *clip);
        return;
    }
    DrawUntextured(d3d::PrimitiveType::TriangleFan, vertices.Data(), vertices.Count(), "DrawPrimitive (FillPoly)");
}

void D3DInterface::DrawClippedPolygon(const TLVertexArray& vertices, const Rect& clip) {
    if (!mDevice) return;
    // Clips a copy, which leaves the caller's list as it was.
    TLVertexArray clipped(vertices);
    // Axes 0 and 1 are the x and y coordinates for GetVertexCoord.
    ClipToBox(clipped, 0, 1, static_cast<float>(clip.mX), static_cast<float>(clip.mY),
              static_cast<float>(clip.mX + clip.mWidth), static_cast<float>(clip.mY + clip.mHeight));
    // Two vertices or fewer means the polygon lies outside the clip or has collapsed to an edge.
    if (clipped.Count() <= 2) return;
    CheckError(mDevice->draw_primitive(d3d::PrimitiveType::TriangleFan, clipped.Data(), clipped.Count()),
               "DrawPrimitive (Tri) 2");
}

// Axes 3 and 4 are the u and v coordinates for GetVertexCoord.
void D3DInterface::ClipToUnitTexCoords(TLVertexArray& vertices) { ClipToBox(vertices, 3, 4, 0.0f, 0.0f, 1.0f, 1.0f); }

// ---------------------------------------------------------------------------------------
// Textures

bool D3DInterface::PrepareTexture(MemoryImage* image) {
    if (image == nullptr || !mDevice) return false;
    TextureData* data = image->mTextureData;
    // An image whose mTextureData is not one of this renderer's map entries also gets fresh data.
    if (data == nullptr || !HasTextureData(image)) {
        // Nothing to upload: an empty image, or one that holds no picture in any form.
        if (image->GetWidth() <= 0 || image->GetHeight() <= 0) return false;
        if (!image->mPixels && !(image->mPalette && image->mIndices) && !image->mNativeData) return false;
        auto fresh = std::make_unique<TextureData>();
        data = fresh.get();
        // The image's purge request is copied so the pixels are freed only after the first
        // successful upload.
        data->mPurgePending = image->mPurgePixels;
        // The lock is taken only around the map insert; the rest runs unlocked.
        platform::LockGuard guard(*mDisplayLock);
        mTexturedImages[image] = std::move(fresh);
        image->mTextureData = data;
    }
    // Textures are rebuilt when none exist yet or a previous build failed (format 0), or when the
    // size, the image's change counter or its texture flags moved on since the last build.
    if (data->mFormat == 0 || data->mWidth != image->GetWidth() || data->mHeight != image->GetHeight() ||
        data->mChangeCount != image->mChangeCount || data->mTextureFlags != image->mTextureFlags)
        data->CreateTextures(*image, *this);
    // The pixels go only once the textures hold the picture.
    if (data->mPurgePending && data->mFormat != 0) {
        data->mPurgePending = false;
        image->FreePixels();
    }
    // A build that produced no format reports failure, and the caller draws nothing.
    return data->mFormat != 0;
}

bool D3DInterface::ReadBackTexture(MemoryImage* image, std::uint32_t* pixels) {
    if (image == nullptr || pixels == nullptr || !HasTextureData(image)) return false;
    TextureData& data = *image->mTextureData;
    // Stale or missing textures cannot stand in for the pixels, so the read fails rather than
    // copying outdated data.
    if (data.mFormat == 0 || data.mChangeCount != image->mChangeCount || data.mWidth != image->GetWidth() ||
        data.mHeight != image->GetHeight())
        return false;
    const int W = data.mWidth, H = data.mHeight;
    for (int row = 0; row < data.mRows; ++row) {
        for (int col = 0; col < data.mColumns; ++col) {
            // Pieces are stored row by row, mColumns per row.
            TextureData::Piece& piece = data.mPieces[static_cast<std::size_t>(row) * data.mColumns + col];
            if (!piece.mTexture) return false;
            d3d::TextureLock lock;
            if (CheckError(piece.mTexture->lock(lock), "Lock Texture")) return false;
            const int x = col * data.mPieceWidth, y = row * data.mPieceHeight;
            // Edge pieces are trimmed to the image. Example: W = 300 with 256-wide pieces gives
            // column 1 at x = 256 and cw = min(44, piece width).
            const int cw = std::min(W - x, piece.mWidth), ch = std::min(H - y, piece.mHeight);
            bool ok = true;
            if (cw > 0 && ch > 0) {
                switch (data.mFormat) {
                case TEXFMT_A8R8G8B8: UnpackTexture8888(lock.pixels, lock.pitch, cw, ch, pixels, W, x, y); break;
                case TEXFMT_A4R4G4B4: UnpackTexture4444(lock.pixels, lock.pitch, cw, ch, pixels, W, x, y); break;
                case TEXFMT_R5G6B5: UnpackTexture565(lock.pixels, lock.pitch, cw, ch, pixels, W, x, y); break;
                case TEXFMT_PALETTE8:
                    ok = data.mPalette &&
                         UnpackTexturePalette8(*data.mPalette, lock.pixels, lock.pitch, cw, ch, pixels, W, x, y);
                    break;
                default: ok = false; break;
                }
            }
            // Unlocked whether or not the copy succeeded, so a failing piece never stays locked.
            CheckError(piece.mTexture->unlock(), "Texture Unlock");
            if (!ok) return false;
        }
    }
    return true;
}

bool D3DInterface::ReadBackTexture(MemoryImage* image) {
    return image != nullptr && ReadBackTexture(image, image->mPixels.get());
}

void D3DInterface::RemoveTextureData(MemoryImage* image) {
    if (image == nullptr) return;
    // Declared outside the guarded block, so the TextureData is destroyed only after the display
    // lock is released.
    std::unique_ptr<TextureData> dropped;
    {
        platform::LockGuard guard(*mDisplayLock);
        auto it = mTexturedImages.find(image);
        if (it == mTexturedImages.end()) return;
        dropped = std::move(it->second);
        mTexturedImages.erase(it);
        image->mTextureData = nullptr;
    }
}

} // namespace Zesty
