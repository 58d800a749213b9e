// The developer aids of the application: debug keys, the video statistics box, the
// corner overlays and the image dump.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/Tweak.h"
#include "engine/ZestyAppBase.h"
#include "engine/graphics/TextureData.h"
#include "engine/graphics/DDImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SysFont.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/Profiler.h"
#include "engine/misc/StringUtils.h"
#include "engine/resources/ImageLib.h"
#include "engine/widget/WidgetManager.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"

namespace Zesty {

namespace {

// Developer shortcuts and diagnostics of the application. HandleDebugKey reads the modifier state
// from the widget manager and sends function keys to the profiler, the FPS overlay, the video
// statistics message, the step and speed modes, screenshots and the image dump. The corner
// overlays all go through RedrawOverlay, which makes a shared small font and one image per overlay
// on first use and repaints that image whole on each redraw. The FPS and mouse overlays share one
// image. VideoStatsText and DumpImageList both walk mImageSet: the first sums texture memory by
// format, and the second measures each image with Measure and writes an HTML page with thumbnails
// and full PNGs into a fresh folder.
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kAlt = 18;
// Overlay images are this many pixels wide, and their height is the overlay font's height.
constexpr int kOverlayWidth = 50;

// Texture memory and format bit of an image's textures; none while no renderer made any.
struct TextureMemory {
    int mBytes = 0;
    int mFormat = 0;
};

// Returns the texture byte count and format from the image's texture data, or zeros when there is
// none, so callers can add the result without checking.
TextureMemory TextureMemoryOf(const MemoryImage& image)
{
    if (image.mTextureData == nullptr)
        return {};
    return {image.mTextureData->mTextureBytes, image.mTextureData->mFormat};
}

// The memory one image keeps, by kind, as the dump counts it.
struct ImageMemory {
    MemoryImage* mImage = nullptr;
    long long mBits = 0;
    long long mSurface = 0;
    long long mPalette = 0;
    long long mNativeAlpha = 0;
    long long mRLAlpha = 0;
    long long mRLAdditive = 0;
    long long mTexture = 0;
    int mTextureFormat = 0;
    long long mTotal = 0;
};

// Estimates each kind from the pixel area. Pixel and surface copies count four bytes per pixel,
// and palette indices and run tables count one. For a 100 x 50 image with pixels and a palette,
// area is 5000, mBits is 20000, mPalette is 5000 + 1024 = 6024 and, with native data, mNativeAlpha
// is 1024 rather than 20000. Texture bytes are taken as reported, not from the area.
ImageMemory Measure(MemoryImage* image)
{
    ImageMemory m;
    m.mImage = image;
    // Widened before multiplying so a large image's area does not overflow int.
    const long long area = static_cast<long long>(image->GetWidth()) * image->GetHeight();
    if (image->mPixels)
        m.mBits = area * 4;
    // Only a DDImage with a live surface counts surface memory.
    if (auto* dd = dynamic_cast<DDImage*>(image); dd && dd->mSurface)
        m.mSurface = area * 4;
    if (image->mPalettised)
        m.mPalette = area + 1024;
    if (image->mNativeData)
        m.mNativeAlpha = image->mPalettised ? 1024 : area * 4;
    if (image->mAlphaRuns)
        m.mRLAlpha = area;
    if (image->mColorRuns)
        m.mRLAdditive = area;
    if (image->mTextureData) {
        const TextureMemory texture = TextureMemoryOf(*image);
        m.mTexture = texture.mBytes;
        m.mTextureFormat = texture.mFormat;
    }
    m.mTotal = m.mBits + m.mSurface + m.mPalette + m.mNativeAlpha + m.mRLAlpha + m.mRLAdditive + m.mTexture;
    return m;
}

std::string Number(long long value)
{
    // Values past the 32-bit range are clamped, so an oversized sum prints as the largest int32
    // rather than wrapping.
    return FormatThousands(static_cast<std::int32_t>(std::min<long long>(value, 0x7FFFFFFF)));
}

std::string Cell(long long value, const char* label)
{
    // A zero amount gives an empty table cell rather than a labelled 0.
    return value != 0 ? std::string(label) + "<BR>" + Number(value) : std::string("&nbsp;");
}

std::string Flag(bool on, const char* label)
{
    return on ? std::string(label) : std::string("&nbsp;");
}

std::string AscTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Uses the reentrant local-time and asctime forms; asctime's text ends with a newline, which
    // the HTML ignores.
    localtime_r(&now, &local);
    char text[64] = {};
    asctime_r(&local, text);
    return text;
}

} // namespace

