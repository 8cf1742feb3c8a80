#pragma once
// A small picture built by hand for the in-loop filter tests: parameter sets,
// real slices, CTU stores filled coding unit by coding unit, and sample content.

#include <cstdint>
#include <memory>
#include <vector>

#include "FilterReference.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "common/TComSliceAccess.h"

struct FilterGeometry {
    int width = 32;
    int height = 32;
    int ctuSize = 16;
    int minCuSize = 8;
    int chromaFormatIdc = 1;
    int bitDepth = 8;
    bool pcmEnabled = false; // the picture then holds PCM sample buffers
};

TComSPS makeFilterSps(const FilterGeometry& geometry);

class FilterPicture {
public:
    explicit FilterPicture(
        const FilterGeometry& geometry, const TComPPS& pps = TComPPS(), bool useSao = false);

    TComPic& pic() { return *m_pic; }
    TComDataCU& ctu(uint32_t addr) { return *m_pic->getCtu(addr); }
    TComPicYuv& planes() { return *m_pic->reconstruction(); }

    // Slice idx (0 exists already, later ones are appended in order) starting at
    // the tile-scan address sliceStart.
    TComSlice& slice(uint32_t idx, uint32_t sliceStart = 0);
    // Prepares the CTU as the slice decoder would for slice idx.
    void startCtu(uint32_t addr, uint32_t sliceIdx = 0);
    // Prepares every CTU for slice 0 and covers the picture with intra coding
    // units of the given size and QP.
    void startAllIntra(int cuSize, int qp);

    // One coding unit at luma (x, y) of the picture (inside one CTU).
    void setCu(int x, int y, int size, int predMode, int qp, int partMode = PART_2Nx2N, int tuDepth = 0);
    void setMotion(int x, int y, int size, int list, int refIdx, int mvx, int mvy);
    void setCodedLuma(int x, int y, int size, int tuDepth);
    void setPcm(int x, int y, int size);
    void setBypass(int x, int y, int size);

    // Sample content: smooth blocks with steps between them and small noise, so that
    // every kind of filter decision occurs.
    void fillContent(uint32_t seed);
    void fillFlat(int value);
    Pel& at(int comp, int x, int y);
    RefPlane copyPlane(int comp);
    void copyFrom(int comp, const RefPlane& plane);

private:
    struct CuPlace {
        TComDataCU* ctu;
        uint32_t z;
        uint32_t depth;
    };
    CuPlace place(int x, int y, int size);

    FilterGeometry m_geometry;
    TComSliceAccess m_access;
    std::unique_ptr<TComPic> m_pic;
};
