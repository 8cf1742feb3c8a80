#pragma once
// One context model of the arithmetic decoder and the views that group
// context models by syntax element.

#include <cstdint>

struct CabacContext {
    uint8_t state = 0; // (pStateIdx << 1) | valMps

    // Sets the state from an 8-bit initValue at the given slice QP
    // (clipped to 0..51).
    void init(int sliceQp, uint8_t initValue);

    uint32_t pStateIdx() const { return state >> 1; }
    uint32_t valMps() const { return state & 1; }
};

// A Y x X block of contexts inside a larger pool; element (y, x) is at
// y * X + x.
class CabacContextSet {
public:
    CabacContextSet() = default;
    CabacContextSet(CabacContext* base, int ySize, int xSize)
        : m_base(base)
        , m_ySize(ySize)
        , m_xSize(xSize)
    {
    }

    CabacContext& at(int y, int x) const { return m_base[y * m_xSize + x]; }
    CabacContext& at(int index) const { return m_base[index]; }
    CabacContext* row(int y) const { return m_base + y * m_xSize; }

    int ySize() const { return m_ySize; }
    int xSize() const { return m_xSize; }
    int size() const { return m_ySize * m_xSize; }

private:
    CabacContext* m_base = nullptr;
    int m_ySize = 0;
    int m_xSize = 0;
};
