/*
 * Turns a memory image into a grid of device textures and draws from them. CreateTextures picks
 * one format from the image's alpha, palette and texture flags, rebuilds the grid through
 * BuildPieceGrid when size, format or flags change, then creates any missing textures and uploads
 * each piece with UploadTexturePiece. Blit and BlitMatrix walk a source rectangle piece by piece
 * through WalkPieces and GetPiece, while BlitTriangles maps whole-image texture coordinates onto
 * pieces through mUExtent and mVExtent. The format bits in D3DInterface::TextureFormats are shared
 * by every instance, and a failed palette clears one of them for all.
 */
#include "engine/graphics/TextureData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/MemoryImage.h"

namespace Zesty {

namespace d3d = platform::d3d;

namespace {

// Triangles per draw call on the single-piece path of BlitTriangles; its vertex array on the stack
// holds three times this, 300 vertices.
constexpr int kTrianglesPerBatch = 100;

// A palette format needs both the colour table and the per-pixel indices; with either missing the
// image goes to an RGB format.
bool HasPaletteIndices(const MemoryImage& image) { return image.mPalette && image.mIndices; }

// Walks a source rectangle piece by piece, row by row: calls draw(piece, sx, sy, w, h,
// u0, v0, u1, v1) with (sx, sy) relative to the rectangle's corner.
template <typename Draw>
void WalkPieces(TextureData& data, const Rect& srcRect, Draw draw) {
    const int right = srcRect.mX + srcRect.mWidth;
    const int bottom = srcRect.mY + srcRect.mHeight;
    for (int sy = srcRect.mY; sy < bottom;) {
        int rowHeight = 0;
        for (int sx = srcRect.mX; sx < right;) {
            int w = right - sx, h = bottom - sy;
            float u0, v0, u1, v1;
            TextureData::Piece* piece = data.GetPiece(sx, sy, w, h, u0, v0, u1, v1);
            // A null piece or an empty size ends the whole walk, not just the row, so a rectangle
            // reaching past the grid draws only what comes before the first miss.
            if (piece == nullptr || w <= 0 || h <= 0) return;
            // Offsets are relative to the rectangle's corner, so callers add them to the
            // destination position rather than the source one.
            draw(*piece, sx - srcRect.mX, sy - srcRect.mY, w, h, u0, v0, u1, v1);
            sx += w;
            // A row advances by its shortest piece: a piece made taller for the aspect
            // limit must not skip the rows of its neighbours.
            rowHeight = rowHeight == 0 ? h : std::min(rowHeight, h);
        }
        // Only a rectangle of zero or negative width leaves rowHeight at 0; returning here stops
        // sy from never advancing.
        if (rowHeight <= 0) return;
        sy += rowHeight;
    }
}

} // namespace

TextureData::~TextureData() { ReleaseTextures(); }

// Size, format and grid dimensions are left as they are; CreateTextures sets them again after
// calling this.
void TextureData::ReleaseTextures() {
    mPieces.clear();
    mTextureBytes = 0;
    mPalette.reset();
}

// Every piece is pw by ph except the last column, the last row and the corner, which are fitted to
// the remainder. For W 300 and a fitted pw of 256 there are 2 columns, and the last column starts
// from a width of 44 before fitting.
void TextureData::BuildPieceGrid(const MemoryImage& image) {
    const int W = image.GetWidth(), H = image.GetHeight();
    const int flags = image.mTextureFlags;
    int pw = W, ph = H;
    FitTextureSize(pw, ph, false, true, flags);

    int lastColW = pw, lastColH = ph;
    // When the width divides evenly the last column keeps the full piece size; otherwise the
    // remainder is fitted again, and that fitting may change its height as well.
    if (W % pw > 0) {
        lastColW = W % pw;
        FitTextureSize(lastColW, lastColH, true, true, flags);
    }
    int lastRowW = pw, lastRowH = ph;
    if (H % ph > 0) {
        lastRowH = H % ph;
        FitTextureSize(lastRowW, lastRowH, true, true, flags);
    }
    // The corner piece combines the last column's width with the last row's height and is fitted
    // once more.
    int cornerW = lastColW, cornerH = lastRowH;
    FitTextureSize(cornerW, cornerH, true, true, flags);

    mPieceWidth = pw;
    mPieceHeight = ph;
    mColumns = (W + pw - 1) / pw;
    mRows = (H + ph - 1) / ph;
    mPieces.assign(static_cast<std::size_t>(mColumns) * mRows, Piece{nullptr, pw, ph});
    for (int row = 0; row < mRows; ++row) {
        Piece& piece = mPieces[static_cast<std::size_t>(row) * mColumns + mColumns - 1];
        piece.mWidth = lastColW;
        piece.mHeight = lastColH;
    }
    // This pass runs after the last-column pass, so the bottom-right entry is overwritten here and
    // then again by the corner size below.
    for (int col = 0; col < mColumns; ++col) {
        Piece& piece = mPieces[static_cast<std::size_t>(mRows - 1) * mColumns + col];
        piece.mWidth = lastRowW;
        piece.mHeight = lastRowH;
    }
    mPieces.back().mWidth = cornerW;
    mPieces.back().mHeight = cornerH;
    // The extents are the image size in piece units: with W 300 and pw 256, a fractional u of 1 in
    // BlitTriangles becomes 1.171875, inside column 1.
    mUExtent = static_cast<float>(W) / static_cast<float>(pw);
    mVExtent = static_cast<float>(H) / static_cast<float>(ph);
}

TextureData::Piece* TextureData::GetPiece(int x, int y, int& w, int& h, float& u0, float& v0, float& u1,
                                          float& v1) {
    // Column and row come from the full piece size even for the last column and row, since each of
    // those still starts at a multiple of it.
    if (x < 0 || y < 0 || mPieceWidth <= 0 || mPieceHeight <= 0) return nullptr;
    const int col = x / mPieceWidth, row = y / mPieceHeight;
    if (col >= mColumns || row >= mRows) return nullptr;
    Piece& piece = mPieces[static_cast<std::size_t>(row) * mColumns + col];
    // The request is cut at the piece's own texture size, which for a fitted edge piece can exceed
    // the image's remainder. Example: a piece 64 wide, x 270 with pw 256 gives a 14; w 30 ends at
    // 44, so u0 is 14/64 and u1 is 44/64.
    const int a = x % mPieceWidth, b = y % mPieceHeight;
    const int right = std::min(a + w, piece.mWidth);
    const int bottom = std::min(b + h, piece.mHeight);
    w = right - a;
    h = bottom - b;
    const float pw = static_cast<float>(piece.mWidth), ph = static_cast<float>(piece.mHeight);
    u0 = static_cast<float>(a) / pw;
    v0 = static_cast<float>(b) / ph;
    u1 = static_cast<float>(right) / pw;
    v1 = static_cast<float>(bottom) / ph;
    return &piece;
}

void TextureData::CreateTextures(MemoryImage& image, D3DInterface& renderer) {
    image.FreeSoftwareCaches();
    // The alpha flags are refreshed before the format choice below reads mHasTransparent and
    // mHasTranslucent.
    image.UpdateAlphaFlags();
    if (!image.mPixels && !image.mIndices) {
        // No picture in any form: nothing to upload, nothing to draw.
        ReleaseTextures();
        mFormat = 0;
        return;
    }

    // A reference, not a copy: clearing the palette bit below changes the formats every later call
    // sees.
    unsigned& supported = D3DInterface::TextureFormats;
    int format = TEXFMT_A8R8G8B8;
    // 565 holds no alpha, so it is only taken for images with neither transparent nor translucent
    // pixels.
    if (!image.mHasTransparent && !image.mHasTranslucent && (supported & TEXFMT_R5G6B5) != 0 &&
        (image.mTextureFlags & MemoryImage::kTextureNo565) == 0)
        format = TEXFMT_R5G6B5;
    std::shared_ptr<d3d::Palette> palette;
    // A palette, once made, wins over both 565 and 8888 whatever the alpha flags say; the 256
    // entries are copied into a fixed array first.
    if (HasPaletteIndices(image) && (supported & TEXFMT_PALETTE8) != 0) {
        std::array<std::uint32_t, 256> entries{};
        std::copy_n(image.mPalette.get(), 256, entries.begin());
        if (d3d::create_palette(entries, palette) == d3d::DeviceResult::Ok && palette) {
            format = TEXFMT_PALETTE8;
        } else {
            // No palettes on this device for the rest of the run; an RGB format instead.
            palette.reset();
            supported &= ~static_cast<unsigned>(TEXFMT_PALETTE8);
        }
    }
    // 4444 is only reached from 8888: when the image prefers it and the device has it, or when the
    // device lacks 8888.
    if (format == TEXFMT_A8R8G8B8 &&
        (((image.mTextureFlags & MemoryImage::kTexturePrefer4444) != 0 && (supported & TEXFMT_A4R4G4B4) != 0) ||
         (supported & TEXFMT_A8R8G8B8) == 0))
        format = TEXFMT_A4R4G4B4;

    // Any change of size, format or texture flags drops the old pieces; otherwise the existing
    // textures are kept and only re-uploaded.
    if (image.GetWidth() != mWidth || image.GetHeight() != mHeight || format != mFormat ||
        image.mTextureFlags != mTextureFlags) {
        ReleaseTextures();
        mFormat = format;
        mTextureFlags = image.mTextureFlags;
        BuildPieceGrid(image);
    }
    // A palette made on this call replaces the old one on pieces kept from before; pieces created
    // below get it when they are made.
    if (palette) {
        mPalette = palette;
        for (Piece& piece : mPieces)
            if (piece.mTexture) piece.mTexture->set_palette(mPalette);
    }

    const int W = image.GetWidth(), H = image.GetHeight();
    std::size_t index = 0;
    // Both loops step in full piece sizes and index counts row by row, matching the row-major
    // order BuildPieceGrid laid out.
    for (int y = 0; y < H; y += mPieceHeight) {
        for (int x = 0; x < W; x += mPieceWidth, ++index) {
            Piece& piece = mPieces[index];
            if (!piece.mTexture) {
                piece.mTexture = CreateTextureSurface(renderer, piece.mWidth, piece.mHeight, mFormat);
                if (!piece.mTexture) {
                    // Returning here skips updating mWidth, mHeight and mChangeCount; pieces made
                    // so far stay in the grid.
                    mFormat = 0;
                    return;
                }
                if (mPalette) piece.mTexture->set_palette(mPalette);
            }
            UploadTexturePiece(renderer, image, *piece.mTexture, x, y, mFormat);
        }
    }

    mWidth = W;
    mHeight = H;
    // The stored change count records which version of the image the textures now hold.
    mChangeCount = image.mChangeCount;
    // The palette counts as 1024 bytes, 256 entries of 4 bytes; each piece adds its full texture
    // area, fitted padding included, times the format's bytes per pixel.
    mTextureBytes = mPalette ? 1024 : 0;
    for (const Piece& piece : mPieces) mTextureBytes += piece.mWidth * piece.mHeight * TextureFormatBytes(mFormat);
}

std::shared_ptr<d3d::Texture> CreateTextureSurface(D3DInterface& renderer, int width, int height, int formatBit) {
    d3d::Device* device = renderer.GetDevice();
    if (device == nullptr) return nullptr;
    // A CheckError that reports true for the unbind abandons the creation before any texture is
    // made.
    if (renderer.CheckError(device->set_texture(nullptr), "SetTexture NULL")) return nullptr;
    std::shared_ptr<d3d::Texture> texture;
    // Any device failure returns null, which CreateTextures takes as the end of the upload.
    if (device->create_texture(width, height, ToDeviceFormat(formatBit), texture) != d3d::DeviceResult::Ok)
        return nullptr;
    return texture;
}

void UploadTexturePiece(D3DInterface& renderer, MemoryImage& image, d3d::Texture& texture, int x, int y,
                        int formatBit) {
    d3d::TextureLock lock;
    if (renderer.CheckError(texture.lock(lock), "Lock Texture")) return;
    const int w = texture.width(), h = texture.height();
    // cw and ch are the image's part inside this texture: for a 300-wide image at x 256 and a
    // 64-wide texture, cw is 44 and repeat is set.
    const int cw = std::min(image.GetWidth() - x, w);
    const int ch = std::min(image.GetHeight() - y, h);
    if (cw > 0 && ch > 0) {
        const bool repeat = cw < w;
        switch (formatBit) {
        case TEXFMT_A8R8G8B8: PackTexture8888(image, x, y, cw, ch, lock.pixels, lock.pitch, repeat); break;
        case TEXFMT_A4R4G4B4: PackTexture4444(image, x, y, cw, ch, lock.pixels, lock.pitch, repeat); break;
        case TEXFMT_R5G6B5: PackTexture565(image, x, y, cw, ch, lock.pixels, lock.pitch, repeat); break;
        case TEXFMT_PALETTE8: PackTexturePalette8(image, x, y, cw, ch, lock.pixels, lock.pitch, repeat); break;
        default: break;
        }
        // The row below the picture repeats its last row, so linear filtering at the
        // bottom edge reads the edge again.
        if (ch < h)
            std::memcpy(lock.pixels + static_cast<std::size_t>(ch) * lock.pitch,
                        lock.pixels + static_cast<std::size_t>(ch - 1) * lock.pitch, lock.pitch);
    }
    // Unlock runs after every successful lock, including when the image has no part inside the
    // texture.
    renderer.CheckError(texture.unlock(), "Texture Unlock");
}

void TextureData::Blit(D3DInterface& renderer, float x, float y, const Rect& srcRect, std::uint32_t diffuse) {
    d3d::Device& device = *renderer.GetDevice();
    WalkPieces(*this, srcRect, [&](Piece& piece, int ox, int oy, int w, int h, float u0, float v0, float u1,
                                   float v1) {
        // Subtracting half a pixel lines texel centres up with pixel centres under Direct3D's
        // rasterisation rules.
        const float x0 = x + static_cast<float>(ox) - 0.5f;
        const float y0 = y + static_cast<float>(oy) - 0.5f;
        const float x1 = x0 + static_cast<float>(w);
        const float y1 = y0 + static_cast<float>(h);
        // Corners go top-left, bottom-left, top-right, bottom-right, the order a two-triangle
        // strip needs.
        const D3DVertex quad[4] = {MakeVertex(x0, y0, diffuse, u0, v0), MakeVertex(x0, y1, diffuse, u0, v1),
                                   MakeVertex(x1, y0, diffuse, u1, v0), MakeVertex(x1, y1, diffuse, u1, v1)};
        renderer.CheckError(device.set_texture(piece.mTexture), "SetTexture gTexture");
        renderer.CheckError(device.draw_primitive(d3d::PrimitiveType::TriangleStrip, quad, 4),
                            "DrawPrimitive (Tri) 1");
    });
}

void TextureData::BlitMatrix(D3DInterface& renderer, const Matrix3& matrix, const Rect& srcRect,
                             std::uint32_t diffuse, const Rect* clip, float tx, float ty, bool centred) {
    d3d::Device& device = *renderer.GetDevice();
    // Centred drawing puts the origin at the rectangle's centre and skips the half-pixel offset;
    // otherwise the corner is the origin and the offset is subtracted after the transform.
    const float offset = centred ? 0.0f : 0.5f;
    const float originX = centred ? -static_cast<float>(srcRect.mWidth) * 0.5f : 0.0f;
    const float originY = centred ? -static_cast<float>(srcRect.mHeight) * 0.5f : 0.0f;
    WalkPieces(*this, srcRect, [&](Piece& piece, int ox, int oy, int w, int h, float u0, float v0, float u1,
                                   float v1) {
        const float qx = originX + static_cast<float>(ox);
        const float qy = originY + static_cast<float>(oy);
        auto corner = [&](float px, float py, float u, float v) {
            float sx, sy;
            matrix.TransformPoint(px, py, sx, sy);
            return MakeVertex(sx + tx - offset, sy + ty - offset, diffuse, u, v);
        };
        // Strip order: top-left, bottom-left, top-right, bottom-right.
        const D3DVertex quad[4] = {corner(qx, qy, u0, v0), corner(qx, qy + static_cast<float>(h), u0, v1),
                                   corner(qx + static_cast<float>(w), qy, u1, v0),
                                   corner(qx + static_cast<float>(w), qy + static_cast<float>(h), u1, v1)};
        renderer.CheckError(device.set_texture(piece.mTexture), "SetTexture gTexture");
        if (clip != nullptr) {
            const float left = static_cast<float>(clip->mX), top = static_cast<float>(clip->mY);
            const float right = left + static_cast<float>(clip->mWidth);
            const float bottom = top + static_cast<float>(clip->mHeight);
            // Right and bottom are exclusive, so a vertex lying exactly on them counts as outside
            // and sends the quad through clipping.
            const bool outside = std::any_of(std::begin(quad), std::end(quad), [&](const D3DVertex& v) {
                return v.sx < left || v.sx >= right || v.sy < top || v.sy >= bottom;
            });
            if (outside) {
                // The clipper needs the corners in order around the quad, so strip order becomes
                // top-left, bottom-left, bottom-right, top-right.
                TLVertexArray polygon;
                polygon.Add(quad[0]);
                polygon.Add(quad[1]);
                polygon.Add(quad[3]);
                polygon.Add(quad[2]);
                renderer.DrawClippedPolygon(polygon, *clip);
                return;
            }
        }
        renderer.CheckError(device.draw_primitive(d3d::PrimitiveType::TriangleStrip, quad, 4),
                            "DrawPrimitive (Tri) 3");
    });
}

void TextureData::BlitTriangles(D3DInterface& renderer, const TriVertex (*triangles)[3], int count,
                                std::uint32_t diffuse, float tx, float ty) {
    if (mPieces.empty()) return;
    d3d::Device& device = *renderer.GetDevice();
    auto vertexOf = [&](const TriVertex& t) {
        // Fractional coordinates become piece units, whose integer part names the column or row; a
        // vertex colour of 0 takes the call's diffuse colour.
        return MakeVertex(t.x + tx, t.y + ty, t.color != 0 ? t.color : diffuse, t.u * mUExtent, t.v * mVExtent);
    };

    // With both extents at most 1 the whole image lies in the first piece, so triangles go
    // straight to it in batches without splitting.
    if (mUExtent <= 1.0f && mVExtent <= 1.0f) {
        renderer.CheckError(device.set_texture(mPieces.front().mTexture), "SetTexture gTexture");
        D3DVertex batch[kTrianglesPerBatch * 3];
        int inBatch = 0;
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 3; ++k) batch[inBatch * 3 + k] = vertexOf(triangles[i][k]);
            // A batch is drawn when full or at the last triangle: 250 triangles make draws of 100,
            // 100 and 50, and a count of 0 draws nothing.
            if (++inBatch == kTrianglesPerBatch || i == count - 1) {
                renderer.CheckError(device.draw_primitive(d3d::PrimitiveType::TriangleList, batch, inBatch * 3),
                                    "DrawPrimitive (TriList)");
                inBatch = 0;
            }
        }
        return;
    }

    for (int i = 0; i < count; ++i) {
        D3DVertex corners[3];
        float minU = 0, maxU = 0, minV = 0, maxV = 0;
        for (int k = 0; k < 3; ++k) {
            corners[k] = vertexOf(triangles[i][k]);
            minU = k == 0 ? corners[k].tu : std::min(minU, corners[k].tu);
            maxU = k == 0 ? corners[k].tu : std::max(maxU, corners[k].tu);
            minV = k == 0 ? corners[k].tv : std::min(minV, corners[k].tv);
            maxV = k == 0 ? corners[k].tv : std::max(maxV, corners[k].tv);
        }
        // A NaN or infinite coordinate would make the piece range meaningless, so that triangle is
        // skipped.
        if (!std::isfinite(minU + maxU + minV + maxV)) continue;
        // The piece range is taken in doubles so that wild coordinates cannot overflow.
        auto range = [](float lo, float hi, int limit, int& from, int& to) {
            from = static_cast<int>(std::clamp(std::floor(static_cast<double>(lo)), 0.0, static_cast<double>(limit)));
            to = static_cast<int>(std::clamp(std::ceil(static_cast<double>(hi)), 0.0, static_cast<double>(limit)));
        };
        int col0, col1, row0, row1;
        // The range covers every piece the triangle's texture box touches: u from 0.5 to 1.2 gives
        // columns 0 and 1, while a maximum of exactly 1.0 stays in column 0.
        range(minU, maxU, mColumns, col0, col1);
        range(minV, maxV, mRows, row0, row1);
        for (int row = row0; row < row1; ++row) {
            for (int col = col0; col < col1; ++col) {
                const Piece& piece = mPieces[static_cast<std::size_t>(row) * mColumns + col];
                TLVertexArray polygon;
                for (const D3DVertex& c : corners) {
                    D3DVertex v = c;
                    // Shifting by the column and row makes this piece span 0 to 1 in texture
                    // space.
                    v.tu -= static_cast<float>(col);
                    v.tv -= static_cast<float>(row);
                    // Edge pieces have their own texture size, so their coordinates are rescaled:
                    // with a piece height of 256 and a last-row texture 64 high, tv is multiplied
                    // by 4.
                    if (row == mRows - 1) v.tv *= static_cast<float>(mPieceHeight) / static_cast<float>(piece.mHeight);
                    if (col == mColumns - 1) v.tu *= static_cast<float>(mPieceWidth) / static_cast<float>(piece.mWidth);
                    polygon.Add(v);
                }
                // Cutting to the unit square keeps only the part inside this piece; fewer than
                // three vertices left means nothing of the triangle falls here.
                D3DInterface::ClipToUnitTexCoords(polygon);
                if (polygon.Count() <= 2) continue;
                renderer.CheckError(device.set_texture(piece.mTexture), "SetTexture gTexture");
                renderer.CheckError(
                    device.draw_primitive(d3d::PrimitiveType::TriangleFan, polygon.Data(), polygon.Count()),
                    "DrawPrimitive (Tri) 4");
            }
        }
    }
}

} // namespace Zesty
