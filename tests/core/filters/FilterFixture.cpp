/*
 * Builds small pictures for filter tests: an SPS derived from a FilterGeometry, a TComPic created
 * from it, and helpers that write coding unit properties and samples at luma positions. Each
 * coding unit helper goes through place(), which turns a position and size into a CTU, a z-scan
 * unit and a depth, so callers never handle CTU layout. Slices come from slice(), and tests attach
 * CTUs with startCtu() before setting coding units in them. Samples go through at(), and
 * copyPlane() and copyFrom() move whole planes to and from RefPlane for the reference model.
 */
#include "FilterFixture.h"

#include <gtest/gtest.h>

namespace {
// Floor of log2: 16 gives 4, 24 also 4, and any v below 2 gives 0.
int log2Of(int v)
{
    int n = 0;
    while ((1 << (n + 1)) <= v)
        n++;
    return n;
}
} // namespace

TComSPS makeFilterSps(const FilterGeometry& g)
{
    TComSPS sps;
    sps.chromaFormatIdc = g.chromaFormatIdc;
    sps.picWidthInLumaSamples = uint32_t(g.width);
    sps.picHeightInLumaSamples = uint32_t(g.height);
    sps.maxCUWidth = uint32_t(g.ctuSize);
    sps.maxCUHeight = uint32_t(g.ctuSize);
    sps.log2MinCodingBlockSize = uint32_t(log2Of(g.minCuSize));
    // Log2 steps from CTU to minimum coding unit, e.g. 64 and 8 give 6 - 3 = 3.
    sps.log2DiffMaxMinCodingBlockSize = uint32_t(log2Of(g.ctuSize) - log2Of(g.minCuSize));
    // Units of 4 x 4 samples.
    sps.maxTotalCUDepth = uint32_t(log2Of(g.ctuSize) - 2);
    sps.bitDepths[0] = sps.bitDepths[1] = g.bitDepth;
    // PCM sample depths stay at 8 whatever bitDepth is.
    sps.pcmBitDepths[0] = sps.pcmBitDepths[1] = 8;
    sps.pcmEnabledFlag = g.pcmEnabled;
    return sps;
}

FilterPicture::FilterPicture(const FilterGeometry& geometry, const TComPPS& pps, bool useSao)
    : m_geometry(geometry)
    , m_pic(new TComPic())
{
    TComSPS sps = makeFilterSps(geometry);
    sps.useSAO = useSao;
    // A create failure is recorded as a test failure, but construction continues.
    EXPECT_TRUE(m_pic->create(sps, pps, &m_access));
}

TComSlice& FilterPicture::slice(uint32_t idx, uint32_t sliceStart)
{
    // Slices are allocated up to idx, and every call sets the slice start, overwriting any earlier
    // one.
    while (m_pic->sliceCount() <= idx)
        m_pic->allocateNewSlice();
    TComSlice& s = *m_pic->slice(idx);
    s.addresses.sliceStart = sliceStart;
    return s;
}

void FilterPicture::startCtu(uint32_t addr, uint32_t sliceIdx)
{
    // Makes sure the slice exists while keeping its start, so starting CTUs does not undo a start
    // the test set; a missing slice gets start 0.
    slice(sliceIdx, m_pic->slice(sliceIdx) ? m_pic->slice(sliceIdx)->addresses.sliceStart : 0);
    m_pic->setCurrentSliceIdx(sliceIdx);
    ctu(addr).initForCtu(m_pic.get(), addr);
}

void FilterPicture::startAllIntra(int cuSize, int qp)
{
    for (uint32_t a = 0; a < m_pic->picSym().ctuCount(); a++)
        startCtu(a, 0);
    for (int y = 0; y < m_geometry.height; y += cuSize)
        for (int x = 0; x < m_geometry.width; x += cuSize)
            setCu(x, y, cuSize, MODE_INTRA, qp);
}

FilterPicture::CuPlace FilterPicture::place(int x, int y, int size)
{
    const TComPicSym& sym = m_pic->picSym();
    const int ctuSize = m_geometry.ctuSize;
    // CTU address in raster order; with 16-sample CTUs, (24, 8) lies in CTU 1.
    const uint32_t addr = uint32_t(y / ctuSize) * sym.frameWidthInCtus() + uint32_t(x / ctuSize);
    const CodingTables& tables = sym.codingTables();
    const uint32_t unit = sym.minUnitWidth();
    // Position inside the CTU in minimum units, raster order, then mapped to z-scan for the CTU's
    // per-unit data.
    const uint32_t raster = uint32_t(y % ctuSize) / unit * tables.unitsPerRow + uint32_t(x % ctuSize) / unit;
    // Depth counts halvings from CTU size: an 8 block in a 16 CTU has depth 1.
    return CuPlace { m_pic->getCtu(addr), tables.rasterToZscan[raster], uint32_t(log2Of(ctuSize / size)) };
}