// Modifiers come from the widget manager's key-down table as it stands at the time of the key.
// Returns true for F8, F10 and F11, and false for Alt+R, F2, F3 and any unhandled key.
bool ZestyAppBase::HandleDebugKey(int key)
{
    const bool* down = mWidgetManager->mKeyDown;
    const bool shift = down[kShift];
    const bool control = down[kControl];
    const bool alt = down[kAlt];
    // Zeroes the update time accumulator and restarts the last time check from now, so the next
    // update measures from this point instead of from before the key.
    auto resetTimingBase = [this] {
        mUpdateFTimeAcc = 0.0;
        mLastTimeCheck = Now();
    };

    // Alt+R rereads the tweakable values. Key states are cleared only when that fails.
    if (key == 'R' && alt) {
        // A successful reparse plays no sound here: the confirmation sound is a file of
        // another platform.
        if (!ReparseTweakables())
            ClearKeyStates();
        return false;
    }
    switch (key) {
    // F2 toggles the profiler, and stopping it shows its results in a message.
    case platform::vk::F1 + 1: // F2
        if (Profiler::IsRunning()) {
            Profiler::Stop();
            ShowMessage(Profiler::ResultsText(), "Perf Results", 0);
        } else {
            Profiler::Start(false);
        }
        resetTimingBase();
        return false;
    case platform::vk::F1 + 2: // F3
        // Shift+F3 forces the display on and cycles mShowFPSMode 0, 1, 0. Plain F3 toggles the
        // display.
        if (shift) {
            mShowFPS = true;
            mShowFPSMode = mShowFPSMode >= 1 ? 0 : mShowFPSMode + 1;
        } else {
            mShowFPS = !mShowFPS;
        }
        // Everything is marked dirty, so the whole screen is redrawn with or without the overlay.
        mWidgetManager->MarkAllDirty();
        // Turning it on restarts the count. mFpsReset makes the next FpsOverlay call draw 0 at
        // once rather than waiting a second.
        if (mShowFPS) {
            mFpsStart = Now();
            mFpsCalls = 0;
            mFpsValue = 0;
            mFpsReset = true;
        }
        return false;
    case platform::vk::F1 + 7: // F8
        if (shift) {
            const bool on = !IsDisplay3D();
            // IsDisplay3D is read back for the message, so it reports the mode actually in force
            // even if the switch did not take.
            SetDisplay3D(on, true);
            ShowMessage(FormatString("3D-Mode: %s", IsDisplay3D() ? "ON" : "OFF"), "Mode Switch", 0);
        } else {
            ShowVideoStats();
        }
        return true;
    case platform::vk::F10:
        if (control) {
            // Control+F10 toggles between quarter and normal speed, and any other multiplier
            // becomes 0.25. Shift+F10 sets mStepMode to 0 and resets timing. Plain F10 sets it to
            // 1.
            mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            mStepMode = 0;
            resetTimingBase();
        } else {
            mStepMode = 1;
        }
        return true;
    case platform::vk::F11:
        if (shift)
            DumpImageList();
        else
            TakeScreenshot();
        return true;
    default:
        return false;
    }
}

std::string ZestyAppBase::VideoStatsText()
{
    const bool is3D = mDisplay && mDisplay->Is3D();
    const char* support = "Unsupported";
    // Support is Unsupported unless a 3D tester exists and reports no failure reason. It is then
    // Recommended without a warning and Supported with one.
    if (mDisplay && mDisplay->Has3DTester() && mDisplay->Get3DFailureReason().empty())
        support = mDisplay->Get3DWarning().empty() ? "Recommended" : "Supported";

    std::uint64_t total = 0, free = 0;
    if (mDisplay)
        mDisplay->GetVideoMemory(total, free);
    // Guards against a display reporting more free memory than total, which would wrap the
    // unsigned subtraction.
    const std::uint64_t used = total >= free ? total - free : 0;

    long long textureBytes = 0;
    int formatCount[4] = {};
    long long formatBytes[4] = {};
    for (MemoryImage* image : mImageSet) {
        if (!image->mTextureData)
            continue;
        const TextureMemory texture = TextureMemoryOf(*image);
        textureBytes += texture.mBytes;
        // Only formats equal to one of the single bits 1, 2, 4 or 8 get a line. Other formats
        // still count in textureBytes, so the per-format lines can sum to less than the total.
        for (int i = 0; i < 4; ++i) {
            if (texture.mFormat == (1 << i)) {
                ++formatCount[i];
                formatBytes[i] += texture.mBytes;
            }
        }
    }

    // Integer division truncates, so 1535 bytes show as 1 KB.
    auto kb = [](long long bytes) { return Number(bytes / 1024); };
    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n", is3D ? "On" : "Off", support);
    text += FormatString("Num Images: %d\r\n", static_cast<int>(mImageSet.size()));
    text += FormatString("Num Sounds: %d\r\n", mSoundManager ? mSoundManager->GetNumSounds() : 0);
    text += FormatString("Video Memory: %s/%s KB\r\n", kb(static_cast<long long>(used)).c_str(),
                         kb(static_cast<long long>(total)).c_str());
    text += FormatString("Texture Memory: %s KB\r\n", kb(textureBytes).c_str());
    for (int i = 0; i < 4; ++i)
        text += FormatString("%s: %d - %s KB\r\n", TextureFormatName(1 << i), formatCount[i], kb(formatBytes[i]).c_str());
    return text;
}

