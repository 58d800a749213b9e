/*
 * Wraps another pak interface and passes every call through to it unchanged, except that opening
 * the game's levels file opens the test's own file instead. Both paths are normalized before they
 * are compared, so spellings that normalize alike still match. Handles that the inner interface
 * returns come back through the wrapper's other methods untouched.
 */
#pragma once
// The game's files with the levels file of the test's in place of the game's own.
#include "engine/resources/PakInterface.h"
#include "game/app/Paths.h"

#include <cstddef>
#include <string>
#include <utility>

namespace gametest {

// Serves the levels file from a loose file of the test's, every other file as before.
class LevelsFileOverride : public Zesty::PakInterfaceBase {
public:
    // inner is neither owned nor checked for null, so it must outlive this object.
    LevelsFileOverride(Zesty::PakInterfaceBase* inner, std::string levels_file)
        : inner_(inner), levels_file_(std::move(levels_file))
    {
    }
    Zesty::PFILE* FOpen(const std::string& name, const std::string& mode) override
    {
        // The levels file's path is fetched and normalized again on every open, so a change to it
        // takes effect at the next open.
        const bool levels = Zesty::PakInterface::NormalizePath(name) ==
                            Zesty::PakInterface::NormalizePath(quarn::lexorb::levels_file_path());
        // The caller's mode is kept, so the test's file opens the way the game asked for its own.
        return inner_->FOpen(levels ? levels_file_ : name, mode);
    }
    void* Reserved0(void* a, void* b) override { return inner_->Reserved0(a, b); }
    int FClose(Zesty::PFILE* file) override { return inner_->FClose(file); }
    int FSeek(Zesty::PFILE* file, long offset, int origin) override { return inner_->FSeek(file, offset, origin); }
    long FTell(Zesty::PFILE* file) override { return inner_->FTell(file); }
    std::size_t FRead(void* buffer, std::size_t size, std::size_t count, Zesty::PFILE* file) override
    {
        return inner_->FRead(buffer, size, count, file);
    }
    int FGetC(Zesty::PFILE* file) override { return inner_->FGetC(file); }
    int UnGetC(int c, Zesty::PFILE* file) override { return inner_->UnGetC(c, file); }
    void* Reserved1(void* a, void* b, void* c) override { return inner_->Reserved1(a, b, c); }
    char* FGetS(char* buffer, int size, Zesty::PFILE* file) override { return inner_->FGetS(buffer, size, file); }
    int FEof(Zesty::PFILE* file) override { return inner_->FEof(file); }
    Zesty::PakFindHandle FindFirstFile(const std::string& pattern, Zesty::PakFindFileData* data) override
    {
        return inner_->FindFirstFile(pattern, data);
    }
    bool FindNextFile(Zesty::PakFindHandle handle, Zesty::PakFindFileData* data) override
    {
        return inner_->FindNextFile(handle, data);
    }
    bool FindClose(Zesty::PakFindHandle handle) override { return inner_->FindClose(handle); }

private:
    Zesty::PakInterfaceBase* inner_;
    // Handed to inner's FOpen as given, without normalizing.
    std::string levels_file_;
};

} // namespace gametest
