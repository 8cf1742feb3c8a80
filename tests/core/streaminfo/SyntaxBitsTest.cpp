// Every recorded syntax element of the corpus (parameter sets, SEI message
// framing and slice segment headers) reads back from the file at its recorded bit position:
// the units are found in the file bytes here, emulation prevention bytes
// skipped by a reader of this test's own, and each value decoded again by
// its coding.

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "streaminfo/StreamScan.h"
#include "support/Corpus.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Unit starts: the byte after each 00 00 01.
std::vector<size_t> unitStarts(const std::vector<uint8_t>& file)
{
    std::vector<size_t> starts;
    // A three-byte start code is found wherever 00 00 01 appears. Any zero before it is left to
    // the previous unit.
    for (size_t i = 0; i + 2 < file.size(); i++) {
        if (file[i] == 0 && file[i + 1] == 0 && file[i + 2] == 1) {
            starts.push_back(i + 3);
            // This skips the rest of the start code, so the loop's increment lands on the unit's
            // first byte.
            i += 2;
        }
    }
    return starts;
}

// Reads bits of one unit in the file from a bit position, stepping over
// each 03 byte that follows two zero bytes of the unit.
class FileBits {
public:
    // The constructor collects the file positions of the escape bytes in one unit. These are 03
    // bytes after two zero bytes.
    FileBits(const std::vector<uint8_t>& file, size_t unitStart, size_t unitEnd)
        : m_file(file)
        , m_start(unitStart)
        , m_end(unitEnd)
    {
        uint32_t zeros = 0;
        for (size_t i = unitStart; i < unitEnd; i++) {
            if (zeros >= 2 && file[i] == 3) {
                m_emulation.push_back(i);
                // The zero run restarts after an escape, so 00 00 03 00 00 03 gives two escapes.
                zeros = 0;
            } else {
                zeros = file[i] == 0 ? zeros + 1 : 0;
            }
        }
    }
    void seek(uint32_t bitOffset)
    {
        m_byte = m_start + bitOffset / 8;
        m_bit = bitOffset % 8;
        // Each seek clears the read count and the overrun flag, so every row is checked on its
        // own.
        m_read = 0;
        m_overrun = false;
    }
    uint32_t bit()
    {
        // Escape bytes are whole bytes, so they are only skipped when a new byte is about to be
        // read.
        if (m_bit == 0 && std::find(m_emulation.begin(), m_emulation.end(), m_byte) != m_emulation.end())
            m_byte++;
        // Reading past the unit's end gives 0 and sets overrun instead of reading the next unit.
        if (m_byte >= m_end) {
            m_overrun = true;
            return 0;
        }
        const uint32_t value = (m_file[m_byte] >> (7 - m_bit)) & 1;
        if (++m_bit == 8) {
            m_bit = 0;
            m_byte++;
        }
        // Only delivered bits are counted, never skipped escape bytes, so the count can be
        // compared with a recorded length.
        m_read++;
        return value;
    }
    uint32_t bits(uint32_t n)
    {
        uint32_t value = 0;
        for (uint32_t i = 0; i < n; i++)
            value = (value << 1) | bit();
        return value;
    }
    uint32_t read() const { return m_read; }
    bool overrun() const { return m_overrun; }

private:
    const std::vector<uint8_t>& m_file;
    size_t m_start, m_end, m_byte = 0;
    uint32_t m_bit = 0;
    std::vector<size_t> m_emulation;
    uint32_t m_read = 0;
    bool m_overrun = false;
};

uint32_t readExpGolomb(FileBits& bits)
{
    uint32_t zeros = 0;
    // This counts leading zeros up to 32 and consumes the terminating 1. For example, 00101 gives
    // two zeros, then suffix 01, so the value is 3 + 1 = 4.
    while (bits.bit() == 0 && zeros < 32 && !bits.overrun())
        zeros++;
    return zeros ? (1u << zeros) - 1 + bits.bits(zeros) : 0;
}

// The corpus, and the conformance streams when present (every tenth with ZENTRAVE_QUICK).
std::vector<std::string> streamPaths()
{
    std::vector<std::string> paths;
    for (const CorpusStream& stream : loadCorpus())
        paths.push_back(stream.path);
    const std::string folder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance";
    std::vector<std::string> conformance;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4
                && (name.substr(name.size() - 4) == ".bit" || name.substr(name.size() - 4) == ".bin"))
                conformance.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    // readdir order is unspecified, so sorting keeps the every-tenth choice the same between runs.
    std::sort(conformance.begin(), conformance.end());
    for (size_t i = 0; i < conformance.size(); i++) {
        if (!std::getenv("ZENTRAVE_QUICK") || i % 10 == 0)
            paths.push_back(conformance[i]);
    }
    return paths;
}

TEST(SyntaxBits, EveryRecordedElementReadsBackFromTheFile)
{
    const std::vector<std::string> paths = streamPaths();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> file = readFile(path);
        const std::vector<size_t> starts = unitStarts(file);

        std::ifstream input(path, std::ios::binary);
        UnitSource source(input);
        UnitSyntaxReader reader;
        uint64_t offset = 0;
        std::vector<uint8_t> bytes;
        size_t unit = 0, checked = 0;
        while (source.next(offset, bytes)) {
            ASSERT_LT(unit, starts.size());
            // The unit source's byte offsets must agree with the start codes found directly in the
            // file.
            ASSERT_EQ(offset, starts[unit]) << "unit " << unit;
            // A unit ends where the next start code's 00 00 01 begins. The last unit runs to the
            // end of the file.
            const size_t end = unit + 1 < starts.size() ? starts[unit + 1] - 3 : file.size();
            unit++;
            InputNALUnit nal;
            nal.bitstream.payload() = bytes;
            parseNalUnit(nal);
            const UnitSyntax syntax = reader.read(nal);
            const SyntaxRecord& record = syntax.record;
            FileBits bits(file, size_t(offset), end);
            for (size_t i = 0; i < record.size(); i++) {
                const SyntaxBits& b = record.bits(i);
                // Marker rows have no bits in the file, so they are skipped.
                if (b.coding == SyntaxCoding::None)
                    continue;
                SCOPED_TRACE("unit " + std::to_string(unit - 1) + " row " + record.name(i));
                bits.seek(b.offset);
                uint32_t value = 0;
                switch (b.coding) {
                case SyntaxCoding::Fixed:
                    value = bits.bits(b.length);
                    break;
                case SyntaxCoding::UnsignedExpGolomb:
                    value = readExpGolomb(bits);
                    break;
                case SyntaxCoding::SignedExpGolomb: {
                    const uint32_t code = readExpGolomb(bits);
                    // The signed mapping sends odd codes to positive values and even codes to
                    // negative ones. Code 3 gives +2 and code 4 gives -2.
                    const int32_t magnitude = int32_t((code + 1) / 2);
                    value = uint32_t((code & 1) ? magnitude : -magnitude);
                    break;
                }
                case SyntaxCoding::None:
                    break;
                }
                EXPECT_FALSE(bits.overrun());
                EXPECT_EQ(value, record.value(i));
                // The bits read must equal the recorded length, which for Exp-Golomb includes the
                // zero prefix, the 1 and the suffix.
                EXPECT_EQ(bits.read(), b.length);
                checked++;
            }
        }
        // Every start code in the file must have been delivered as a unit by the source.
        EXPECT_EQ(unit, starts.size());
        EXPECT_GT(checked, 0u);
    }
}

} // namespace
