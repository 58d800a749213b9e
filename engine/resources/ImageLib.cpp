/*
 * Loads pictures into images of 32-bit 0xAARRGGBB pixels: 32-bit TGA pixel data, the first frame
 * of a GIF and JPEG 2000 through a loadable codec, with the JPEG and PNG loaders taking part in
 * the same lookup. Files are read through the pak layer; ByteCursor walks the bytes and GifDecoder
 * unpacks GIF's LZW data. LoadByExtension picks loaders from the extension or tries each one in
 * turn, and LoadImage can add alpha from a second picture named after the first. Every image is
 * made by Image::Create, which keeps the side and pixel limits.
 */
#include "engine/resources/ImageLib.h"

#include "engine/resources/FuzzInputFile.h"
#include "engine/resources/PakInterface.h"
#include "platform/system/codepage.h"
#include "platform/system/debug.h"
#include "platform/system/files.h"
#include "platform/system/j2k_codec.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Zesty {
namespace ImageLib {

// Colour given to pictures made from an alpha file alone; its top byte must stay zero, since
// LoadImage ORs it in under the alpha byte.
std::uint32_t gAlphaComposeColor = 0xFFFFFF;

Image::Image(int width, int height)
{
    if (width > 0 && height > 0) {
        // calloc leaves every pixel zero, which is transparent black; on failure the width and
        // height are not taken and GetBits stays null.
        mBits = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 4));
        if (mBits) {
            mWidth = width;
            mHeight = height;
            mOwnsBits = true;
        }
    }
}

// The bits stay the caller's: they are never freed here and must outlive the image.
Image::Image(int width, int height, std::uint32_t* lentBits)
    : mWidth(width), mHeight(height), mBits(lentBits), mOwnsBits(false)
{
}

Image::~Image()
{
    if (mOwnsBits)
        std::free(mBits);
}

std::unique_ptr<Image> Image::Create(int width, int height)
{
    // Multiplied in 64 bits so width * height cannot overflow before the comparison with
    // MAX_PIXELS.
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE
        || static_cast<std::int64_t>(width) * height > MAX_PIXELS)
        return nullptr;
    auto image = std::make_unique<Image>(width, height);
    if (!image->GetBits())
        return nullptr;
    return image;
}

