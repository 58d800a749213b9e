// Settings in the registry store, the command line and the single-instance rule.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/ZestyAppBase.h"

#include "engine/CommandLine.h"
#include "engine/CrashCatcher.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/StringUtils.h"
#include "platform/registry/registry.h"
#include "platform/system/message_box.h"
#include "platform/system/files.h"
#include "platform/system/single_instance.h"
#include "platform/window/window.h"

namespace Zesty {

namespace {

// The box that tells the player this start waits for another copy of the game (HandOverTo):
// one for the whole wait, from the first lock's wait until the start holds its last lock
// (Init), or ends. The process has one start.
std::unique_ptr<platform::WaitNotice> gHandOverNotice;
// Whether it says that the copy waits for its player.
bool gHandOverNoticeAsks = false;

} // namespace

void EndHandOverNotice();

namespace {

// A process id as the player is told it.
std::string HolderText(long holder)
{
    return holder > 0 ? std::to_string(holder) : std::string("unknown");
}

// Volumes are kept as whole percentages, rounded so that a value reads back as stored.
int VolumeToPercent(double volume)
{
    if (!std::isfinite(volume))
        return 0;
    return static_cast<int>(std::lround(volume * 100.0));
}

} // namespace

std::string ZestyAppBase::RegistryKeyPath(const std::string& valueName, std::string& leaf) const
{
    std::string path = "SOFTWARE\\" + mRegKey;
    const std::size_t slash = valueName.rfind('\\');
    if (slash == std::string::npos) {
        leaf = valueName;
    } else {
        path += '\\';
        path.append(valueName, 0, slash);
        leaf = valueName.substr(slash + 1);
    }
    return path;
}

bool ZestyAppBase::WriteRegistryValue(const std::string& name, std::uint32_t type, const void* data,
                                      std::size_t size)
{
    if (mRegKey.empty())
        return false;
    if (mPlayingDemo)
        return PlayDemoRegistryWrite();
    std::string leaf;
    const std::string path = RegistryKeyPath(name, leaf);
    const bool ok = mRegistry->write(path, leaf, static_cast<platform::RegistryType>(type), data, size);
    RecordDemoRegistryWrite(ok);
    return ok;
}

bool ZestyAppBase::ReadRegistryValue(const std::string& name, std::uint32_t& type, std::vector<std::uint8_t>& data)
{
    if (mRegKey.empty())
        return false;
    if (mPlayingDemo)
        return PlayDemoRegistryRead(type, data);
    std::string leaf;
    const std::string path = RegistryKeyPath(name, leaf);
    platform::RegistryValue value;
    if (!mRegistry->read(path, leaf, value)) {
        RecordDemoRegistryRead(false, 0, {});
        return false;
    }
    type = static_cast<std::uint32_t>(value.type);
    data = std::move(value.data);
    RecordDemoRegistryRead(true, type, data);
    return true;
}

bool ZestyAppBase::WriteRegistryString(const std::string& name, const std::string& text)
{
    return WriteRegistryValue(name, static_cast<std::uint32_t>(platform::RegistryType::String), text.data(),
                              text.size());
}

bool ZestyAppBase::WriteRegistryInt(const std::string& name, int value)
{
    std::uint8_t bytes[4];
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return WriteRegistryValue(name, static_cast<std::uint32_t>(platform::RegistryType::Dword), bytes, 4);
}

bool ZestyAppBase::ReadRegistryInt(const std::string& name, int& value)
{
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!ReadRegistryValue(name, type, data) || type != static_cast<std::uint32_t>(platform::RegistryType::Dword) ||
        data.size() != 4)
        return false;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(data[static_cast<std::size_t>(i)]) << (8 * i);
    value = static_cast<int>(v);
    return true;
}

bool ZestyAppBase::ReadRegistryBool(const std::string& name, bool& value)
{
    int v = 0;
    if (!ReadRegistryInt(name, v))
        return false;
    value = v != 0;
    return true;
}

