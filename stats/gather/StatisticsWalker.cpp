/*
 * Walks the coding tree of every CTU of a decoded picture and feeds each leaf coding unit, its
 * inter prediction units and its intra transform units into a FrameStatistics block. Positions
 * come from the coding tables: a z-scan unit index maps to a raster index and then to a sample
 * offset within the CTU. gatherStatistics resets the block first, so afterwards it holds only this
 * picture.
 */
#include "stats/gather/StatisticsWalker.h"

#include "common/CodingTables.h"
#include "common/TComDataCU.h"
#include "common/TComDataCUPartition.h"
#include "common/TComPic.h"
#include "stats/gather/FrameStatistics.h"

namespace {

constexpr int kLuma = 0;
constexpr int kChroma = 1;

class Walker {
public:
    Walker(const TComPic& pic, FrameStatistics& statistics)
        : m_pic(pic)
        , m_tables(pic.codingTables())
        , m_statistics(statistics)
        , m_picWidth(pic.picWidth())
        , m_picHeight(pic.picHeight())
        , m_maxSplitDepth(pic.sps().log2DiffMaxMinCodingBlockSize)
        , m_chromaFormatIdc(pic.sps().chromaFormatIdc)
    {
    }

    void run()
    {
        const uint32_t ctuCount = m_pic.picSym().ctuCount();
        for (uint32_t addr = 0; addr < ctuCount; ++addr) {
            const TComDataCU* ctu = m_pic.getCtu(addr);
            // A CTU is walked only if it is present, has depth data and has no more units than the
            // tables hold.
            if (ctu && ctu->cuDepth() && ctu->unitsPerCtu() <= CodingTables::kMaxUnits)
                visitCu(*ctu, 0, 0);
        }
    }

private:
    uint32_t pelX(const TComDataCU& ctu, uint32_t unit) const
    {
        // Maps the z-scan index to a raster index and then to a sample offset, which is added to
        // the CTU's origin.
        return ctu.pelX() + m_tables.rasterToPelX[m_tables.zscanToRaster[unit]];
    }
    uint32_t pelY(const TComDataCU& ctu, uint32_t unit) const
    {
        return ctu.pelY() + m_tables.rasterToPelY[m_tables.zscanToRaster[unit]];
    }

    void visitCu(const TComDataCU& ctu, uint32_t z, uint32_t d)
    {
        const uint32_t size = ctu.ctuWidth() >> d;
        const uint32_t x = pelX(ctu, z);
        const uint32_t y = pelY(ctu, z);
        // A unit crossing the right or bottom picture edge is split whether or not its recorded
        // depth says so.
        const bool onBoundary = x + size - 1 >= m_picWidth || y + (ctu.ctuHeight() >> d) - 1 >= m_picHeight;
        // The split of boundary units stops at the minimum coding unit size.
        const bool canSplit = d < m_maxSplitDepth && d < m_tables.totalDepth;
        if (canSplit && (d < ctu.cuDepth(z) || onBoundary)) {
            // Each child covers a quarter of the parent's units: with 256 units per CTU, children
            // at depth 1 span 64 units and children at depth 2 span 16.
            const uint32_t quarter = ctu.unitsPerCtu() >> (2 * (d + 1));
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t zk = z + k * quarter;
                // Children starting outside the picture are skipped. Worked: with width 1000, a 64
                // CTU at x 960 splits; its right 32 quarter at 992 still crosses the edge and
                // splits again, until an 8x8 unit at 992 ends at 999, inside the picture.
                if (pelX(ctu, zk) < m_picWidth && pelY(ctu, zk) < m_picHeight)
                    visitCu(ctu, zk, d + 1);
            }
            return;
        }
        // A boundary unit that cannot split any further is not counted.
        if (onBoundary)
            return;
        leafCu(ctu, z, d, static_cast<int>(size));
    }

