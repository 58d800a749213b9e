/*
 * Plays sound effects through the application's sound manager and hands back integer handles kept
 * in one process-wide table. Each play first drops the table when the manager has changed, then
 * releases instances that have stopped. A handle is therefore found only while its sound plays.
 * Random variants are found by probing numbered file names, and volumes pass from percent to a
 * fraction.
 */
#include "tinbox/Sound.h"

#include "core/Log.h"
#include "core/Random.h"
#include "engine/ZestyAppBase.h"
#include "engine/resources/PakInterface.h"

#include <vector>
#include <cstdint>
#include <map>

namespace quarn::tinbox {

namespace {

struct HandleTable {
    // The manager the instances belong to; they die with it.
    Zesty::SoundManager* owner = nullptr;
    std::map<int, Zesty::SoundInstance*> instances;
    // Next handle to give out; it starts at 1 so that 0 can mean no sound.
    std::uint32_t next = 1;
};

HandleTable& handles()
{
    static HandleTable table;
    return table;
}

Zesty::SoundManager* sound_manager()
{
    return Zesty::gZestyApp ? Zesty::gZestyApp->mSoundManager : nullptr;
}

struct PathParts {
    bool has_folder = false;
    std::string folder;
    std::string name;
    bool has_extension = false;
    std::string extension; // without its '.'
};

// Splits at the last '\' or '/', and the file name at its last '.'.
PathParts split_path(const std::string& path)
{
    PathParts parts;
    const std::size_t slash = path.find_last_of("\\/");
    parts.has_folder = slash != std::string::npos;
    parts.folder = parts.has_folder ? path.substr(0, slash) : std::string();
    parts.name = parts.has_folder ? path.substr(slash + 1) : path;
    // For "a/b.c.wav" this gives folder "a", name "b.c" and extension "wav"; a bare "b" has
    // neither folder nor extension.
    const std::size_t dot = parts.name.rfind('.');
    parts.has_extension = dot != std::string::npos;
    if (parts.has_extension) {
        parts.extension = parts.name.substr(dot + 1);
        parts.name.erase(dot);
    }
    return parts;
}

bool file_exists(const std::string& path)
{
    Zesty::PakFilePtr file(Zesty::PakFOpen(path, "rb"));
    return file != nullptr;
}

bool variant_exists(const std::string& candidate, bool has_extension)
{
    if (has_extension)
        return file_exists(candidate);
    // Without an extension the candidate counts when any of these four formats exists.
    for (const char* extension : {".wav", ".ogg", ".mp3", ".au"})
        if (file_exists(candidate + extension))
            return true;
    return false;
}

} // namespace

void normalize_backslashes(std::string& path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
}

std::string path_without_extension(const std::string& path)
{
    const PathParts parts = split_path(path);
    return parts.has_folder ? parts.folder + '\\' + parts.name : parts.name;
}

int play_sound(const std::string& path, bool looping)
{
    Zesty::SoundManager* manager = sound_manager();
    HandleTable& table = handles();
    // A new or vanished manager makes every stored instance stale, so the table starts over;
    // sound_is_playing makes the same check.
    if (manager != table.owner) {
        table.instances.clear();
        table.owner = manager;
    }
    if (!manager)
        return 0;

    std::string file = path;
    normalize_backslashes(file);

    // Finished instances are released here, so a handle whose sound ended is no longer found.
    for (auto it = table.instances.begin(); it != table.instances.end();) {
        if (it->second->IsPlaying()) {
            ++it;
        } else {
            it->second->Release();
            it = table.instances.erase(it);
        }
    }

    // The name passed on has no extension, so the engine picks the format; for example
    // "sfx/boom.ogg" becomes "sfx\boom".
    const std::string name = path_without_extension(file);
    const int id = manager->FindOrLoadSound(name);
    if (id < 0) {
        log_text(default_warning_log, "Can't load sound: ") << name;
        return 0;
    }
    Zesty::SoundInstance* instance = manager->GetSoundInstance(static_cast<unsigned int>(id));
    if (!instance)
        return 0;

    // Handles run 1, 2, ... up to 0x7FFFFFFF and then wrap to 1, staying positive as an int.
    const int handle = static_cast<int>(table.next);
    if (++table.next > 0x7FFFFFFFu)
        table.next = 1;
    instance->Play(looping, false);
    table.instances[handle] = instance;
    return handle;
}

bool sound_is_playing(int handle)
{
    HandleTable& table = handles();
    if (sound_manager() != table.owner)
        return false;
    const auto it = table.instances.find(handle);
    return it != table.instances.end() && it->second->IsPlaying();
}

int play_random_sound(const std::string& path, bool looping)
{
    const PathParts parts = split_path(path);

    std::vector<std::string> variants;
    // Candidates are tried from _0 upward and the search stops at the first missing number. With
    // "sfx/hit.wav", if "sfx\hit_0.wav" and "sfx\hit_1.wav" exist but "_2" does not, there are two
    // variants; a missing "_0" means none.
    for (int n = 0;; ++n) {
        std::string candidate =
            (parts.has_folder ? parts.folder + '\\' : std::string()) + parts.name + '_' + std::to_string(n);
        if (parts.has_extension)
            candidate += '.' + parts.extension;
        if (!variant_exists(candidate, parts.has_extension))
            break;
        variants.push_back(std::move(candidate));
    }
    if (variants.empty())
        return play_sound(path, looping);

    // The first and last variants come half as often as the others.
    const auto index = static_cast<std::size_t>(random_index(static_cast<int>(variants.size())));
    return play_sound(variants[index], looping);
}

void forget_sound_handles()
{
    handles().instances.clear();
}

void set_sound_volume(int percent)
{
    // The percent becomes a fraction without clamping: 50 gives 0.5.
    if (Zesty::gZestyApp)
        Zesty::gZestyApp->SetSfxVolume(percent * 0.01);
}

void set_music_volume(int percent)
{
    if (Zesty::gZestyApp)
        Zesty::gZestyApp->SetMusicVolume(percent * 0.01);
}

} // namespace quarn::tinbox
