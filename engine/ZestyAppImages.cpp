// Shared images, the image set and loading pictures into images.
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/misc/StringUtils.h"
#include "engine/resources/ImageLib.h"

namespace Zesty {

namespace {

// Counts change under the display's lock: the loading thread takes and drops handles
// while the main thread cleans the table.
void AddReference(SharedImageEntry* entry)
{
    // Null entries are ignored. Without a gZestyApp there is no lock to take, and the count
    // changes directly.
    if (!entry)
        return;
    if (gZestyApp) {
        platform::LockGuard guard(gZestyApp->GetDisplayLock());
        ++entry->mRefCount;
    } else {
        ++entry->mRefCount;
    }
}

void DropReference(SharedImageEntry* entry)
{
    if (!entry)
        return;
    if (gZestyApp) {
        platform::LockGuard guard(gZestyApp->GetDisplayLock());
        // Reaching zero frees nothing: it only flags CleanSharedImages to sweep. Without gZestyApp
        // nothing is flagged.
        if (--entry->mRefCount == 0)
            gZestyApp->mCleanupSharedImages = true;
    } else {
        --entry->mRefCount;
    }
}

} // namespace

// SharedImageHandle

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other) : mSharedImage(other.mSharedImage),
                                                                       mUnsharedImage(other.mUnsharedImage)
{
    // The copy shares the entry and the unshared image pointer, and adds one reference to the
    // entry.
    AddReference(mSharedImage);
}

SharedImageHandle::SharedImageHandle(SharedImageEntry* entry) : mSharedImage(entry) { AddReference(mSharedImage); }

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other)
{
    if (this != &other) {
        SharedImageEntry* entry = other.mSharedImage;
        MemoryImage* unshared = other.mUnsharedImage;
        // Release drops this handle's old reference, and any owned unshared image, before the new
        // reference is taken.
        Release();
        mSharedImage = entry;
        AddReference(mSharedImage);
        mUnsharedImage = unshared;
    }
    return *this;
}

SharedImageHandle::~SharedImageHandle() { Release(); }

void SharedImageHandle::Release()
{
    // The unshared image is deleted only when the handle owns it. AssignUnshared leaves ownership
    // false, so such images stay with the caller.
    if (mOwnsUnshared && mUnsharedImage)
        delete mUnsharedImage;
    mUnsharedImage = nullptr;
    mOwnsUnshared = false;
    DropReference(mSharedImage);
    mSharedImage = nullptr;
}

void SharedImageHandle::Assign(const SharedImageHandle& other) { Assign(other.mSharedImage); }

void SharedImageHandle::Assign(SharedImageEntry* entry)
{
    AddReference(entry); // before Release, so assigning a handle its own entry keeps it
    Release();
    mSharedImage = entry;
}

void SharedImageHandle::AssignUnshared(MemoryImage* image)
{
    // Release also clears mOwnsUnshared, so the handle only borrows this image.
    Release();
    mUnsharedImage = image;
}

MemoryImage* SharedImageHandle::GetImage() const
{
    // An unshared image takes precedence over the shared one.
    if (mUnsharedImage)
        return mUnsharedImage;
    return mSharedImage ? mSharedImage->mImage : nullptr;
}

AppImage* SharedImageHandle::GetSharedDDImage() const { return mSharedImage ? mSharedImage->mImage : nullptr; }

// ZestyAppBase