namespace {

// The whole file through the pak layer; false when it cannot be opened, is not a
// regular file (a folder opens for reading here but has no bytes and a bogus size), is
// empty or is larger than any picture file the readers accept.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data)
{
    PakFilePtr file(PakFOpen(path, "rb"));
    if (!file || (file->mFP && !platform::is_regular_file(file->mFP)))
        return false;
    if (PakFSeek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = PakFTell(file.get());
    // Seeking to the end and back gives the size before any bytes are read, so an oversized file
    // is refused without reading it.
    if (size <= 0 || size > Image::MAX_FILE_BYTES || PakFSeek(file.get(), 0, SEEK_SET) != 0)
        return false;
    data.resize(static_cast<std::size_t>(size));
    // A short read shrinks the buffer to the bytes actually read.
    data.resize(PakFRead(data.data(), 1, data.size(), file.get()));
    return !data.empty();
}

// Reads little-endian fields from a byte buffer; reading past the end sets a flag and
// yields zeros.
class ByteCursor {
public:
    // The cursor holds a reference, so the vector must outlive it and must not be resized
    // meanwhile.
    explicit ByteCursor(const std::vector<std::uint8_t>& data) : mData(data) {}

    bool AtEnd() const { return mPos >= mData.size(); }
    bool Overrun() const { return mOverrun; }
    std::size_t Position() const { return mPos; }
    std::size_t Remaining() const { return mPos < mData.size() ? mData.size() - mPos : 0; }

    std::uint8_t U8()
    {
        if (mPos >= mData.size()) {
            // The overrun flag stays set once raised, so callers can read a whole header and check
            // it once.
            mOverrun = true;
            return 0;
        }
        return mData[mPos++];
    }
    std::uint16_t U16()
    {
        // The low byte is read in its own statement so it comes first; inside one expression the
        // order of the two calls would be unspecified. Example: bytes 0x34, 0x12 give 0x1234.
        const std::uint16_t lo = U8();
        return static_cast<std::uint16_t>(lo | (U8() << 8));
    }
    void Skip(std::size_t n)
    {
        if (n > Remaining()) {
            mOverrun = true;
            // A skip past the end lands at the end, so AtEnd holds afterwards.
            mPos = mData.size();
        } else {
            mPos += n;
        }
    }
    // Points at the current byte; the caller checks Remaining before reading through it.
    const std::uint8_t* Here() const { return mData.data() + mPos; }

private:
    const std::vector<std::uint8_t>& mData;
    std::size_t mPos = 0;
    bool mOverrun = false;
};

bool EqualsNoCase(const std::string& a, const char* b)
{
    return platform::compare_no_case(a, b) == 0;
}

// GIF's LZW-coded pixel indices, read from the data sub-blocks.
class GifDecoder {
public:
    GifDecoder(ByteCursor& in, int minCodeSize) : mIn(in), mMinCodeSize(minCodeSize)
    {
        // Example: a minimum code size of 8 gives clear code 256, end code 257, first free entry
        // 258 and 9-bit codes.
        mClear = 1 << minCodeSize;
        mEnd = mClear + 1;
        Reset();
        for (int i = 0; i < kTableSize; ++i) {
            mPrefix[i] = 0;
            // Entries below the clear code are single pixels of their own value; the others are
            // filled as codes arrive.
            mSuffix[i] = static_cast<std::uint8_t>(i < mClear ? i : 0);
        }
    }

    // The next pixel index; false when the image data ends.
    bool Next(std::uint8_t& index)
    {
        // A code expands onto the stack last pixel first, so popping yields the pixels in order;
        // codes that push nothing, such as a clear, loop round for another code.
        while (mStackTop == 0) {
            if (mEnded || !Decode())
                return false;
        }
        index = mStack[--mStackTop];
        return true;
    }

private:
    static constexpr int kTableSize = 4096;
    static constexpr int kStackSize = 4097;

    void Reset()
    {
        mCodeSize = mMinCodeSize + 1;
        mNextFree = mClear + 2;
        mOldCode = -1;
    }

    bool Push(std::uint8_t v)
    {
        // Refuses pushes past the stack, which fits one code's longest chain of 4096 entries plus
        // one extra pixel.
        if (mStackTop >= kStackSize)
            return false;
        mStack[mStackTop++] = v;
        return true;
    }

    bool ReadCode(int& code)
    {
        // Codes are packed least significant bit first and may span sub-blocks; each sub-block
        // starts with its length byte, and a zero length ends the data.
        while (mBitCount < mCodeSize) {
            if (mBlockLeft == 0) {
                if (mIn.AtEnd())
                    return false;
                mBlockLeft = mIn.U8();
                if (mBlockLeft == 0)
                    return false;
            }
            if (mIn.AtEnd())
                return false;
            mBits |= static_cast<std::uint32_t>(mIn.U8()) << mBitCount;
            mBitCount += 8;
            --mBlockLeft;
        }
        // Example: with 9-bit codes and buffered bits 0x3FF, the code is 0x1FF and one bit stays
        // for the next code.
        code = static_cast<int>(mBits & ((1u << mCodeSize) - 1));
        mBits >>= mCodeSize;
        mBitCount -= mCodeSize;
        return true;
    }

    // Decodes one code onto the stack; false ends the image.
    bool Decode()
    {
        int code;
        // A code past the next free entry cannot be decoded, so it ends the image just like the
        // end code.
        if (!ReadCode(code) || code > mNextFree || code == mEnd) {
            mEnded = true;
            return false;
        }
        if (code == mClear) {
            Reset();
            return true;
        }
        // The first code after a start or clear adds no entry; it only seeds mOldCode and the
        // first pixel.
        if (mOldCode < 0) {
            Push(mSuffix[code]);
            mOldCode = code;
            mFirst = code & 0xFF;
            return true;
        }
        const int incoming = code;
        // A code equal to the next free entry is the one not yet in the table: its text is the old
        // code's text followed by that text's first pixel, which is pushed first because the stack
        // fills backwards.
        if (code >= mNextFree) {
            Push(static_cast<std::uint8_t>(mFirst));
            code = mOldCode;
        }
        // Walks the prefix chain down to a root, pushing each entry's last pixel.
        while (code >= mClear) {
            if (!Push(mSuffix[code])) {
                mEnded = true; // a damaged table that loops
                return false;
            }
            code = mPrefix[code];
        }
        mFirst = mSuffix[code];
        // Once the table holds 4096 entries, no entry is added and decoding ends after this code's
        // pixels.
        if (mNextFree >= kTableSize) {
            mEnded = true;
            return mStackTop > 0;
        }
        Push(static_cast<std::uint8_t>(mFirst));
        mPrefix[mNextFree] = static_cast<std::uint16_t>(mOldCode);
        mSuffix[mNextFree] = static_cast<std::uint8_t>(mFirst);
        ++mNextFree;
        // The code width grows when the next free entry reaches a power of two, so at 512 nine-bit
        // codes become ten-bit, up to 12 bits.
        if (mNextFree < kTableSize && (mNextFree & (mNextFree - 1)) == 0)
            ++mCodeSize;
        mOldCode = incoming;
        return true;
    }

    ByteCursor& mIn;
    int mMinCodeSize;
    int mClear = 0, mEnd = 0, mNextFree = 0, mCodeSize = 0, mOldCode = -1, mFirst = 0;
    bool mEnded = false;
    std::uint32_t mBits = 0;
    int mBitCount = 0;
    int mBlockLeft = 0;
    // Each entry's text is its prefix entry's text followed by its suffix pixel.
    std::uint16_t mPrefix[kTableSize];
    std::uint8_t mSuffix[kTableSize];
    std::uint8_t mStack[kStackSize];
    int mStackTop = 0;
};

void ReadColorTable(ByteCursor& in, int entries, std::uint32_t* table)
{
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t r = in.U8(), g = in.U8(), b = in.U8();
        // Table entries are opaque; the file's red, green and blue go to bits 16, 8 and 0.
        table[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

} // namespace

std::unique_ptr<Image> LoadTGA(const std::string& path)
{
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data))
        return nullptr;
    ByteCursor in(data);
    in.U8();  // image-ID length
    in.U8();  // colour-map type
    in.U8();  // image type
    in.U16(); // colour-map first entry
    in.U16(); // colour-map length
    in.U8();  // colour-map entry size
    in.U16(); // x origin
    in.U16(); // y origin
    const int width = in.U16();
    const int height = in.U16();
    const int bitsPerPixel = in.U8();
    in.U8(); // descriptor
    // Only width, height and depth of the 18-byte header are used; any depth other than 32 bits
    // per pixel is refused, and so is a header cut short.
    if (in.Overrun() || bitsPerPixel != 32)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The pixel data starts right after the header and must hold all width * height * 4 bytes,
    // e.g. 24 for 2 by 3; a zero side makes 0 bytes and Create refuses it.
    if (bytes > in.Remaining())
        return nullptr;
    auto image = Image::Create(width, height);
    if (!image)
        return nullptr;
    const std::uint8_t* p = in.Here();
    std::uint32_t* bits = image->GetBits();
    for (std::size_t i = 0; i < bytes / 4; ++i, p += 4)
        bits[i] = static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return image;
}

std::unique_ptr<Image> LoadGIF(const std::string& path)
{
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data))
        return nullptr;
    ByteCursor in(data);
    // Only the first five signature bytes are compared; the sixth, the version letter, is passed
    // over.
    if (data.size() < 6 || (std::string(data.begin(), data.begin() + 5) != "GIF87" && std::string(data.begin(), data.begin() + 5) != "GIF89"))
        return nullptr;
    in.Skip(6);

    // Colours past the end of a table, or with no table at all, are transparent black.
    std::uint32_t globalTable[256] = {};
    in.U16(); // screen width
    in.U16(); // screen height
    const int screenFlags = in.U8();
    in.U8(); // background
    in.U8(); // aspect
    // The top flag bit announces a table of 2^(n+1) entries, n being the low three bits: 7 gives
    // 256 and 0 gives 2.
    if (screenFlags & 0x80)
        ReadColorTable(in, 1 << ((screenFlags & 7) + 1), globalTable);

    int transparent = -1;
    for (;;) {
        if (in.AtEnd())
            return nullptr;
        const int introducer = in.U8();
        // A trailer before any image descriptor means the file holds no picture.
        if (introducer == ';')
            return nullptr;
        if (introducer == '!') {
            const int label = in.U8();
            // Sub-blocks are read until a zero length, keeping the last one's offset and size.
            std::size_t lastBlock = 0, lastBlockSize = 0;
            for (;;) {
                const std::size_t count = in.U8();
                if (count == 0 || in.Overrun())
                    break;
                lastBlock = in.Position();
                lastBlockSize = count;
                in.Skip(count);
            }
            // In a graphic control extension, bit 0 of the first data byte marks transparency and
            // the fourth byte is the index: data 0x01, two delay bytes, 0x05 make index 5
            // transparent. A later extension of this kind overrides an earlier one.
            if (label == 0xF9 && lastBlockSize >= 4 && lastBlock + 3 < data.size() && (data[lastBlock] & 1))
                transparent = data[lastBlock + 3];
            continue;
        }
        // Any other introducer byte is passed over one byte at a time.
        if (introducer == ',')
            break;
    }

    in.U16(); // left
    in.U16(); // top
    const int width = in.U16();
    const int height = in.U16();
    const int flags = in.U8();
    if (in.Overrun() || width == 0 || height == 0)
        return nullptr;
    std::uint32_t localTable[256] = {};
    const std::uint32_t* table = globalTable;
    // A local table replaces the global one for this image.
    if (flags & 0x80) {
        ReadColorTable(in, 1 << ((flags & 7) + 1), localTable);
        table = localTable;
    }
    const bool interlaced = (flags & 0x40) != 0;
    const int minCodeSize = in.U8();
    if (in.Overrun() || minCodeSize < 1 || minCodeSize > 8)
        return nullptr;

    auto image = Image::Create(width, height);
    if (!image)
        return nullptr;
    // The decoder's tables and stack come to about 16 KB, so it lives on the heap.
    auto decoder = std::make_unique<GifDecoder>(in, minCodeSize);
    std::uint32_t* bits = image->GetBits();

    static const int passStart[] = {0, 4, 2, 1};
    static const int passStep[] = {8, 8, 4, 2};
    int pass = 0;
    int row = 0;
    bool done = false;
    while (!done) {
        std::uint32_t* line = bits + static_cast<std::size_t>(row) * width;
        for (int x = 0; x < width; ++x) {
            std::uint8_t index;
            if (!decoder->Next(index)) {
                done = true; // undecoded pixels stay transparent black
                break;
            }
            // The transparent index gives 0, fully transparent black, whatever its table colour.
            line[x] = index == transparent ? 0 : table[index];
        }
        if (!interlaced) {
            if (++row >= height)
                done = true;
        } else {
            // Interlaced rows come in four passes: every 8th row from 0, every 8th from 4, every
            // 4th from 2 and every 2nd from 1. Example: a height of 5 fills rows 0, 4, 2, 1, 3.
            row += passStep[pass];
            // Passes that start past the last row are skipped, so a one-row image moves from pass
            // 0 through all the others to the end.
            while (!done && row >= height) {
                if (++pass >= 4)
                    done = true;
                else
                    row = passStart[pass];
            }
        }
    }
    return image;
}