bool ZestyAppBase::EraseRegistryValue(const std::string& name)
{
    // A playback leaves the player's settings as they are.
    if (mRegKey.empty() || mPlayingDemo)
        return false;
    std::string leaf;
    const std::string path = RegistryKeyPath(name, leaf);
    return mRegistry->erase(path, leaf);
}

void ZestyAppBase::LoadSettings()
{
    // Saves of the settings that an earlier run left cut short.
    platform::remove_stale_save_temporaries(mRegistry->root(), true);
    mReadFromRegistry = true;
    mRegKey = LookupString("RegistryKey", mRegKey);
    if (mRegKey.empty())
        return;
    int value = 0;
    if (ReadRegistryInt("MusicVolume", value))
        mMusicVolume = value * 0.01;
    if (ReadRegistryInt("SfxVolume", value))
        mSfxVolume = value * 0.01;
    // A hand-edited count outside what muting can reach is ignored.
    if (ReadRegistryInt("Muted", value) && value >= 0 && value <= 100)
        mMuteCount = value;
    if (ReadRegistryInt("ScreenMode", value))
        mIsWindowed = value == 0;
    if (ReadRegistryInt("PreferredX", value))
        mPreferredX = value;
    if (ReadRegistryInt("PreferredY", value))
        mPreferredY = value;
    if (ReadRegistryInt("CustomCursors", value)) {
        mCustomCursorsEnabled = value != 0;
        ApplyCursor();
    }
    if (ReadRegistryInt("InProgress", value))
        mLastShutdownWasGraceful = value == 0;
    if (ReadRegistryInt("WaitForVSync", value))
        mWaitForVSync = value != 0;
    if (!mIsScreenSaver)
        WriteRegistryInt("InProgress", 1);
}

void ZestyAppBase::HoldSettingsWrites()
{
    if (!mSettingsWrites && mRegistry)
        mSettingsWrites = std::make_unique<platform::RegistryBatch>(*mRegistry);
}

bool ZestyAppBase::WriteHeldSettings()
{
    if (!mSettingsWrites)
        return true;
    const bool written = mSettingsWrites->commit();
    mSettingsWrites.reset();
    return written;
}

