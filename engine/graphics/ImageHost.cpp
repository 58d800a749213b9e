/*
 * Keeps one process-wide host pointer in an atomic and falls back to a built-in software host when
 * none is installed. It also keeps the set of live images under the display lock. The base texture
 * hooks do nothing, so a plain host reports no texture copies.
 */
#include "engine/graphics/ImageHost.h"

#include <atomic>

#include "engine/graphics/DDImage.h"

namespace Zesty {

namespace {

std::atomic<ImageHost*> gInstalledHost{nullptr};

} // namespace

ImageHost::ImageHost() {
    mSoftwareDisplay.SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
}

ImageHost::~ImageHost() {
    ImageHost* self = this;
    // Clears the installed slot only if it still points at this host, so destroying a host that
    // was already replaced leaves the newer one installed.
    gInstalledHost.compare_exchange_strong(self, nullptr);
}

ImageHost* ImageHost::GetGlobal() {
    if (ImageHost* host = gInstalledHost.load())
        return host;
    // Never destroyed: images in static storage may unregister after main returns.
    static ImageHost* builtIn = new ImageHost();
    return builtIn;
}

void ImageHost::SetGlobal(ImageHost* host) { gInstalledHost.store(host); }

void ImageHost::RegisterImage(MemoryImage* image) {
    platform::LockGuard guard(mDisplayLock);
    mImages.insert(image);
}

void ImageHost::UnregisterImage(MemoryImage* image) {
    platform::LockGuard guard(mDisplayLock);
    // Texture data is dropped while the image is still in the set and the lock is held.
    DropTextureData(image);
    mImages.erase(image);
}

bool ImageHost::IsImageRegistered(const MemoryImage* image) {
    platform::LockGuard guard(mDisplayLock);
    return mImages.count(image) != 0;
}

std::size_t ImageHost::GetImageCount() {
    platform::LockGuard guard(mDisplayLock);
    return mImages.size();
}

NativeDisplay* ImageHost::GetNativeDisplay() { return &mSoftwareDisplay; }

bool ImageHost::IsDisplay3D() const { return false; }

bool ImageHost::IsScreen3D(const Image* image) const {
    const auto* surfaceImage = dynamic_cast<const DDImage*>(image);
    return surfaceImage != nullptr && surfaceImage->IsScreen3D();
}

void ImageHost::DropTextureData(MemoryImage*) {}

// Returning false here makes MemoryImage::GetPixels fill the read-back pixels with zeros.
bool ImageHost::ReadTextureData(MemoryImage*, uint32_t*) { return false; }

} // namespace Zesty