namespace {

bool SeekPakFile(void* user, std::uint64_t offset)
{
    // PakFSeek takes a long, so an offset beyond LONG_MAX fails instead of being cut.
    return offset <= static_cast<std::uint64_t>(LONG_MAX) && PakFSeek(static_cast<PFILE*>(user), static_cast<long>(offset), SEEK_SET) == 0;
}

std::size_t ReadPakFile(void* buffer, std::size_t count, void* user)
{
    // Adapts the pak reader to the codec's read callback; items are single bytes, so the result is
    // a byte count.
    return PakFRead(buffer, 1, count, static_cast<PFILE*>(user));
}

} // namespace

std::unique_ptr<Image> LoadJ2K(const std::string& path)
{
    // Only the codec library can decode these; without it nothing loads.
    if (!platform::j2k_codec_loaded())
        return nullptr;
    PakFilePtr file(PakFOpen(path, "rb"));
    // The opening checks match ReadWholeFile, but the codec then reads through the stream
    // callbacks instead of from a buffer.
    if (!file || (file->mFP && !platform::is_regular_file(file->mFP)))
        return nullptr;
    if (PakFSeek(file.get(), 0, SEEK_END) != 0)
        return nullptr;
    const long size = PakFTell(file.get());
    if (size <= 0 || size > Image::MAX_FILE_BYTES || PakFSeek(file.get(), 0, SEEK_SET) != 0)
        return nullptr;

    platform::J2kStream stream;
    stream.user = file.get();
    stream.seek = SeekPakFile;
    stream.read = ReadPakFile;
    stream.length = static_cast<std::uint64_t>(size);
    platform::J2kDecoder decoder;
    // The codec refuses larger pictures from their header, before setting anything up.
    const platform::J2kPictureLimit limit{static_cast<std::uint32_t>(Image::MAX_SIDE),
                                          static_cast<std::uint64_t>(Image::MAX_PIXELS)};
    if (!decoder.open(stream, limit)) {
        // Codec errors go to the debugger output and give no image.
        platform::debug_output("JPEG 2000: " + decoder.error() + "\n");
        return nullptr;
    }
    auto image = Image::Create(decoder.width(), decoder.height());
    if (!image)
        return nullptr;
    // The second argument is the row stride in pixels, so rows are written packed at the image's
    // width.
    if (!decoder.decode(image->GetBits(), static_cast<std::size_t>(image->GetWidth()))) {
        platform::debug_output("JPEG 2000: " + decoder.error() + "\n");
        return nullptr;
    }
    return image;
}

