#pragma once
#include "engine/AppDisplay.h"

namespace Zesty {

class ZestyAppBase;

// One shared picture per (path, variant): the image (owned; null when loading failed)
// and the number of handles that refer to it.
struct SharedImageEntry {
    AppImage* mImage = nullptr;
    int mRefCount = 0;
};

// A counted reference to a shared image, or a plain reference to an image that is not
// shared (deleted on release only when the holder sets mOwnsUnshared).
class SharedImageHandle {
public:
    SharedImageHandle() = default;
    SharedImageHandle(const SharedImageHandle& other);
    explicit SharedImageHandle(SharedImageEntry* entry);
    SharedImageHandle& operator=(const SharedImageHandle& other);
    ~SharedImageHandle();

    void Release();
    void Assign(const SharedImageHandle& other);
    void Assign(SharedImageEntry* entry);
    void AssignUnshared(MemoryImage* image);

    MemoryImage* GetImage() const;
    AppImage* GetSharedDDImage() const;

    SharedImageEntry* mSharedImage = nullptr;
    MemoryImage* mUnsharedImage = nullptr;
    bool mOwnsUnshared = false;
};

} // namespace Zesty
