#pragma once
// A whole file as one read-only byte range: mapped into memory when it can
// be, read into a buffer otherwise (pipes, special files). Move-only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False, with errno set, when the file cannot be opened or read; a
    // directory fails with EISDIR.
    bool open(const std::string& path);
    void close();

    bool isOpen() const { return m_open; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;
    bool m_open = false;
    std::vector<uint8_t> m_buffer;
};