SharedImageHandle ZestyAppBase::AcquireSharedImage(const std::string& path, const std::string& variant, bool* isNew)
{
    // Both parts are upper-cased, so "a.png" and "A.PNG" with the same variant share one entry.
    const std::pair<std::string, std::string> key(ToUpper(path), ToUpper(variant));
    SharedImageHandle handle;
    SharedImageEntry* entry = nullptr;
    bool inserted = false;
    {
        platform::LockGuard guard(GetDisplayLock());
        // try_emplace returns an existing entry untouched, so only the first caller loads. The
        // reference is taken before the lock drops, so a sweep cannot remove the entry before it
        // is returned.
        auto result = mSharedImageMap.try_emplace(key);
        entry = &result.first->second;
        inserted = result.second;
        handle.Assign(entry);
        // The picture is loaded under the lock too, so that a second thread asking for
        // the same path waits for it rather than see an entry without its image.
        if (inserted) {
            // A path starting with '!' gets a new blank image instead of a load. A failed load
            // leaves the entry with a null image.
            if (!path.empty() && path[0] == '!')
                entry->mImage = mDisplay ? mDisplay->MakeImage() : new MemoryImage(this);
            else
                entry->mImage = GetImage(path, false);
        }
    }
    // isNew tells the caller whether this call created the entry.
    if (isNew)
        *isNew = inserted;
    return handle;
}

void ZestyAppBase::CleanSharedImages()
{
    platform::LockGuard guard(GetDisplayLock());
    // Runs only after some count reached zero. Entries with no references lose their image and are
    // erased, and the flag is then cleared.
    if (!mCleanupSharedImages)
        return;
    for (auto it = mSharedImageMap.begin(); it != mSharedImageMap.end();) {
        if (it->second.mRefCount == 0) {
            delete it->second.mImage;
            it = mSharedImageMap.erase(it);
        } else {
            ++it;
        }
    }
    mCleanupSharedImages = false;
}

AppImage* ZestyAppBase::GetImage(const std::string& path, bool commitPixels)
{
    std::unique_ptr<ImageLib::Image> picture = ImageLib::LoadImage(path, true);
    // A file that cannot be read, or has no pixel data, yields nullptr. Otherwise the image is of
    // the display's kind when there is a display and a plain MemoryImage when not; the caller
    // receives it.
    if (!picture || !picture->GetBits())
        return nullptr;
    AppImage* image = mDisplay ? mDisplay->MakeImage() : new MemoryImage(this);
    image->mFilePath = path;
    image->SetPixels(picture->GetBits(), picture->GetWidth(), picture->GetHeight(), commitPixels);
    return image;
}

AppImage* ZestyAppBase::CopyRectToNewImage(Image* source, const Rect& rect)
{
    AppImage* image = mDisplay ? mDisplay->MakeImage() : new MemoryImage(this);
    image->Create(rect.mWidth, rect.mHeight);
    // The source is drawn at minus the rect's origin, so the rect's corner lands at 0,0: rect
    // 10,20,30,40 draws at -10,-20 into a 30 × 40 image. A null source leaves a blank image of
    // that size.
    if (source) {
        Graphics g(image);
        g.DrawImage(source, -rect.mX, -rect.mY);
        image->CopyCelsAndAnimation(*source);
    }
    return image;
}

AppImage* ZestyAppBase::CopyToNewImage(Image* source)
{
    // A null source gives a 0 × 0 image.
    return CopyRectToNewImage(source, Rect(0, 0, source ? source->GetWidth() : 0, source ? source->GetHeight() : 0));
}

void ZestyAppBase::RegisterImage(MemoryImage* image)
{
    platform::LockGuard guard(GetDisplayLock());
    // mImageSet holds every registered image, so display changes reach each one through the loops
    // below.
    mImageSet.insert(image);
    ImageHost::RegisterImage(image);
}

void ZestyAppBase::UnregisterImage(MemoryImage* image)
{
    platform::LockGuard guard(GetDisplayLock());
    mImageSet.erase(image);
    ImageHost::UnregisterImage(image);
}

void ZestyAppBase::FreeAllImagesNativeData()
{
    // InitDisplay calls this before the display is initialised, so no image keeps data of the old
    // display; RestoreAllImages rebuilds it after a successful init.
    for (MemoryImage* image : mImageSet)
        image->FreeNativeData();
}

void ZestyAppBase::RestoreAllImages()
{
    for (MemoryImage* image : mImageSet)
        image->Restore();
}

void ZestyAppBase::FreeAllImagesCaches()
{
    platform::LockGuard guard(GetDisplayLock());
    for (MemoryImage* image : mImageSet)
        image->FreeCaches();
}

} // namespace Zesty
