/*
 * Loads the two run-time music libraries and hands out one shared, counted instance of each. Open
 * finds the library file, loads it, resolves its mix function and registers that function as a
 * source with the platform mixer, while also holding an output device open. Each Load then
 * resolves its own table of entry points by expanding the macro lists from the header with a
 * lookup macro. ObtainXxx and ReleaseXxx go through a per-library SharedInstance, which builds and
 * loads the instance on the first successful Obtain and destroys it when the last user releases
 * it.
 */
#include "engine/sound/AudioLibraries.h"

#include "engine/sound/SoundErrors.h"
#include "platform/sound/sound.h"
#include "platform/system/folders.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace Zesty {

// An environment variable chosen by the platform layer wins when it is set and non-empty;
// otherwise the program folder is used.
std::string GetAudioLibraryFolder() {
    const char* folder = std::getenv(platform::audiolib::library_folder_variable);
    if (folder && *folder)
        return folder;
    return platform::program_folder();
}

AudioLibrary::AudioLibrary() = default;

AudioLibrary::~AudioLibrary() {
    // The mixer must stop calling into the library before it is unloaded.
    if (mMixSource != 0)
        platform::sound::Mixer::instance().remove_source(mMixSource);
}

bool AudioLibrary::Open(const std::string& file, const std::string& mixEntry, std::string& error) {
    const std::string folder = GetAudioLibraryFolder();
    // An empty folder falls back to a path relative to the working directory, e.g. "./" + file.
    const std::string path = folder.empty() ? "./" + file : folder + "/" + file;
    if (!mModule.open(path)) {
        error = "Can't find " + file + ".";
        return false;
    }
    // The mix function is required: without it nothing could feed the mixer, so the open fails
    // before any device or mixer source is created.
    auto mix = reinterpret_cast<LXA_Mix_t>(Lookup(mixEntry.c_str()));
    if (!mix) {
        error = mixEntry + " function not found in " + file;
        return false;
    }
    mOutput = platform::sound::Device::open();
    // The lambda captures only the function pointer. The source id is kept so that the destructor
    // can detach it while the module is still loaded.
    mMixSource = platform::sound::Mixer::instance().add_source(
        [mix](std::int32_t* accum, std::uint32_t frames) { mix(accum, frames); });
    return true;
}

bool BASS_INSTANCE::Load(std::string& error) {
    const std::string file = platform::audiolib::primary_library_file;
    if (!Open(file, "LXA_Mix", error))
        return false;
    bool ok = true;
#define ZESTY_LOOKUP_REQUIRED(name)                                                           \
    if (ok) {                                                                                 \
        name = reinterpret_cast<name##_t>(Lookup(#name));                                     \
        if (!name) {                                                                          \
            error = std::string(#name) + " function not found in " + file;                    \
            ok = false;                                                                       \
        }                                                                                     \
    }
#define ZESTY_LOOKUP_OPTIONAL(name) \
    if (ok)                         \
        name = reinterpret_cast<name##_t>(Lookup(#name));
    // Each REQUIRED entry that is missing clears ok, and every later lookup is then skipped. The
    // first missing name is the one reported. OPTIONAL entries are simply left null.
    ZESTY_BASS_ENTRY_POINTS(ZESTY_LOOKUP_REQUIRED, ZESTY_LOOKUP_OPTIONAL)
    if (!ok)
        return false;
    // The presence of BASS_SetConfig alone decides which generation the library is. Only the newer
    // generation looks up the extra entry points, and they may still come back null.
    mVersion2 = BASS_SetConfig != nullptr;
    if (mVersion2) {
        ZESTY_BASS_NEWER_ENTRY_POINTS(ZESTY_LOOKUP_OPTIONAL)
    }
    // Volume control needs at least one of the two setters, so a library with neither is refused
    // even though both are optional on their own.
    if (!BASS_SetGlobalVolumes && !BASS_SetVolume) {
        error = "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in " + file;
        return false;
    }
    return true;
}

bool FMOD_INSTANCE::Load(std::string& error) {
    const std::string file = platform::audiolib::second_library_file;
    if (!Open(file, "LXA_Mix", error))
        return false;
    bool ok = true;
#define ZESTY_LOOKUP_QUOTED(name)                                                             \
    if (ok) {                                                                                 \
        name = reinterpret_cast<name##_t>(Lookup(#name));                                     \
        if (!name) {                                                                          \
            error = std::string("\"") + #name + "\" function not found in " + file;              \
            ok = false;                                                                       \
        }                                                                                     \
    }
    // Every FMOD entry is required. The error message puts the missing name in quotes.
    ZESTY_FMOD_ENTRY_POINTS(ZESTY_LOOKUP_QUOTED)
    return ok;
}

namespace {

// Holds one library instance per type, guarded by a mutex. count is the number of outstanding
// Obtain calls.
template <class Instance>
struct SharedInstance {
    std::mutex lock;
    std::unique_ptr<Instance> instance;
    int count = 0;

    Instance* Obtain() {
        std::lock_guard guard(lock);
        // A failed load leaves instance null. The next Obtain therefore tries the load again, and
        // the error goes through the report-once helper.
        if (!instance) {
            auto made = std::make_unique<Instance>();
            std::string error;
            if (!made->Load(error)) {
                ReportSoundErrorOnce(error, "Error");
                return nullptr;
            }
            instance = std::move(made);
        }
        ++count;
        return instance.get();
    }

    void Release() {
        std::lock_guard guard(lock);
        // A Release with no matching Obtain is ignored. The last Release destroys the instance,
        // and the AudioLibrary destructor then removes the mixer source.
        if (count > 0 && --count == 0)
            instance.reset();
    }
};

// Function-local statics are built on first use, and C++ makes that first initialisation
// thread-safe.
SharedInstance<BASS_INSTANCE>& Bass() {
    static SharedInstance<BASS_INSTANCE> shared;
    return shared;
}

SharedInstance<FMOD_INSTANCE>& FMod() {
    static SharedInstance<FMOD_INSTANCE> shared;
    return shared;
}

} // namespace

BASS_INSTANCE* ObtainBassInstance() { return Bass().Obtain(); }
void ReleaseBassInstance() { Bass().Release(); }
FMOD_INSTANCE* ObtainFModInstance() { return FMod().Obtain(); }
void ReleaseFModInstance() { FMod().Release(); }

} // namespace Zesty
