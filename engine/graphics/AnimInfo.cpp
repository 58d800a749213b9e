/*
 * Derives a cel animation's frame count, per-frame delays and total time from the cel count and
 * the settings already on the object, so the type, delay and any map or delays must be set before
 * it runs.
 */
#include "engine/graphics/AnimInfo.h"

#include <algorithm>
#include <cstddef>

namespace Zesty {

void AnimInfo::Compute(int numCels, int beginFrameTime, int endFrameTime) {
    mNumFrames = std::max(numCels, 1);
    mFrameDelay = std::max(mFrameDelay, 1);

    // A ping-pong of 4 cels maps its frames to cels 0,1,2,3,2,1: six frames, with the end cels not
    // repeated so the loop back to 0 shows no doubled frame.
    if (mAnimType == AnimType_PingPong && numCels > 1) {
        mFrameMap.clear();
        for (int i = 0; i < numCels; ++i)
            mFrameMap.push_back(i);
        for (int i = numCels - 2; i >= 1; --i)
            mFrameMap.push_back(i);
    }
    if (!mFrameMap.empty())
        mNumFrames = static_cast<int>(mFrameMap.size());

    if (beginFrameTime > 0) {
        if (mPerFrameDelay.empty())
            mPerFrameDelay.resize(1);
        mPerFrameDelay[0] = beginFrameTime;
    }
    if (endFrameTime > 0) {
        if (mPerFrameDelay.size() < static_cast<std::size_t>(mNumFrames))
            mPerFrameDelay.resize(static_cast<std::size_t>(mNumFrames));
        mPerFrameDelay[static_cast<std::size_t>(mNumFrames - 1)] = endFrameTime;
    }

    // Without per-frame delays the total is frames times the delay. With them, missing or
    // non-positive entries take mFrameDelay: delays {50} over 3 frames with a delay of 20 give
    // 50+20+20 = 90.
    if (mPerFrameDelay.empty()) {
        mTotalAnimTime = mNumFrames * mFrameDelay;
    } else {
        mPerFrameDelay.resize(static_cast<std::size_t>(mNumFrames), 0);
        mTotalAnimTime = 0;
        for (int& delay : mPerFrameDelay) {
            if (delay < 1)
                delay = mFrameDelay;
            mTotalAnimTime += delay;
        }
    }

    if (!mFrameMap.empty())
        mFrameMap.resize(static_cast<std::size_t>(mNumFrames));
}

} // namespace Zesty
