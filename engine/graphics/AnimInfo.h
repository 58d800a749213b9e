#pragma once
#include <vector>

namespace Zesty {

// Cel animation of an image: which cel each frame shows and for how long.
class AnimInfo {
public:
    enum AnimType { AnimType_None = 0, AnimType_Once = 1, AnimType_PingPong = 2, AnimType_Loop = 3 };

    int mAnimType = AnimType_None;
    int mFrameDelay = 1;          // milliseconds
    int mNumFrames = 1;
    std::vector<int> mPerFrameDelay;
    std::vector<int> mFrameMap;   // cel index per frame
    int mTotalAnimTime = 0;

    AnimInfo() = default;
    AnimInfo(const AnimInfo&) = default;
    AnimInfo& operator=(const AnimInfo&) = default;

    // Fills the frame map, the per-frame delays and the total time once the type, the
    // frame delay and any delays or map from the manifest are set.
    void Compute(int numCels, int beginFrameTime = 0, int endFrameTime = 0);
};

} // namespace Zesty
