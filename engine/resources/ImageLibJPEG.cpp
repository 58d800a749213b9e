// JPEG through libjpeg: reading over the pak layer, writing to the disk.
#include "engine/resources/ImageLib.h"
#include "engine/resources/PakInterface.h"

#include "platform/system/debug.h"
#include "platform/system/files.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace Zesty {
namespace ImageLib {

namespace {

// libjpeg reaches only pub, through cinfo->err. Keeping pub the first member lets JpegErrorExit
// cast that pointer back to the whole struct and reach jump.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Sends libjpeg's messages to the debug output instead of stderr. They are formatted by the
// library's own format_message, which writes at most JMSG_LENGTH_MAX characters.
void JpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    platform::debug_output(std::string("JPEG: ") + text + "\n");
}

// Emits the message, then jumps back to the reader or writer.
void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // error_exit must never return into libjpeg. The jump lands in the setjmp of LoadJPEG or
    // WriteJPEG, which destroys the object and fails.
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// The reader's own messages, after libjpeg's.
enum {
    // Codes from 1000 up lie past libjpeg's own. format_message looks up the code minus
    // first_addon_message in addon_message_table, so kMsgTooManyPixels (1001) takes the second
    // string. A new message goes before the nullptr, and last_addon_message must name the last
    // code.
    kMsgTooManyScans = 1000,
    kMsgTooManyPixels,
};
const char* const kReaderMessages[] = {
    "Progressive JPEG has more than %d scans",
    "JPEG of %d x %d pixels is larger than the reader accepts",
    nullptr,
};

// Used only by the reader, because the writer raises none of these codes.
void UseReaderMessages(jpeg_error_mgr& err)
{
    err.addon_message_table = kReaderMessages;
    err.first_addon_message = kMsgTooManyScans;
    err.last_addon_message = kMsgTooManyPixels;
}

// Called between rows of every scan while a progressive file is taken in: a file of
// many scans (each cheap to store, each a pass over the whole picture) is stopped once
// it has more than any ordinary encoder writes.
void LimitScans(j_common_ptr cinfo)
{
    // The progress hook is shared by both kinds of libjpeg object, and only a decompressor has
    // input_scan_number.
    if (!cinfo->is_decompressor)
        return;
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    // ERREXIT1 puts the limit into the message's %d and calls error_exit, so the decode ends with
    // the jump wherever libjpeg was at the time.
    if (dinfo->input_scan_number > Image::MAX_JPEG_SCANS)
        ERREXIT1(cinfo, kMsgTooManyScans, Image::MAX_JPEG_SCANS);
}

// Bytes read from the pak file per refill.
constexpr std::size_t kSourceChunk = 4096;

// pub comes first so that cinfo->src, which libjpeg holds as a jpeg_source_mgr pointer, can be
// cast back to PakSource.
struct PakSource {
    jpeg_source_mgr pub;
    PFILE* file;
    bool startOfFile;
    JOCTET buffer[kSourceChunk];
};

void SourceInit(j_decompress_ptr cinfo)
{
    // With startOfFile set, a first refill that gets nothing counts as an empty file rather than a
    // truncated one.
    reinterpret_cast<PakSource*>(cinfo->src)->startOfFile = true;
}

boolean SourceFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<PakSource*>(cinfo->src);
    // PakFRead unscrambles packed data as it copies, so libjpeg always sees plain JPEG bytes.
    std::size_t n = PakFRead(src->buffer, 1, kSourceChunk, src->file);
    // A file that never yields a byte is refused outright; one cut short after some data only
    // warns.
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // A fake end-of-image marker lets a cut file finish.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    // The new input window is either the chunk just read or the two marker bytes.
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<PakSource*>(cinfo->src);
    // libjpeg may pass a zero or negative count, which skips nothing.
    if (count <= 0)
        return;
    std::size_t left = static_cast<std::size_t>(count);
    // Whole windows are consumed by refilling. For example, skipping 10000 bytes with 4096 in the
    // window refills twice and then takes 1808 bytes from the third window. Past the end, each
    // refill gives the two-byte marker, so left shrinks by 2 per round and the loop still ends.
    while (left > src->pub.bytes_in_buffer) {
        left -= src->pub.bytes_in_buffer;
        SourceFill(cinfo);
    }
    src->pub.next_input_byte += left;
    src->pub.bytes_in_buffer -= left;
}

