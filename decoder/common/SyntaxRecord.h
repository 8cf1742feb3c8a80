#pragma once
// The syntax elements read for one parameter set or slice segment header, in
// bitstream order, as name/value rows. A value of 0xFFFFFFFF marks a row
// without value (a structure marker). Each row also keeps where its bits lie
// in the NAL unit as stored in the file (emulation prevention bytes counted).

#include <cstdint>
#include <string>
#include <vector>

// How an element is coded, to read it back from its bits.
enum class SyntaxCoding : uint8_t { None, Fixed, UnsignedExpGolomb, SignedExpGolomb };

// An element's first bit, counted from the first bit of the NAL unit header in
// the unit's bytes with emulation prevention, and its length in RBSP bits (the
// element spans length bits after skipping any emulation prevention byte).
// A row coded None with a length is a run of bytes read as a whole.
struct SyntaxBits {
    uint32_t offset = 0;
    uint32_t length = 0;
    SyntaxCoding coding = SyntaxCoding::None;
};

class SyntaxRecord {
public:
    static constexpr uint32_t kNoValue = 0xFFFFFFFFu;

    void append(std::string name, uint32_t value, SyntaxBits bits = {})
    {
        m_names.push_back(std::move(name));
        m_values.push_back(value);
        m_bits.push_back(bits);
    }
    void appendMarker(std::string name) { append(std::move(name), kNoValue); }
    void clear()
    {
        m_names.clear();
        m_values.clear();
        m_bits.clear();
    }

    size_t size() const { return m_names.size(); }
    const std::string& name(size_t i) const { return m_names[i]; }
    uint32_t value(size_t i) const { return m_values[i]; }
    const SyntaxBits& bits(size_t i) const { return m_bits[i]; }

private:
    std::vector<std::string> m_names;
    std::vector<uint32_t> m_values;
    std::vector<SyntaxBits> m_bits;
};

// "name[%d]" style row names, formatted with printf rules.
std::string formatName(const char* format, int index);
std::string formatName(const char* format, int index1, int index2);

// Maps a bit offset in a unit's RBSP to the same bit in the unit's bytes with
// emulation prevention; epbPositions are the removed bytes' positions in
// those bytes, ascending.
uint32_t rbspToEscapedBit(uint32_t rbspBit, const std::vector<uint32_t>& epbPositions);