    void leafCu(const TComDataCU& ctu, uint32_t z, uint32_t d, int size)
    {
        const int predMode = ctu.parsedPredMode(z);
        m_statistics.countCodingUnit(
            size, ctu.skipFlag(z), predMode, ctu.partSize(z), ctu.intraDir(kChroma, z), m_chromaFormatIdc);
        if (predMode == MODE_INTER)
            visitInterPus(ctu, z, d);
        else if (predMode == MODE_INTRA)
            visitIntraCu(ctu, z, d, size);
    }

    void visitInterPus(const TComDataCU& ctu, uint32_t z, uint32_t d)
    {
        const int partMode = ctu.partSize(z);
        const uint32_t cuUnits = ctu.cuUnitsAtDepth(d);
        const uint32_t size = ctu.ctuWidth() >> d;
        for (int i = 0; i < puCountOf(partMode); ++i) {
            const PuGeometry pu = puGeometryOf(partMode, i, size, size, cuUnits);
            const uint32_t unit = z + pu.offset;
            // A PU whose first unit lies past the CTU, or whose vertical middle lies below the
            // picture, is not counted.
            if (unit >= ctu.unitsPerCtu() || pelY(ctu, unit) + pu.height / 2 >= m_picHeight)
                continue;
            m_statistics.countInterPredictionUnit(static_cast<int>(pu.width), static_cast<int>(pu.height),
                FrameStatistics::interPuLabel(ctu.skipFlag(unit), ctu.mergeFlag(unit)));
        }
    }

    void visitIntraCu(const TComDataCU& ctu, uint32_t z, uint32_t d, int size)
    {
        // PCM units add no intra mode entries; their coding-unit entries were already counted in
        // leafCu.
        if (ctu.pcmFlag(z))
            return;
        const int partMode = ctu.partSize(z);
        const uint32_t cuUnits = ctu.cuUnitsAtDepth(d);
        const IntraCu cu { z, size, partMode };
        // NxN starts at transform depth 1, with four half-size nodes of a quarter of the units
        // each.
        if (partMode == PART_NxN) {
            const uint32_t half = static_cast<uint32_t>(size) / 2;
            for (uint32_t k = 0; k < 4; ++k)
                visitIntraTu(ctu, cu, 1, k * (cuUnits >> 2), half, cuUnits >> 2);
        } else {
            visitIntraTu(ctu, cu, 0, 0, static_cast<uint32_t>(size), cuUnits);
        }
    }

    // Values of the coding unit that all transform nodes of one walk share.
    struct IntraCu {
        uint32_t firstUnit;
        int size;
        int partMode;
    };

    // Transform node at depth t, first unit z within the coding unit, side
    // w in samples covering `units` units.
    void visitIntraTu(
        const TComDataCU& ctu, const IntraCu& cu, uint32_t t, uint32_t z, uint32_t w, uint32_t units)
    {
        const uint32_t unit = cu.firstUnit + z;
        if (unit >= ctu.unitsPerCtu())
            return;
        // A recorded depth different from t means this node splits into four children, each with a
        // quarter of the units and half the side.
        if (ctu.tuDepth(unit) != t) {
            // A node of one unit cannot split further.
            if (units < 4)
                return;
            for (uint32_t k = 0; k < 4; ++k)
                visitIntraTu(ctu, cu, t + 1, z + k * (units >> 2), w / 2, units >> 2);
            return;
        }
        // The firstUnit passed is z, relative to the coding unit, which countIntraTransformUnit
        // uses to count 2Nx2N luma only once.
        m_statistics.countIntraTransformUnit(cu.size, cu.partMode, z, static_cast<int>(w),
            static_cast<int>(w), ctu.intraDir(kLuma, unit), ctu.intraDir(kChroma, unit), m_chromaFormatIdc);
    }

    const TComPic& m_pic;
    const CodingTables& m_tables;
    FrameStatistics& m_statistics;
    const uint32_t m_picWidth;
    const uint32_t m_picHeight;
    const uint32_t m_maxSplitDepth;
    const int m_chromaFormatIdc;
};

} // namespace

void gatherStatistics(const TComPic& pic, FrameStatistics& statistics)
{
    // Clearing first drops any earlier picture's counts; reset keeps the chart settings.
    statistics.reset();
    Walker(pic, statistics).run();
}