bool LoadJ2KCodec()
{
    return platform::load_j2k_codec();
}

void FreeJ2KCodec()
{
    platform::free_j2k_codec();
}

namespace {

std::unique_ptr<Image> LoadByExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t sep = path.find_last_of("\\/");
    std::string ext, base = path;
    // The dot counts only after the last separator: "dir.v2/pic" has no extension.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
        ext = path.substr(dot);
        base = path.substr(0, dot);
    }
    using Loader = std::unique_ptr<Image> (*)(const std::string&);
    static const struct {
        const char* ext;
        Loader load;
    } decoders[] = {
        {".tga", LoadTGA}, {".jpg", LoadJPEG}, {".png", LoadPNG}, {".gif", LoadGIF}, {".j2k", LoadJ2K}, {".jp2", LoadJ2K},
    };
    for (const auto& d : decoders) {
        // With an extension only matching loaders run; without one every loader is tried in table
        // order and the first picture wins, so "pic" tries pic.tga, pic.jpg, pic.png and on. An
        // extension outside the table loads nothing.
        if (!ext.empty() && !EqualsNoCase(ext, d.ext))
            continue;
        // The table's lower-case extension is put back on the base, so "Pic.PNG" opens "Pic.png".
        if (auto image = d.load(base + d.ext))
            return image;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Image> LoadImage(const std::string& path, bool lookForAlpha)
{
    std::unique_ptr<Image> image = LoadByExtension(path);
    if (!lookForAlpha)
        return image;

    const std::size_t sep = path.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    // The alpha picture is looked for as the name with a leading '_', then with a trailing '_':
    // "img/tree" tries "img/_tree" and then "img/tree_", each through every loader.
    std::unique_ptr<Image> alpha = LoadByExtension(folder + "_" + name);
    if (!alpha)
        alpha = LoadByExtension(path + "_");
    if (!alpha)
        return image;

    if (image) {
        if (image->GetWidth() == alpha->GetWidth() && image->GetHeight() == alpha->GetHeight()) {
            std::uint32_t* dst = image->GetBits();
            const std::uint32_t* src = alpha->GetBits();
            const std::size_t n = static_cast<std::size_t>(image->GetWidth()) * image->GetHeight();
            for (std::size_t i = 0; i < n; ++i)
                dst[i] = (dst[i] & 0x00FFFFFFu) | (src[i] & 0xFFu) << 24;
        }
        return image;
    }
    std::uint32_t* bits = alpha->GetBits();
    const std::size_t n = static_cast<std::size_t>(alpha->GetWidth()) * alpha->GetHeight();
    for (std::size_t i = 0; i < n; ++i)
        bits[i] = (bits[i] & 0xFFu) << 24 | gAlphaComposeColor;
    return alpha;
}

std::int64_t FuzzImageReader(const std::string& extension, const std::uint8_t* data, std::size_t size)
{
    // The temporary file is deleted again when input goes out of scope at the return.
    const FuzzInputFile input(data, size, extension);
    if (!input.IsWritten())
        return -1;
    const std::string& path = input.GetPath();
    std::int64_t pixels = -1;
    // The alpha lookup stays off so only the given bytes are read; the result is the pixel count,
    // or -1 when the file could not be written or no image loaded.
    if (auto image = LoadImage(path, false))
        pixels = static_cast<std::int64_t>(image->GetWidth()) * image->GetHeight();
    return pixels;
}

} // namespace ImageLib
} // namespace Zesty
