// Whole files as byte ranges: mapped regular files, pipes read in blocks,
// and the failures a caller reports.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "MappedFile.h"

namespace {

// Views the bytes as a string so that one EXPECT_EQ compares whole contents, embedded zero bytes
// included.
std::string contents(const MappedFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.data()), file.size());
}

TEST(MappedFile, RegularFilesPipesAndFailures)
{
    const std::string dir = testing::TempDir();
    // The size is 3 MiB plus 12345 bytes, which is not a multiple of 4096.
    const std::string big(3 << 20 | 12345, '\0');
    std::string pattern = big;
    for (size_t i = 0; i < pattern.size(); i++)
        pattern[i] = char(i * 131 % 251);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = { { "empty", "" }, { "small", "\x00\x00\x01\x40\x01" }, { "large", pattern } };
    for (const Case& c : cases) {
        const std::string path = dir + "zentrave_mapped_" + c.name + ".bin";
        std::ofstream(path, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
        MappedFile file;
        ASSERT_TRUE(file.open(path)) << c.name;
        EXPECT_EQ(contents(file), c.bytes) << c.name;
        // The move hands the range over: the source reports closed while the target still shows
        // the bytes.
        MappedFile moved = std::move(file);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(contents(moved), c.bytes) << c.name << " after a move";
        std::remove(path.c_str());
    }

    // A pipe cannot be mapped: it is read to its end in blocks.
    const std::string fifo = dir + "zentrave_mapped_fifo";
    // Removing the path first keeps a leftover FIFO from making mkfifo fail.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO blocks until both ends are open, so the writer runs on its own thread while
    // open reads to the end; the join comes only after open returns.
    std::thread writer([&] {
        std::ofstream(fifo, std::ios::binary).write(pattern.data(), std::streamsize(pattern.size()));
    });
    MappedFile piped;
    EXPECT_TRUE(piped.open(fifo));
    writer.join();
    EXPECT_EQ(contents(piped), pattern);
    std::remove(fifo.c_str());

    MappedFile failed;
    EXPECT_FALSE(failed.open("/nonexistent/stream.bin"));
    // open leaves errno as set by the failing call: ENOENT here, and EISDIR for a directory below.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(failed.open(dir));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(failed.isOpen());
    EXPECT_EQ(failed.size(), 0u);
}

} // namespace
