/*
 * Maps a whole file read-only. open() drops any earlier mapping, resolves the path through
 * native_path, opens the file, checks with fstat that it is a regular file, maps its full size,
 * and closes the descriptor, since the mapping keeps the pages by itself. close() unmaps and
 * resets all three fields, and the destructor calls it too. An empty file sets open_ but leaves
 * data_ null, which is why close() tests data_ and not open_.
 */
#include "platform/system/file_mapping.h"

#include "platform/system/error.h"
#include "platform/system/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileMapping::~FileMapping()
{
    close();
}

bool FileMapping::open(const std::string& path)
{
    close();
    const std::string p = native_path(path);
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        set_last_error(static_cast<std::uint32_t>(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        set_last_error(static_cast<std::uint32_t>(errno));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder, pipe or device is rejected here with the same EISDIR code.
        set_last_error(static_cast<std::uint32_t>(EISDIR));
        ::close(fd);
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    // mmap does not accept a length of 0, so an empty file keeps a null view and later needs no
    // munmap.
    if (size > 0) {
        void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
            set_last_error(static_cast<std::uint32_t>(errno));
            ::close(fd);
            return false;
        }
        data_ = static_cast<const std::uint8_t*>(view);
    }
    // The mapping keeps the file's pages; the descriptor is no longer needed.
    ::close(fd);
    size_ = size;
    open_ = true;
    return true;
}

void FileMapping::close()
{
    if (data_)
        munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    open_ = false;
}

} // namespace platform
