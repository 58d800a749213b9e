/*
 * Opens installed fonts through fontconfig and FreeType, then measures and draws 8-bit code-page
 * text into 32-bit pixels. create asks fontconfig for a face, opens it at the pixel size, chooses
 * synthetic bold or oblique when the matched face lacks the style, and derives the cell and
 * underline metrics in pixels. Glyphs are made lazily per byte by Impl::glyph, which converts the
 * byte with to_unicode, renders it and publishes it through an atomic slot; text_width and
 * draw_text only read them. Every FreeType and fontconfig call, face destruction included, holds
 * the one process-wide font mutex.
 */
#include "platform/fonts/system_font.h"

#include "platform/system/codepage.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// FreeType's library object and fontconfig are shared; every call into them holds this.
std::mutex& font_mutex()
{
    // A function-local static, so it exists on first use whatever the order of static
    // initialisation.
    static std::mutex m;
    return m;
}

FT_Library library()
{
    // Initialised once; stays null when FreeType fails to start, which create checks before
    // matching anything.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return lib;
}

// What fontconfig chose: the file, the face index inside it, and whether that face is already bold
// or italic, which create uses to decide what to synthesise.
struct Match {
    std::string file;
    int index = 0;
    std::string family;
    bool bold = false;
    bool italic = false;
};

// Asks fontconfig for the installed face closest to the request, with sans-serif as the
// family to fall back on.
bool init_fontconfig()
{
    // Runs FcInit once; when it fails every match_face call fails and create returns null.
    static const bool ready = [] {
        if (!FcInit())
            return false;
        // Releases fontconfig's caches at exit; no fontconfig object outlives a call here.
        std::atexit([] { FcFini(); });
        return true;
    }();
    return ready;
}

// Builds a pattern of the requested family, then sans-serif, weight, slant, pixel size and
// scalable, and takes fontconfig's best match; false when no pattern can be made or the match
// names no file.
bool match_face(const std::string& face, int pixel_height, bool bold, bool italic, Match& out)
{
    if (!init_fontconfig())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    // An empty face name leaves sans-serif as the only family asked for.
    if (!face.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_height);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration and default substitution must fill the pattern before FcFontMatch, or the
    // user's aliases and defaults would be ignored.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    // The strings fontconfig returns point into found, so they are copied into out before found is
    // destroyed.
    const bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        out.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
            out.index = index;
        if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch && family)
            out.family = reinterpret_cast<const char*>(family);
        if (FcPatternGetInteger(found, FC_WEIGHT, 0, &weight) == FcResultMatch)
            out.bold = weight >= FC_WEIGHT_DEMIBOLD;
        if (FcPatternGetInteger(found, FC_SLANT, 0, &slant) == FcResultMatch)
            out.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(found);
    return ok;
}

// units * pixels / units_per_em rounded half away from zero, in 64 bits: 1854 units at 16 px and
// 2048 per em gives (29664 + 1024) / 2048 = 14; -217 gives -2. A zero em size gives 0.
int scale_round(long units, int pixels, int units_per_em)
{
    if (units_per_em <= 0)
        return 0;
    const long long v = static_cast<long long>(units) * pixels;
    return static_cast<int>(v >= 0 ? (v + units_per_em / 2) / units_per_em : -((-v + units_per_em / 2) / units_per_em));
}

// Moves each of the low three bytes of dst toward rgb by coverage / 255, rounded, keeping dst's
// top byte: black toward white at coverage 128 gives (32640 + 127) / 255 = 128, and coverage 255
// gives rgb exactly.
std::uint32_t blend(std::uint32_t dst, std::uint32_t rgb, unsigned coverage)
{
    if (coverage == 0)
        return dst;
    std::uint32_t out = dst & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned d = (dst >> shift) & 0xFF, s = (rgb >> shift) & 0xFF;
        const unsigned v = (s * coverage + d * (255 - coverage) + 127) / 255;
        out |= static_cast<std::uint32_t>(v) << shift;
    }
    return out;
}

} // namespace