void ZestyAppBase::ShowVideoStats()
{
    ShowMessage(VideoStatsText(), "Video Stats", 0);
}

namespace {

// Makes the overlay font on first use and the image on first draw, sized kOverlayWidth by the font
// height. With no display, or if it cannot make an image, it returns without drawing and tries
// again on the next call. Each redraw fills the whole image black before drawing white text at x 2
// on the ascent baseline, so shorter text leaves no trace of longer text.
void RedrawOverlay(ZestyAppBase& app, std::unique_ptr<AppImage>& image, const std::string& text)
{
    if (!app.mOverlayFont)
        app.mOverlayFont = std::make_unique<SysFont>(&app, "Tahoma", 8, 0, false, false, false);
    Font* font = app.mOverlayFont.get();
    if (!image) {
        if (!app.mDisplay)
            return;
        image.reset(app.mDisplay->MakeImage());
        if (!image)
            return;
        image->Create(kOverlayWidth, font->GetHeight());
        image->ForceAlphaFlags(false, false);
    }
    Graphics g(image.get());
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, image->GetWidth(), image->GetHeight());
    g.SetColor(Color(255, 255, 255));
    g.SetFont(font);
    g.DrawString(text, 2, font->GetAscent());
}

} // namespace

// Counts every call. Once a second has passed or a reset is pending, it turns the count into a
// rate and repaints. For 45 calls over 1500 ms it shows floor(45 * 1000 / 1500 + 0.5) = 30.
// Between repaints the image keeps its last text.
void ZestyAppBase::FpsOverlay()
{
    ++mFpsCalls;
    const std::uint32_t now = Now();
    // Unsigned subtraction keeps elapsed right across a wrap of the millisecond clock.
    const std::uint32_t elapsed = now - mFpsStart;
    if (elapsed < 1000 && !mFpsReset)
        return;
    if (mFpsReset)
        mFpsValue = 0;
    else
        mFpsValue = static_cast<int>(std::floor(mFpsCalls * 1000.0 / elapsed + 0.5));
    mFpsReset = false;
    mFpsStart = now;
    mFpsCalls = 0;
    RedrawOverlay(*this, mOverlayImage, FormatString("FPS: %d", mFpsValue));
}

// Draws into the same image as FpsOverlay, so the image holds whichever of the two ran last.
void ZestyAppBase::MouseOverlay(int x, int y)
{
    RedrawOverlay(*this, mOverlayImage, FormatString("%d,%d", x, y));
}

