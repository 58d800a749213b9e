/*
 * Gives every music call a default that does nothing, so the base class serves as a silent player
 * and subclasses override only what they support.
 */
#pragma once
#include "engine/sound/SoundManager.h"

#include <string>

namespace Zesty {

// Music by song id. The base plays nothing; it serves when the program runs silent.
class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    // Loads report failure, so callers see that nothing was loaded.
    virtual bool LoadMusic(int songId, const std::string& fileName) { (void)songId; (void)fileName; return false; }
    virtual void PlayMusic(int songId, int offset, bool noLoop) { (void)songId; (void)offset; (void)noLoop; }
    virtual void StopMusic(int songId) { (void)songId; }
    virtual void PauseMusic(int songId) { (void)songId; }
    virtual void ResumeMusic(int songId) { (void)songId; }
    virtual void StopAllMusic() {}
    virtual void UnloadMusic(int songId) { (void)songId; }
    virtual void UnloadAllMusic() {}
    virtual void PauseAllMusic() {}
    virtual void ResumeAllMusic() {}
    virtual void FadeIn(int songId, int offset, double speed, bool noLoop) {
        (void)songId; (void)offset; (void)speed; (void)noLoop;
    }
    virtual void FadeOut(int songId, bool stopWhenDone, double speed) {
        (void)songId; (void)stopWhenDone; (void)speed;
    }
    virtual void FadeOutAllMusic(bool stopWhenDone, double speed) { (void)stopWhenDone; (void)speed; }
    virtual void SetSongVolume(int songId, double volume) { (void)songId; (void)volume; }
    virtual void SetSongMaxVolume(int songId, double volume) { (void)songId; (void)volume; }
    // Nothing ever plays here, so no song is reported as playing.
    virtual bool IsPlaying(int songId) { (void)songId; return false; }
    virtual void SetVolume(double volume) { (void)volume; }
    virtual void SetMusicAmplify(int songId, double amplify) { (void)songId; (void)amplify; }
    // There is nothing to step, since no song here ever fades.
    virtual void Update() {}
    // A fade runs: every update steps it.
    virtual bool IsFading() const { return false; }
};

} // namespace Zesty