int screen_pixels_per_inch()
{
    // A fixed value; nothing is queried from the screen.
    return 96;
}

// One character of a font: its advance and its coverage bitmap (0 to 255 per pixel).
struct Glyph {
    bool loaded = false;   // the advance is known; width counts it
    bool rendered = false; // the bitmap is known; drawing places it and moves on
    bool kept = false;     // the coverage is stored here (false when over the cache's budget)
    int advance = 0;
    int left = 0;          // of the bitmap, from the pen
    int top = 0;           // of the bitmap, above the baseline
    int width = 0;
    int rows = 0;
    // width * rows bytes, row after row with no padding.
    std::vector<std::uint8_t> coverage;
};

// The state of one font: the FreeType face it owns, the request it was made from (for clone), the
// style flags, and the underline in pixels.
struct SystemFont::Impl {
    FT_Face face = nullptr;
    std::string request_face;
    int pixel_height = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool embolden = false; // the face has no bold of its own
    bool slant = false;    // the face has no italic of its own
    // Pixels from the baseline down to the first underline row.
    int underline_position = 0;
    int underline_thickness = 1;

    // FT_Done_Face works on the shared library, so it takes the font mutex too.
    ~Impl()
    {
        if (face) {
            std::lock_guard<std::mutex> lock(font_mutex());
            FT_Done_Face(face);
        }
    }

    // Glyphs by byte of the code page. An entry is written once, under the font mutex,
    // and published through its slot; readers that find it published need no lock.
    std::array<std::unique_ptr<Glyph>, 256> glyphs;
    std::array<std::atomic<const Glyph*>, 256> published{};
    std::size_t kept_bytes = 0; // guarded by the font mutex

    // The glyph of a byte, made on first use. Holds the font mutex only to make it.
    const Glyph& glyph(unsigned char byte)
    {
        // This acquire pairs with the release store below, so a glyph found here is seen fully
        // written.
        if (const Glyph* g = published[byte].load(std::memory_order_acquire))
            return *g;
        std::lock_guard<std::mutex> lock(font_mutex());
        // Another thread may have made the glyph between the first load and taking the lock; under
        // the mutex a relaxed load is enough.
        if (const Glyph* g = published[byte].load(std::memory_order_relaxed))
            return *g;
        auto g = std::make_unique<Glyph>();
        render_into(to_unicode(static_cast<char>(byte)), *g, true);
        // A slot is filled only while it is unpublished, so the returned reference stays valid for
        // the font's life.
        glyphs[byte] = std::move(g);
        published[byte].store(glyphs[byte].get(), std::memory_order_release);
        return *glyphs[byte];
    }

    // Loads and renders a character into g; with may_keep, its coverage stays when the
    // budget allows. The font mutex is held.
    void render_into(char32_t c, Glyph& g, bool may_keep)
    {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        // A failed load leaves g with nothing set: widths skip it and drawing skips it.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0)
            return;
        FT_GlyphSlot slot = face->glyph;
        if (embolden)
            FT_GlyphSlot_Embolden(slot);
        g.loaded = true;
        // The advance is 26.6 fixed point; adding 32 rounds to the nearest pixel: 563 (8.8 px)
        // gives 9.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // A face's embedded bitmaps come back already rendered and need no render call.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        g.rendered = true;
        const FT_Bitmap& bm = slot->bitmap;
        // Only grey and one-bit bitmaps give coverage; any other kind leaves no ink.
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) {
            // Marked kept with no coverage, so drawing finds nothing to place and does not render
            // it again.
            g.kept = true;
            return;
        }
        const std::size_t bytes = static_cast<std::size_t>(bm.width) * bm.rows;
        // A render into scratch for one use passes false and is not counted.
        if (may_keep) {
            // Every character of the code page fits at the usual sizes; past the budget a
            // glyph keeps its metrics and renders its bitmap on each use.
            if (kept_bytes + bytes > glyph_cache_budget)
                return;
            kept_bytes += bytes;
        }
        g.kept = true;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        g.coverage.resize(bytes);
        for (unsigned r = 0; r < bm.rows; ++r) {
            // The row pitch may be negative (a bitmap flowing upward); the signed offset handles
            // both directions.
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
            std::uint8_t* dst = g.coverage.data() + static_cast<std::size_t>(r) * bm.width;
            for (unsigned c = 0; c < bm.width; ++c) {
                unsigned coverage;
                if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    coverage = bm.num_grays > 1 ? src[c] * 255u / (bm.num_grays - 1u) : src[c];
                else
                    coverage = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                dst[c] = static_cast<std::uint8_t>(std::min(coverage, 255u));
            }
        }
    }
};

