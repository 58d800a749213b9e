// PNG through libpng: reading over the pak layer, writing to the disk.
#include "engine/resources/ImageLib.h"
#include "engine/resources/PakInterface.h"

#include "platform/system/files.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace Zesty {
namespace ImageLib {

namespace {

// libpng's read callback over a pak file. A short read raises png_error, which jumps back, so a
// truncated file fails the whole decode.
void PngReadData(png_structp png, png_bytep data, png_size_t length)
{
    PFILE* file = static_cast<PFILE*>(png_get_io_ptr(png));
    if (PakFRead(data, 1, length, file) != length)
        png_error(png, "Read Error");
}

// Errors jump back to the reader or writer; warnings are of no interest.
void PngError(png_structp png, png_const_charp)
{
    // Jumps to the buffer set through png_jmpbuf in LoadPNG or WritePNG; this handler must never
    // return into libpng.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{
}

// State that must survive a jump back out of libpng lives on the heap.
struct PngReadJob {
    PakFilePtr file;
    std::unique_ptr<Image> image;
    // One pointer per row into the image's pixels, handed to png_read_image.
    std::vector<png_bytep> rows;
};

} // namespace

// Decodes any PNG into 8 bits per channel with alpha. Returns null on a libpng error, a size
// beyond the limits, or a failed allocation.
std::unique_ptr<Image> LoadPNG(const std::string& path)
{
    auto job = std::make_unique<PngReadJob>();
    job->file.reset(PakFOpen(path, "rb"));
    if (!job->file)
        return nullptr;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    // setjmp is set only after both structs exist, so the jump handler can destroy both; the job
    // frees any image on return.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }

    png_set_read_fn(png, job->file.get(), PngReadData);
    // With these limits, png_read_info fails through PngError on a header wider or taller than
    // MAX_SIDE, before any pixels are allocated.
    png_set_user_limits(png, Image::MAX_SIDE, Image::MAX_SIDE);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);

    // Every kind of PNG becomes 8-bit blue, green, red, alpha.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Gray of 1, 2 or 4 bits is expanded to 8 before it is turned into RGB.
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    // Filler is added only when no alpha arrives otherwise, so each pixel ends with one alpha
    // byte: from the file, from tRNS, or 0xFF here.
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // With interlace handling, png_read_image runs every Adam7 pass itself, and the rows come out
    // complete.
    png_set_interlace_handling(png);
    // Applies the transforms so that rowbytes below describes the output rows.
    png_read_update_info(png, info);

    // Confirms the transforms gave exactly 4 bytes per pixel, for example 400 bytes for a
    // 100-pixel row, before any row points into the image.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4
        || width > static_cast<png_uint_32>(Image::MAX_SIDE) || height > static_cast<png_uint_32>(Image::MAX_SIDE)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    // Create also enforces MAX_PIXELS.
    job->image = Image::Create(static_cast<int>(width), static_cast<int>(height));
    if (!job->image) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    job->rows.resize(height);
    // Rows point straight into the image, so libpng decodes in place with no copy.
    for (png_uint_32 y = 0; y < height; ++y)
        job->rows[y] = reinterpret_cast<png_bytep>(job->image->GetBits() + static_cast<std::size_t>(y) * width);
    png_read_image(png, job->rows.data());
    // Reads the chunks after the image data, still covered by the setjmp.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::move(job->image);
}

namespace {

struct PngWriteJob {
    std::FILE* fp = nullptr;
    std::vector<png_bytep> rows;
    ~PngWriteJob()
    {
        if (fp)
            std::fclose(fp);
    }
};

} // namespace

// Writes non-interlaced 8-bit RGBA. Returns false for an empty image, a file that cannot be
// created, a libpng error, or a failed close.
bool WritePNG(const std::string& path, const Image& image)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    if (width <= 0 || height <= 0 || !image.GetBits())
        return false;
    auto job = std::make_unique<PngWriteJob>();
    job->fp = std::fopen(platform::native_path(path).c_str(), "wb");
    if (!job->fp)
        return false;
    job->rows.resize(static_cast<std::size_t>(height));
    // libpng's row type is non-const, but writing only reads the rows, so the image is unchanged.
    for (int y = 0; y < height; ++y)
        job->rows[y] = reinterpret_cast<png_bytep>(const_cast<std::uint32_t*>(image.GetBits()) + static_cast<std::size_t>(y) * width);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // On a jump, the job's destructor closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, job->fp);
    png_color_8 sig;
    // sBIT records that all four channels carry their full 8 bits; gray does not apply to a colour
    // type.
    sig.red = sig.green = sig.blue = sig.alpha = 8;
    sig.gray = 0;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sBIT(png, info, &sig);
    png_write_info(png, info);
    // Set after png_write_info and before the rows, so libpng takes each pixel's bytes with blue
    // first, matching the order LoadPNG reads them in.
    png_set_bgr(png);
    png_write_image(png, job->rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // fclose flushes buffered data, so its result decides success; fp is cleared so the destructor
    // does not close it a second time.
    const bool closed = std::fclose(job->fp) == 0;
    job->fp = nullptr;
    return closed;
}

} // namespace ImageLib
} // namespace Zesty
