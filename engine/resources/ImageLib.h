#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Zesty {
namespace ImageLib {

// A decoded picture: width x height pixels, row after row from the top, each 0xAARRGGBB.
class Image {
public:
    Image() = default;
    // Owned pixels, all zero (transparent black).
    Image(int width, int height);
    // Lent pixels: the caller keeps them alive while the image is used; never freed here.
    Image(int width, int height, std::uint32_t* lentBits);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A new image of that size with zeroed pixels; null when the size is not positive,
    // beyond the limits below, or the memory cannot be had.
    static std::unique_ptr<Image> Create(int width, int height);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    std::uint32_t* GetBits() { return mBits; }
    const std::uint32_t* GetBits() const { return mBits; }

    // Largest picture any reader accepts: a side of 32768, and 4096 x 4096 pixels in
    // all, well above what a 2D game's screens and sprite sheets need.
    static constexpr int MAX_SIDE = 32768;
    static constexpr std::int64_t MAX_PIXELS = std::int64_t(1) << 24;
    // Largest picture file read whole: the pixels of the largest picture, uncompressed,
    // and room for headers, tables and extension blocks.
    static constexpr std::int64_t MAX_FILE_BYTES = MAX_PIXELS * 4 + (std::int64_t(1) << 20);
    // Most scans a progressive JPEG may have; ordinary encoders write about ten.
    static constexpr int MAX_JPEG_SCANS = 100;

private:
    int mWidth = 0;
    int mHeight = 0;
    std::uint32_t* mBits = nullptr;
    bool mOwnsBits = false;
};

// The colour given to the pixels of an alpha picture loaded without its main picture.
// The resource manager changes it around one load.
extern std::uint32_t gAlphaComposeColor;

// Decodes a picture by its extension (".tga", ".jpg", ".png", ".gif", ".j2k", ".jp2",
// without regard to case), or tries each in that order when the path has none. With
// lookForAlpha, a picture "_" + name in the same folder (or path + "_" for a path
// without extension) gives the alpha channel. Null when nothing decodes.
std::unique_ptr<Image> LoadImage(const std::string& path, bool lookForAlpha);

std::unique_ptr<Image> LoadTGA(const std::string& path);
std::unique_ptr<Image> LoadJPEG(const std::string& path);
std::unique_ptr<Image> LoadPNG(const std::string& path);
std::unique_ptr<Image> LoadGIF(const std::string& path);
std::unique_ptr<Image> LoadJ2K(const std::string& path);

// Writers go straight to the disk: PNG as 8-bit RGBA, JPEG as RGB at quality 80.
bool WritePNG(const std::string& path, const Image& image);
bool WriteJPEG(const std::string& path, const Image& image);

// The optional JPEG 2000 codec library, loaded once by the application and freed at its
// end; without it ".j2k" and ".jp2" pictures do not load.
bool LoadJ2KCodec();
void FreeJ2KCodec();

// Feeds arbitrary bytes to the reader of an extension (".tga", ".png", ".gif", ".jpg")
// as a file; for fuzzing. Returns the decoded pixel count, or -1 when nothing decoded.
std::int64_t FuzzImageReader(const std::string& extension, const std::uint8_t* data, std::size_t size);

} // namespace ImageLib
} // namespace Zesty
