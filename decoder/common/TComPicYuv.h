#pragma once
// One set of reconstructed sample planes: 16-bit samples with margins on
// every side, and offset tables from a CTU or unit to its first sample.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/CodingTables.h"
#include "common/LargeBlock.h"
#include "common/TComChromaFormat.h"
#include "common/TypeDef.h"

class TComPicYuv {
public:
    TComPicYuv() = default;
    TComPicYuv(const TComPicYuv&) = delete;
    TComPicYuv& operator=(const TComPicYuv&) = delete;
    virtual ~TComPicYuv() = default;

    // Sizes the planes; calling it again with the same geometry keeps the
    // buffers. Returns false (and holds nothing) for an unusable geometry.
    bool create(int width, int height, ChromaFormat chromaFormat, uint32_t ctuWidth, uint32_t ctuHeight,
        uint32_t totalDepth, bool withMargins);
    void destroy();

    int width(int comp = COMPONENT_Y) const { return m_width >> shiftX(comp); }
    int height(int comp = COMPONENT_Y) const { return m_height >> shiftY(comp); }
    int stride(int comp = COMPONENT_Y) const { return m_stride[comp]; }
    int marginX() const { return m_marginX; }
    int marginY() const { return m_marginY; }
    int shiftX(int comp) const { return componentShiftX(m_chromaFormat, comp); }
    int shiftY(int comp) const { return componentShiftY(m_chromaFormat, comp); }
    ChromaFormat chromaFormat() const { return m_chromaFormat; }
    int validComponents() const { return validComponentCount(m_chromaFormat); }

    // Sample (0,0) of a component; null for a component the format lacks.
    Pel* origin(int comp) { return m_origin[comp]; }
    const Pel* origin(int comp) const { return m_origin[comp]; }
    // The whole allocation of a component, margins included.
    const Pel* buffer(int comp) const { return m_buffer[comp]; }
    size_t bufferSize(int comp) const { return m_bufferSize[comp]; }

    // First sample of a CTU (raster address), or of unit z (z-scan) of it.
    Pel* ctuAddress(int comp, uint32_t ctuAddr);
    Pel* unitAddress(int comp, uint32_t ctuAddr, uint32_t zIdx);
    int ctuOffset(int comp, uint32_t ctuAddr) const;
    int unitOffset(int comp, uint32_t rasterUnit) const;

    // Writes a zero on every page of the fresh planes, so that the first
    // touches of the decoding (faulting memory in) happen here instead; for
    // planes made ahead on a thread with nothing else to do. Gives up (false)
    // once stop is set, checked every megabyte.
    bool touchPages(const std::atomic<bool>* stop = nullptr);
    // Copies all planes, margins included, into a picture of the same geometry.
    bool copyTo(TComPicYuv& dest) const;
    // Replicates the edge samples into the margins, once.
    void extendBorder();
    bool isBorderExtended() const { return m_borderExtended; }
    void setBorderExtended(bool extended) { m_borderExtended = extended; }

private:
    bool sameGeometry(int width, int height, ChromaFormat format, uint32_t ctuWidth, uint32_t ctuHeight,
        uint32_t totalDepth, int marginX, int marginY) const;

    // All planes in one zeroed block (see LargeBlock).
    LargeBlock m_block;
    Pel* m_buffer[MAX_NUM_COMPONENT] = {};
    Pel* m_origin[MAX_NUM_COMPONENT] = {};
    int m_width = 0;
    int m_height = 0;
    ChromaFormat m_chromaFormat = CHROMA_420;
    std::vector<int> m_ctuOffset[2]; // luma, chroma; by raster CTU address
    std::vector<int> m_subBlockOffset[2]; // luma, chroma; by raster unit index
    int m_marginX = 0;
    int m_marginY = 0;
    bool m_borderExtended = false;

    int m_stride[MAX_NUM_COMPONENT] = {};
    size_t m_bufferSize[MAX_NUM_COMPONENT] = {};
    uint32_t m_ctuWidth = 0;
    uint32_t m_ctuHeight = 0;
    uint32_t m_totalDepth = 0;
    CodingTables m_tables;
};
