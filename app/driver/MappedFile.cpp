/*
 * Gives a whole file as one read-only byte range: a nonempty regular file is mapped privately,
 * while anything else, or a file whose mapping fails, is read into m_buffer. m_data points either
 * into the mapping or into m_buffer, and m_mapped tells close() whether a mapping must be undone.
 */
#include "MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

MappedFile::~MappedFile() { close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_buffer = std::move(other.m_buffer);
        // The vector's storage moves with it, so a buffered file's m_data must be taken from the
        // m_buffer now owned here, not from other's pointer.
        m_data = other.m_mapped ? other.m_data : m_buffer.data();
        m_size = other.m_size;
        m_mapped = other.m_mapped;
        m_open = other.m_open;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_mapped = false;
        other.m_open = false;
    }
    return *this;
}

void MappedFile::close()
{
    if (m_mapped)
        munmap(const_cast<uint8_t*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
    m_open = false;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

bool MappedFile::open(const std::string& path)
{
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        // errno is saved so that closing the descriptor cannot replace the fstat error the caller
        // sees.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    // Empty and non-regular files (pipes, devices) are not mapped; they, and a failed mmap, fall
    // through to reading from offset 0, since nothing has been read yet.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        void* map = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            madvise(map, size_t(info.st_size), MADV_SEQUENTIAL);
            ::close(fd);
            m_data = static_cast<const uint8_t*>(map);
            m_size = size_t(info.st_size);
            m_mapped = true;
            m_open = true;
            return true;
        }
    }
    // Not mappable: read it in large blocks.
    constexpr size_t kBlock = size_t(1) << 20;
    // Each pass grows the buffer by one 1 MiB block, reads into the new tail and trims it back to
    // what arrived: 0 ends the file, EINTR retries, and any other error drops the buffer and fails
    // with errno kept.
    for (;;) {
        const size_t used = m_buffer.size();
        m_buffer.resize(used + kBlock);
        const ssize_t got = ::read(fd, m_buffer.data() + used, kBlock);
        if (got < 0 && errno == EINTR) {
            m_buffer.resize(used);
            continue;
        }
        if (got <= 0) {
            m_buffer.resize(used);
            if (got < 0) {
                const int error = errno;
                ::close(fd);
                m_buffer.clear();
                errno = error;
                return false;
            }
            break;
        }
        m_buffer.resize(used + size_t(got));
    }
    ::close(fd);
    m_data = m_buffer.data();
    m_size = m_buffer.size();
    m_open = true;
    return true;
}