void FilterPicture::setCu(int x, int y, int size, int predMode, int qp, int partMode, int tuDepth)
{
    const CuPlace p = place(x, y, size);
    p.ctu->setCuDepth(int(p.depth), p.z);
    p.ctu->setSize(size, size, p.z, p.depth);
    p.ctu->setPartSize(partMode, p.z, p.depth);
    p.ctu->setPredMode(predMode, p.z, p.depth);
    p.ctu->setQp(qp, p.z, p.depth);
    p.ctu->setTuDepth(tuDepth, p.z, p.depth);
}

void FilterPicture::setMotion(int x, int y, int size, int list, int refIdx, int mvx, int mvy)
{
    // A square block of 2Nx2N prediction at (x, y), written as a coding unit region.
    const CuPlace p = place(x, y, size);
    MotionEntry entry;
    entry.mv = MotionVector(mvx, mvy);
    entry.refIdx = refIdx;
    // The part size is 2Nx2N only while the motion is written, so the whole block is filled as one
    // prediction unit; the coding unit's own mode is then restored.
    const int8_t mode = p.ctu->partSize(p.z);
    p.ctu->setPartSize(PART_2Nx2N, p.z, p.depth);
    p.ctu->setPuMotion(list, entry, MotionVector(), p.z, p.depth, 0);
    p.ctu->setPartSize(mode, p.z, p.depth);
}

void FilterPicture::setCodedLuma(int x, int y, int size, int tuDepth)
{
    const CuPlace p = place(x, y, size);
    // tuDepth 0 writes the value 1.
    p.ctu->setCbf(1 << tuDepth, COMPONENT_Y, p.z, p.ctu->cuUnitsAtDepth(p.depth));
}

void FilterPicture::setPcm(int x, int y, int size)
{
    const CuPlace p = place(x, y, size);
    p.ctu->setPcmFlag(true, p.z, p.depth);
}

void FilterPicture::setBypass(int x, int y, int size)
{
    const CuPlace p = place(x, y, size);
    p.ctu->setTransquantBypass(true, p.z, p.depth);
}

Pel& FilterPicture::at(int comp, int x, int y)
{
    return planes().origin(comp)[y * planes().stride(comp) + x];
}

void FilterPicture::fillContent(uint32_t seed)
{
    // The seed is mixed into the state, and next() advances a linear congruential generator and
    // returns its upper 16 bits, so a given seed always gives the same samples.
    uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 16;
    };
    // Values are built for 8 bits and scaled, e.g. by 4 at 10 bits.
    const int scale = 1 << (m_geometry.bitDepth - 8);
    for (int comp = 0; comp < planes().validComponents(); comp++) {
        const int w = planes().width(comp), h = planes().height(comp);
        // Level and slope per 4 x 4 block; steps between blocks vary from none to large.
        const int bw = (w + 3) / 4, bh = (h + 3) / 4;
        std::vector<int> level(size_t(bw) * bh), slope(size_t(bw) * bh);
        for (size_t i = 0; i < level.size(); i++) {
            // Levels range from 100 to 132, slopes from -1 to 1 and noise is ±1, so 8-bit samples
            // stay within 96 to 136.
            level[i] = 100 + int(next() % 5) * int(next() % 9);
            slope[i] = int(next() % 3) - 1;
        }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const size_t b = size_t(y / 4) * bw + size_t(x / 4);
                const int noise = int(next() % 3) - 1;
                at(comp, x, y) = Pel((level[b] + slope[b] * (x % 4) + noise) * scale);
            }
    }
}

void FilterPicture::fillFlat(int value)
{
    for (int comp = 0; comp < planes().validComponents(); comp++)
        for (int y = 0; y < planes().height(comp); y++)
            for (int x = 0; x < planes().width(comp); x++)
                at(comp, x, y) = Pel(value);
}

RefPlane FilterPicture::copyPlane(int comp)
{
    // Components beyond validComponents, such as chroma in 4:0:0, give an empty plane.
    if (comp >= planes().validComponents())
        return RefPlane();
    RefPlane plane(planes().width(comp), planes().height(comp));
    for (int y = 0; y < plane.height; y++)
        for (int x = 0; x < plane.width; x++)
            plane.at(x, y) = at(comp, x, y);
    return plane;
}

void FilterPicture::copyFrom(int comp, const RefPlane& plane)
{
    // The size comes from the given plane, not from the picture.
    for (int y = 0; y < plane.height; y++)
        for (int x = 0; x < plane.width; x++)
            at(comp, x, y) = Pel(plane.at(x, y));
}
