#pragma once

// The music interface the application object creates and drives (volume, the call per
// update, stopping at shutdown). The sound module provides it; until it does, the
// do-nothing interface below stands in.
#if __has_include("engine/sound/MusicInterface.h")
#include "engine/sound/MusicInterface.h"
#else
namespace Zesty {

class MusicInterface {
public:
    MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;
    virtual ~MusicInterface() = default;
    virtual void SetVolume(double) {}
    virtual void Update() {}
    virtual void StopAllMusic() {}
};

} // namespace Zesty
#endif
