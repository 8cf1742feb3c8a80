#pragma once
// Non-zero extents of the transform blocks of the CTU a coding-unit decoder
// parsed last, by component and 16-level block of the CTU's coefficient
// buffer: the parser notes them, reconstruction hands them to dequantisation
// instead of searching each block again. Entries of earlier CTUs are told
// apart by the serial of the parse that noted them.

#include <cstddef>
#include <cstdint>

class CoeffExtentTable {
public:
    // Starts the next CTU's parse; returns its serial.
    uint64_t startCtu() { return ++m_serial; }
    uint64_t serial() const { return m_serial; }

    // offset: of the block's first level in the component's coefficients.
    void note(int comp, size_t offset, int log2Size, int width, int height)
    {
        if (comp < 0 || comp >= kComponents || (offset >> 4) >= kBlocks)
            return;
        Entry& e = m_entries[comp][offset >> 4];
        e.serial = m_serial;
        e.log2Size = uint8_t(log2Size);
        e.width = uint8_t(width);
        e.height = uint8_t(height);
    }
    // False when this CTU's parse noted nothing for the block.
    bool find(int comp, size_t offset, int log2Size, int& width, int& height) const
    {
        if (comp < 0 || comp >= kComponents || (offset >> 4) >= kBlocks)
            return false;
        const Entry& e = m_entries[comp][offset >> 4];
        if (e.serial != m_serial || e.log2Size != log2Size)
            return false;
        width = e.width;
        height = e.height;
        return true;
    }

private:
    static constexpr int kComponents = 3;
    static constexpr size_t kBlocks = 64 * 64 / 16; // a 64x64 CTU's luma
    struct Entry {
        uint64_t serial = 0;
        uint8_t log2Size = 0;
        uint8_t width = 0;
        uint8_t height = 0;
    };
    Entry m_entries[kComponents][kBlocks];
    uint64_t m_serial = 0;
};
