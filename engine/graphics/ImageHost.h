#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "engine/graphics/NativeDisplay.h"
#include "engine/graphics/PixelArithmetic.h"
#include "platform/system/lock.h"

namespace Zesty {

class Image;
class MemoryImage;

// What images need of the application and its display: the registry of live images,
// the display's pixel format and lock, the additive saturation table and the texture
// hooks. The application object derives from it and overrides the display parts; on its
// own it is a software-only host with a 32-bit display (red 0xFF0000, green 0xFF00,
// blue 0xFF), which is what runs before a display exists and in tests.
class ImageHost {
public:
    ImageHost();
    ImageHost(const ImageHost&) = delete;
    ImageHost& operator=(const ImageHost&) = delete;
    virtual ~ImageHost();

    // The process-wide host: the one installed by SetGlobal, else a built-in software host.
    static ImageHost* GetGlobal();
    // Installs a host (null goes back to the built-in one). The caller keeps ownership.
    static void SetGlobal(ImageHost* host);

    // Every MemoryImage registers at construction and unregisters at destruction; both
    // take the display's lock. Unregistering also drops the image's texture data.
    virtual void RegisterImage(MemoryImage* image);
    virtual void UnregisterImage(MemoryImage* image);
    bool IsImageRegistered(const MemoryImage* image);
    std::size_t GetImageCount();

    virtual NativeDisplay* GetNativeDisplay();
    // Whether drawing goes through Direct3D.
    virtual bool IsDisplay3D() const;
    // Whether the image is the screen surface of a display that draws through Direct3D.
    virtual bool IsScreen3D(const Image* image) const;
    // Drops the Direct3D copy of the image, if any.
    virtual void DropTextureData(MemoryImage* image);
    // Reads the image's Direct3D copy back into width x height ARGB pixels; false when
    // there is none or the read fails.
    virtual bool ReadTextureData(MemoryImage* image, uint32_t* pixels);

    // 512 entries: entry i is min(i, 255), so an added channel pair saturates at 255.
    // The process-wide table of the pixel arithmetic.
    const uint8_t* GetSaturationTable() const { return Pixel::SaturationTable(); }

    // The display's lock: guards the set of live images, shared images and presentation.
    platform::RecursiveLock& GetDisplayLock() { return mDisplayLock; }

protected:
    platform::RecursiveLock mDisplayLock;

private:
    NativeDisplay mSoftwareDisplay;
    std::unordered_set<const MemoryImage*> mImages;
};

} // namespace Zesty