SystemFont::SystemFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl))
{
}

SystemFont::~SystemFont() = default;

std::unique_ptr<SystemFont> SystemFont::create(const std::string& face, int pixel_height, bool bold, bool italic,
    bool underline)
{
    // Sizes outside 1..4096 are refused before anything is opened.
    if (pixel_height <= 0 || pixel_height > 4096)
        return nullptr;
    // Held for the whole creation, since library, matching and FT_New_Face all use the shared
    // objects.
    std::lock_guard<std::mutex> lock(font_mutex());
    if (!library())
        return nullptr;
    Match match;
    if (!match_face(face, pixel_height, bold, italic, match))
        return nullptr;

    auto impl = std::make_unique<Impl>();
    if (FT_New_Face(library(), match.file.c_str(), match.index, &impl->face) != 0) {
        // face is cleared so that Impl's destructor, which runs while this thread still holds the
        // non-recursive mutex, does not lock it again.
        impl->face = nullptr;
        return nullptr;
    }
    FT_Face f = impl->face;
    if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixel_height)) != 0) {
        FT_Done_Face(f);
        impl->face = nullptr;
        return nullptr;
    }
    impl->request_face = face;
    impl->pixel_height = pixel_height;
    impl->bold = bold;
    impl->italic = italic;
    impl->underline = underline;
    // Emboldening needs an outline face; the oblique below works on outlines and embedded bitmaps
    // alike.
    impl->embolden = bold && !match.bold && FT_IS_SCALABLE(f);
    impl->slant = italic && !match.italic;
    if (impl->slant) {
        // The usual synthetic oblique: x += y * 0.2.
        FT_Matrix shear = {0x10000, 0x3333, 0, 0x10000};
        FT_Set_Transform(f, &shear, nullptr);
    }

    int ascent, descent;
    const int units = f->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // The OS/2 Windows metrics are used when the table exists, its sum is positive and the em size
    // is known: 1854 and 434 units at 16 px and 2048 per em give ascent 14 and descent 3.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0 && units > 0) {
        ascent = scale_round(os2->usWinAscent, pixel_height, units);
        descent = scale_round(os2->usWinDescent, pixel_height, units);
    } else {
        // Size metrics are 26.6 and rounded up; the descender is negative and is negated.
        ascent = static_cast<int>((f->size->metrics.ascender + 63) >> 6);
        descent = static_cast<int>((-f->size->metrics.descender + 63) >> 6);
    }
    if (units > 0) {
        // The font's underline position is negative below the baseline; negated and at least 1,
        // -217 units at 16 px gives 2.
        impl->underline_position = std::max(1, -scale_round(f->underline_position, pixel_height, units));
        impl->underline_thickness = std::max(1, scale_round(f->underline_thickness, pixel_height, units));
    } else {
        // Without an em size the underline sits half the descent down, one row thick.
        impl->underline_position = std::max(1, descent / 2);
    }

    std::unique_ptr<SystemFont> font(new SystemFont(std::move(impl)));
    font->family_ = match.family;
    font->file_ = match.file;
    font->ascent_ = std::max(ascent, 1);
    font->descent_ = std::max(descent, 0);
    return font;
}