// Nothing to release here, because the file belongs to the job.
void SourceTerm(j_decompress_ptr)
{
}

// State that must survive a jump back out of libjpeg lives on the heap.
struct JpegReadJob {
    jpeg_decompress_struct cinfo;
    JpegError err;
    PakSource source;
    PakFilePtr file;
    std::unique_ptr<Image> image;
    // One decoded scanline, holding output_components bytes per pixel.
    std::vector<JSAMPLE> row;
    jpeg_progress_mgr progress;
    // Tells the jump handler whether jpeg_destroy_decompress has anything to free; it stays false
    // if the jump comes before jpeg_create_decompress finishes.
    bool created = false;
};

} // namespace

// Decodes a JPEG in gray, YCbCr/RGB or CMYK/YCCK into an opaque Image. It returns null on any
// libjpeg error, an empty or oversize picture, or output with other than 1, 3 or 4 components.
std::unique_ptr<Image> LoadJPEG(const std::string& path)
{
    auto job = std::make_unique<JpegReadJob>();
    job->file.reset(PakFOpen(path, "rb"));
    if (!job->file)
        return nullptr;

    jpeg_decompress_struct& cinfo = job->cinfo;
    // The error manager must be set before jpeg_create_decompress, which can already report errors
    // through it.
    cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = JpegErrorExit;
    job->err.pub.output_message = JpegOutputMessage;
    UseReaderMessages(job->err.pub);
    // Every libjpeg error below lands here, with setjmp returning 1; the job, and any image in it,
    // is freed as the function returns.
    if (setjmp(job->err.jump)) {
        if (job->created)
            jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    job->created = true;
    // Installed before the header is read, so the scan limit holds from the very first pass.
    job->progress.progress_monitor = LimitScans;
    cinfo.progress = &job->progress;

    PakSource& src = job->source;
    src.pub.init_source = SourceInit;
    src.pub.fill_input_buffer = SourceFill;
    src.pub.skip_input_data = SourceSkip;
    // libjpeg's default recovery for a damaged restart marker.
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = SourceTerm;
    // An empty window makes libjpeg call SourceFill for its first bytes.
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    src.file = job->file.get();
    cinfo.src = &src.pub;

    jpeg_read_header(&cinfo, TRUE);
    // Refused before anything of the picture's size is allocated or decoded.
    if (cinfo.image_width == 0 || cinfo.image_height == 0)
        ERREXIT(&cinfo, JERR_EMPTY_IMAGE);
    // The product is taken in 64 bits so it cannot wrap. 4096 x 4096 is the largest square
    // accepted, while 8192 x 2049 is refused although both sides are within MAX_SIDE.
    if (cinfo.image_width > static_cast<JDIMENSION>(Image::MAX_SIDE)
        || cinfo.image_height > static_cast<JDIMENSION>(Image::MAX_SIDE)
        || static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height > Image::MAX_PIXELS)
        ERREXIT2(&cinfo, kMsgTooManyPixels, static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    // Four-component pictures are printing inks: libjpeg turns YCCK into CMYK, and the
    // inks become light below.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        cinfo.out_color_space = JCS_CMYK;
    // Allocates libjpeg's buffers and, for a progressive file, may take in the whole input;
    // LimitScans can stop the decode there.
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    // Create also returns null beyond the size limits or when allocation fails. In every null case
    // the decompressor is destroyed below without a jump.
    job->image = components == 1 || components == 3 || components == 4
        ? Image::Create(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height))
        : nullptr;
    if (!job->image) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    const std::size_t width = cinfo.output_width;
    job->row.resize(width * static_cast<std::size_t>(components));
    while (cinfo.output_scanline < cinfo.output_height) {
        // output_scanline counts the rows already read, so it indexes the row about to be read.
        std::uint32_t* out = job->image->GetBits() + static_cast<std::size_t>(cinfo.output_scanline) * width;
        JSAMPROW rows[1] = {job->row.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            break;
        const JSAMPLE* in = job->row.data();
        // Multiplying the gray byte by 0x010101 copies it into red, green and blue; for example,
        // 0x80 gives 0xFF808080.
        if (components == 1) {
            for (std::size_t x = 0; x < width; ++x)
                out[x] = 0xFF000000u | static_cast<std::uint32_t>(in[x]) * 0x010101u;
        } else if (components == 4) {
            // Stored inverted, as Adobe writes them (255 is no ink): each colour is what its
            // ink and the black ink leave of the light.
            for (std::size_t x = 0; x < width; ++x, in += 4) {
                // For example, stored (255, 128, 0, 200) has k = 200; light gives 200, 100 and 0,
                // rounded by the +127, so the pixel is 0xFFC86400.
                const std::uint32_t k = in[3];
                const auto light = [k](std::uint32_t v) { return (v * k + 127) / 255; };
                out[x] = 0xFF000000u | light(in[0]) << 16 | light(in[1]) << 8 | light(in[2]);
            }
        } else {
            // Three components are RGB here, libjpeg having converted YCbCr. Every decoded pixel
            // is made fully opaque.
            for (std::size_t x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | static_cast<std::uint32_t>(in[0]) << 16 | static_cast<std::uint32_t>(in[1]) << 8 | in[2];
        }
    }
    // Finishing reads up to the end-of-image marker and can still fail through the jump.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return std::move(job->image);
}

namespace {

struct JpegWriteJob {
    jpeg_compress_struct cinfo;
    JpegError err;
    std::FILE* fp = nullptr;
    std::vector<JSAMPLE> row;
    bool created = false;
    ~JpegWriteJob()
    {
        // Closes the file on every early return and on a jump; the normal path closes the file
        // itself and clears fp first.
        if (fp)
            std::fclose(fp);
    }
};

} // namespace

// Writes the image as JPEG, dropping alpha. Returns false when the image is empty, the file cannot
// be created, libjpeg fails, or closing fails.
bool WriteJPEG(const std::string& path, const Image& image)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    if (width <= 0 || height <= 0 || !image.GetBits())
        return false;
    auto job = std::make_unique<JpegWriteJob>();
    job->fp = std::fopen(platform::native_path(path).c_str(), "wb");
    if (!job->fp)
        return false;
    // One output line of R, G, B bytes, reused for every row.
    job->row.resize(static_cast<std::size_t>(width) * 3);

    jpeg_compress_struct& cinfo = job->cinfo;
    cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = JpegErrorExit;
    job->err.pub.output_message = JpegOutputMessage;
    if (setjmp(job->err.jump)) {
        if (job->created)
            jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    job->created = true;
    // The colour fields are set before jpeg_set_defaults because it reads in_color_space.
    jpeg_stdio_dest(&cinfo, job->fp);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 80 with force_baseline TRUE keeps the quantisation tables within baseline's 8-bit
    // limit.
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint32_t* in = image.GetBits() + static_cast<std::size_t>(cinfo.next_scanline) * width;
        JSAMPLE* out = job->row.data();
        // The shifts take red, green and blue out of 0xAARRGGBB; each cast keeps the low byte, and
        // alpha is dropped.
        for (int x = 0; x < width; ++x) {
            *out++ = static_cast<JSAMPLE>(in[x] >> 16);
            *out++ = static_cast<JSAMPLE>(in[x] >> 8);
            *out++ = static_cast<JSAMPLE>(in[x]);
        }
        JSAMPROW rows[1] = {job->row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // fclose flushes buffered data, so its failure means the file may be incomplete. fp is cleared
    // so the destructor does not close it a second time.
    const bool closed = std::fclose(job->fp) == 0;
    job->fp = nullptr;
    return closed;
}

} // namespace ImageLib
} // namespace Zesty
