#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/D3DUtil.h"
#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/TriVertex.h"
#include "platform/d3d/device.h"

namespace Zesty {

class D3DInterface;
class MemoryImage;

// An image's pixels as device textures: a grid of pieces whose sizes the device accepts,
// in one format chosen from the image's alpha content, palette and texture flags. The
// renderer owns it; the image points at it.
class TextureData {
public:
    struct Piece {
        std::shared_ptr<platform::d3d::Texture> mTexture; // null until made
        int mWidth = 0;                                   // the texture's own size
        int mHeight = 0;
    };

    std::vector<Piece> mPieces; // row-major, columns x rows
    std::shared_ptr<platform::d3d::Palette> mPalette;
    int mWidth = 0;
    int mHeight = 0;
    int mColumns = 0;
    int mRows = 0;
    int mPieceWidth = 64;
    int mPieceHeight = 64;
    int mChangeCount = 0;
    int mTextureBytes = 0;
    float mUExtent = 0.0f;
    float mVExtent = 0.0f;
    int mFormat = 0; // 0 while there are no usable textures
    int mTextureFlags = 0;
    // The image asked for its pixels to go once the textures hold the picture.
    bool mPurgePending = false;

    TextureData() = default;
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;
    virtual ~TextureData();

    // Chooses the format, rebuilds the grid when needed, makes missing textures and
    // uploads every piece. A texture that cannot be made leaves the format 0.
    void CreateTextures(MemoryImage& image, D3DInterface& renderer);
    void BuildPieceGrid(const MemoryImage& image);
    // The piece holding (x, y): w and h shrink to what it holds from there, u0 v0 u1 v1
    // are the texture coordinates of (x, y) and (x + w, y + h). Null outside the grid.
    Piece* GetPiece(int x, int y, int& w, int& h, float& u0, float& v0, float& u1, float& v1);
    void ReleaseTextures();

    // Drawing (the renderer has opened the scene and set the blend and filter).
    void Blit(D3DInterface& renderer, float x, float y, const Rect& srcRect, std::uint32_t diffuse);
    void BlitMatrix(D3DInterface& renderer, const Matrix3& matrix, const Rect& srcRect, std::uint32_t diffuse,
                    const Rect* clip, float tx, float ty, bool centred);
    void BlitTriangles(D3DInterface& renderer, const TriVertex (*triangles)[3], int count, std::uint32_t diffuse,
                       float tx, float ty);
};

// A texture of the format bit for one piece; null when it cannot be made.
std::shared_ptr<platform::d3d::Texture> CreateTextureSurface(D3DInterface& renderer, int width, int height,
                                                             int formatBit);
// Copies the image's part at (x, y) into the texture, repeating the last column and row
// when the image ends inside it.
void UploadTexturePiece(D3DInterface& renderer, MemoryImage& image, platform::d3d::Texture& texture, int x, int y,
                        int formatBit);

} // namespace Zesty