void ZestyAppBase::SaveSettings()
{
    // One write of the key, not one per value.
    platform::RegistryBatch batch(*mRegistry);
    WriteRegistryInt("MusicVolume", VolumeToPercent(mMusicVolume));
    WriteRegistryInt("SfxVolume", VolumeToPercent(mSfxVolume));
    WriteRegistryInt("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    WriteRegistryInt("ScreenMode", mIsWindowed ? 0 : 1);
    WriteRegistryInt("PreferredX", mPreferredX);
    WriteRegistryInt("PreferredY", mPreferredY);
    WriteRegistryInt("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    WriteRegistryInt("InProgress", 0);
    WriteRegistryInt("WaitForVSync", mWaitForVSync ? 1 : 0);
}

void ZestyAppBase::SetCommandLine(int argc, const char* const* argv)
{
    mCommandLine.clear();
    for (int i = 1; i < argc; ++i) {
        if (!mCommandLine.empty())
            mCommandLine += ' ';
        const std::string arg = argv[i] ? argv[i] : "";
        // Blanks inside one argument stay together through double quotes around the value.
        const std::size_t eq = arg.find('=');
        if (arg.find(' ') != std::string::npos && eq != std::string::npos)
            mCommandLine += arg.substr(0, eq + 1) + "\"" + arg.substr(eq + 1) + "\"";
        else if (arg.find(' ') != std::string::npos)
            mCommandLine += "\"" + arg + "\"";
        else
            mCommandLine += arg;
    }
}

void ZestyAppBase::ParseCommandLine()
{
    mCmdLineParsed = true;
    if (!mCommandLine.empty())
        ParseCommandLineText(mCommandLine);
}

void ZestyAppBase::ParseCommandLineText(const std::string& text)
{
    ForEachCommandLineParam(text, [this](const std::string& name, const std::string& value) {
        HandleCommandLineParam(name, value);
    });
}

void ZestyAppBase::HandleCommandLineParam(const std::string& name, const std::string& value)
{
    std::int32_t number = 0;
    if (name == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-recnum") {
        int keep = ParseInt(value, number) && number > 0 ? number : 5;
        // The oldest file goes only once the new one is saved.
        mDemoDeleteAfterSave.clear();
        const int n = FindDemoNumbers(GetDataFolder(), mDemoPrefix, keep, false, &mDemoDeleteAfterSave);
        mDemoFileName = MakeDemoPath(mDemoPrefix + FormatString("%d.dmo", n + 1));
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-playnum") {
        int k = (ParseInt(value, number) ? number : 0) - 1;
        if (k < 0)
            k = 0;
        const int n = FindDemoNumbers(GetDataFolder(), mDemoPrefix, k, false);
        mDemoFileName = MakeDemoPath(mDemoPrefix + FormatString("%d.dmo", n - k));
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-record") {
        mDemoDeleteAfterSave.clear();
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-demofile") {
        mDemoFileName = MakeDemoPath(value);
    } else if (name == "-crash") {
        CrashCatcher::RaiseSyntheticFault();
    } else if (name == "-screensaver") {
        mIsScreenSaver = true;
    } else if (name == "-changedir") {
        mChangeDirTo = value;
    } else {
        ShowErrorPopup(LookupString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        Terminate(1);
    }
}

void ZestyAppBase::AlreadyRunning()
{
    if (!mOnlyAllowOneCopyToRun)
        return;
    // A copy that is ending is waited for, and then this one runs; one that is starting
    // takes the notification once its loop runs. Only a stuck one is told of, rather than
    // leave the player with no window and no word.
    const platform::HandOver verdict = HandOverTo(*mMutex);
    if (verdict == platform::HandOver::first)
        return;
    if (verdict == platform::HandOver::not_answering || verdict == platform::HandOver::still_starting) {
        const std::string text = "The game cannot start: " + HandOverFailureText(verdict, mMutex->holder());
        std::fprintf(stderr, "%s\n", text.c_str());
        ShowErrorPopup(text);
        Terminate(1);
    }
    Terminate(0);
}

platform::HandOver ZestyAppBase::HandOverTo(platform::SingleInstance& instance, const platform::HandOverLimits& limits)
{
    const platform::HandOver verdict = instance.hand_over(
        [&](long holder, bool playerAsked) {
            // One box for the whole wait, whichever lock it is for: it is shown anew only to
            // say that the copy now waits for its player.
            if (gHandOverNotice && (gHandOverNoticeAsks || !playerAsked))
                return;
            platform::MessageBoxRequest request;
            request.text = "Waiting for a copy of the game to end (process id " + HolderText(holder) + ")." +
                           (playerAsked ? "\nIt waits for its player to answer.\nThe game starts as soon as it has ended."
                                        : "\nThe game starts as soon as it has.");
            request.caption = mProductName;
            request.icon = platform::MessageIcon::Information;
            gHandOverNotice.reset();
            gHandOverNotice = std::make_unique<platform::WaitNotice>(request);
            gHandOverNoticeAsks = playerAsked;
        },
        limits);
    // A start that holds the name goes on to its next lock, the box still up; any other
    // start ends here.
    if (verdict != platform::HandOver::first)
        EndHandOverNotice();
    return verdict;
}

void EndHandOverNotice()
{
    gHandOverNotice.reset();
    gHandOverNoticeAsks = false;
}

std::string ZestyAppBase::HandOverFailureText(platform::HandOver verdict, long holder)
{
    return "a copy of the game is running (process id " + HolderText(holder) +
           (verdict == platform::HandOver::still_starting ? ") but has not finished starting."
                                                            : ") but is not answering.") +
           "\nEnd it, then start the game again.";
}

void ZestyAppBase::NotifyMessage(std::uint32_t wparam, std::uint32_t)
{
    if (wparam == 0 && mWindow)
        mWindow->restore_and_raise();
}

} // namespace Zesty