std::unique_ptr<SystemFont> SystemFont::clone() const
{
    // Matches again, so a changed font configuration may give a different face.
    return create(impl_->request_face, impl_->pixel_height, impl_->bold, impl_->italic, impl_->underline);
}

std::size_t SystemFont::glyph_cache_bytes() const
{
    // kept_bytes is written under this mutex in render_into.
    std::lock_guard<std::mutex> lock(font_mutex());
    return impl_->kept_bytes;
}

int SystemFont::line_width(std::string_view line) const
{
    int width = 0;
    for (char ch : line) {
        // Control bytes below 0x20 add no width; glyphs that failed to load add none either.
        if (static_cast<unsigned char>(ch) < 0x20)
            continue;
        const Glyph& g = impl_->glyph(static_cast<unsigned char>(ch));
        if (g.loaded)
            width += g.advance;
    }
    return width;
}

int SystemFont::text_width(std::string_view text) const
{
    int widest = 0;
    std::size_t start = 0;
    // Splits at each CR or LF, treating CR LF as one break: "a\r\nb" measures "a" then "b". Empty
    // text measures one empty line and gives 0.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        widest = std::max(widest, line_width(text.substr(start, end - start)));
        if (end >= text.size())
            break;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return widest;
}

void SystemFont::draw_text(std::uint32_t* pixels, int width, int height, int pitch_bytes, int x, int y,
    std::string_view text, std::uint32_t rgb, const FontRect& clip) const
{
    if (!pixels || width <= 0 || height <= 0 || pitch_bytes < width * 4)
        return;
    // The clip is cut to the buffer; an empty result draws nothing.
    const int left = std::max(clip.left, 0), top = std::max(clip.top, 0);
    const int right = std::min(clip.right, width), bottom = std::min(clip.bottom, height);
    if (left >= right || top >= bottom)
        return;
    // Used only for the underline; drops any pixel outside the clip.
    auto put = [&](int px, int py, unsigned coverage) {
        if (px < left || px >= right || py < top || py >= bottom)
            return;
        auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(py) * pitch_bytes);
        row[px] = blend(row[px], rgb & 0xFFFFFF, coverage);
    };

    // 64-bit so that the pen plus many advances cannot overflow.
    const long long baseline = static_cast<long long>(y) + ascent_;
    long long pen = x;
    Glyph scratch;
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) < 0x20)
            continue;
        const Glyph* g = &impl_->glyph(static_cast<unsigned char>(ch));
        // Glyphs that never rendered are skipped without moving the pen.
        if (!g->rendered)
            continue;
        if (!g->kept) {
            // Over the cache's budget: rendered for this use only.
            scratch = Glyph{};
            std::lock_guard<std::mutex> lock(font_mutex());
            impl_->render_into(to_unicode(ch), scratch, false);
            g = &scratch;
        }
        const long long gx = pen + g->left;
        const long long gy = baseline - g->top;
        // The glyph's rows and columns that land inside the clip.
        const long long r0 = std::max(0LL, top - gy), r1 = std::min<long long>(g->rows, bottom - gy);
        const long long c0 = std::max(0LL, left - gx), c1 = std::min<long long>(g->width, right - gx);
        for (long long r = r0; r < r1; ++r) {
            const std::uint8_t* src = g->coverage.data() + r * g->width;
            auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                         static_cast<std::ptrdiff_t>(gy + r) * pitch_bytes);
            for (long long c = c0; c < c1; ++c)
                row[gx + c] = blend(row[gx + c], rgb & 0xFFFFFF, src[c]);
        }
        pen += g->advance;
    }
    if (impl_->underline) {
        for (int t = 0; t < impl_->underline_thickness; ++t) {
            const long long py = baseline + impl_->underline_position + t;
            // The underline runs from x to the final pen position, cut to the clip.
            for (long long px = std::max<long long>(x, left); px < std::min<long long>(pen, right); ++px)
                put(static_cast<int>(px), static_cast<int>(std::clamp<long long>(py, -1, height)), 255);
        }
    }
}

} // namespace platform