void ZestyAppBase::DemoTimeOverlay()
{
    const std::uint32_t now = Now();
    // Repaints once per second of game time: at multiplier 0.25 the interval is 4000 ms, and at
    // 1.0 it is 1000 ms. A zero or negative multiplier falls back to 1000.
    const double interval = mUpdateMultiplier > 0.0 ? 1000.0 / mUpdateMultiplier : 1000.0;
    if (mDemoTimeDrawn && static_cast<double>(now - mLastDemoTimeDraw) < interval)
        return;
    mDemoTimeDrawn = true;
    mLastDemoTimeDraw = now;
    // Remaining updates never go below zero. With 400000 left at mFrameTime 10, seconds is 4000,
    // shown as 01:06:40.
    const long long left = std::max<long long>(0, static_cast<long long>(mDemoLength) - mUpdateCount);
    const long long seconds = left * mFrameTime / 1000;
    RedrawOverlay(*this, mDemoTimeImage,
                  FormatString("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                               static_cast<int>(seconds % 60)));
}

void ZestyAppBase::DumpImageList()
{
    // 1. A fresh folder; its removal may still be finishing, so creating it is retried.
    const std::string folder = GetDataFolder() + "_dump";
    DeleteFolderTree(folder);
    // Up to 50 tries 100 ms apart, about five seconds in all. If the folder never appears the dump
    // goes on, and if the page then fails to open, write does nothing.
    for (int attempt = 0; attempt < 50; ++attempt) {
        MakeDirectories(folder);
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            break;
        platform::sleep_ms(100);
    }

    // 2. and 3.
    std::FILE* page = std::fopen((folder + "/imagelist.html").c_str(), "w");
    auto write = [page](const std::string& text) {
        if (page)
            std::fputs(text.c_str(), page);
    };
    write("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + AscTime() + "</B></FONT><BR>\n");

    // 4. and 5.
    std::vector<ImageMemory> images;
    for (MemoryImage* image : mImageSet)
        images.push_back(Measure(image));
    // Largest total comes first, and the stable sort keeps equal images in set order. The index
    // after sorting names each image's picture and thumbnail files.
    std::stable_sort(images.begin(), images.end(),
                     [](const ImageMemory& a, const ImageMemory& b) { return a.mTotal > b.mTotal; });
    // A fresh ImageMemory holds the column sums, and its mImage stays null.
    ImageMemory sum;
    for (const ImageMemory& m : images) {
        sum.mTotal += m.mTotal;
        sum.mBits += m.mBits;
        sum.mPalette += m.mPalette;
        sum.mSurface += m.mSurface;
        sum.mTexture += m.mTexture;
        sum.mNativeAlpha += m.mNativeAlpha;
        sum.mRLAlpha += m.mRLAlpha;
        sum.mRLAdditive += m.mRLAdditive;
    }
    write("Total Image Allocation: " + Number(sum.mTotal) + " bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>");

    // 6.
    for (std::size_t n = 0; n < images.size(); ++n) {
        const ImageMemory& m = images[n];
        MemoryImage* image = m.mImage;
        const std::string img = FormatString("img%04d.png", static_cast<int>(n));
        const std::string thumb = FormatString("thumb%04d.jpg", static_cast<int>(n));
        const int w = image->GetWidth();
        const int h = image->GetHeight();
        write("<TR>\n");
        write("<TD><A HREF=" + img + "><IMG SRC=" + thumb + " WIDTH=64 HEIGHT=64></A></TD>\n");
        write("<TD ALIGN=RIGHT>" + FormatString("%d x %d<BR>%s bytes", w, h, Number(m.mTotal).c_str()) + "</TD>\n");
        const std::string texture = m.mTexture != 0 ? std::string("Texture<BR>") + TextureFormatName(m.mTextureFormat) +
                                                          "<BR>" + Number(m.mTexture)
                                                    : std::string("&nbsp;");
        const std::string cells[] = {
            Cell(m.mBits, "mBits"),
            Cell(m.mPalette, "Palletized"),
            Cell(m.mSurface, "DDSurface"),
            texture,
            Flag(image->mUncached, "Volatile"),
            Flag(image->mForcedAlphaFlags, "Forced"),
            Flag(image->mHasTranslucent, "HasAlpha"),
            Flag(image->mHasTransparent, "HasTrans"),
            Cell(m.mNativeAlpha, "NativeAlpha"),
            Cell(m.mRLAlpha, "RLAlpha"),
            Cell(m.mRLAdditive, "RLAdditive"),
        };
        for (const std::string& cell : cells)
            write("<TD>" + cell + "</TD>\n");
        write("<TD>" + (image->mFilePath.empty() ? std::string("&nbsp;") : image->mFilePath) + "</TD>\n");
        write("</TR>\n");

        // An empty image has no picture to write.
        if (w <= 0 || h <= 0)
            continue;
        MemoryImage copy(*image);
        const std::uint32_t* pixels = copy.GetPixels();
        if (!pixels)
            continue;
        std::vector<std::uint32_t> small(64 * 64);
        for (int y = 0; y < 64; ++y) {
            // Nearest-neighbour sampling from pixel centres. For w 200, x 0 reads column 100 / 64
            // = 1 and x 63 reads 12700 / 64 = 198. Since (63.5 * size) / 64 is always below size,
            // rows and columns stay in range.
            const int row = static_cast<int>((y + 0.5) * h) / 64;
            for (int x = 0; x < 64; ++x) {
                const int column = static_cast<int>((x + 0.5) * w) / 64;
                small[static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)] =
                    pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column)];
            }
        }
        // The thumbnail is written as JPEG and the full image as PNG, under the names the table
        // row links.
        ImageLib::Image thumbnail(64, 64, small.data());
        ImageLib::WriteJPEG(folder + "/" + thumb, thumbnail);
        ImageLib::Image whole(w, h, const_cast<std::uint32_t*>(pixels));
        ImageLib::WritePNG(folder + "/" + img, whole);
    }

    // 7. and 8.
    write("<TD>Totals</TD>\n");
    for (long long value : {sum.mTotal, sum.mBits, sum.mPalette, sum.mSurface, sum.mTexture})
        write("<TD>" + Number(value) + "</TD>\n");
    for (int i = 0; i < 4; ++i)
        write("<TD>&nbsp;</TD>\n");
    for (long long value : {sum.mNativeAlpha, sum.mRLAlpha, sum.mRLAdditive})
        write("<TD>" + Number(value) + "</TD>\n");
    write("<TD>&nbsp;</TD>\n");
    write("</TABLE></CENTER></BODY></HTML>\n");
    if (page)
        std::fclose(page);
}

} // namespace Zesty
