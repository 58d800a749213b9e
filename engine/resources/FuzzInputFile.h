#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "platform/system/thread.h"

namespace Zesty {

// The fuzz entries' input: the bytes written to a temporary file of a name unique to
// this thread and call (ending in the extension), deleted again when this goes. Kept in
// the header: the archive tool builds the archive reader without the rest of the module.
class FuzzInputFile {
public:
    FuzzInputFile(const std::uint8_t* data, std::size_t size, const std::string& extension)
    {
        static std::atomic<unsigned> counter{0};
        mPath = platform::temp_folder() + "/lexorb-fuzz-" + std::to_string(platform::current_thread_id()) + "-"
            + std::to_string(counter++) + extension;
        std::FILE* out = std::fopen(mPath.c_str(), "wb");
        if (!out)
            return;
        if (size > 0)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
        mWritten = true;
    }
    ~FuzzInputFile()
    {
        if (mWritten)
            platform::delete_file(mPath);
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    // False when the file could not be created.
    bool IsWritten() const { return mWritten; }
    const std::string& GetPath() const { return mPath; }

private:
    std::string mPath;
    bool mWritten = false;
};

} // namespace Zesty
