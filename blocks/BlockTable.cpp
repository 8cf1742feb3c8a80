/*
 * Flattens a decoded picture's CTUs into BlockRow rows and turns the rows into CSV text. Walker
 * walks each CTU's coding quadtree in z-order. For each CU it appends the CU row, then its PU
 * rows, then its TU rows when there is residual, so a CU's parts always follow it. listBlocks runs
 * the walk and attaches per-CU bits from the picture's own analysis record. blockFields and
 * blocksCsv render rows in the column order of blockColumns.
 */
#include "blocks/BlockTable.h"

#include <algorithm>
#include <cstdio>

#include "analysis/PictureAnalysis.h"
#include "common/CodingTables.h"
#include "common/TComDataCU.h"
#include "common/TComDataCUPartition.h"
#include "common/TComPic.h"
#include "view/collect/SelectionRows.h"

namespace {

// Appends rows to the vector it is given; the vector and the picture must outlive the walk.
class Walker {
public:
    Walker(const TComPic& pic, std::vector<BlockRow>& rows)
        : m_pic(pic)
        , m_tables(pic.codingTables())
        , m_rows(rows)
        , m_width(pic.picWidth())
        , m_height(pic.picHeight())
        , m_maxSplitDepth(pic.sps().log2DiffMaxMinCodingBlockSize)
        , m_chroma(pic.sps().chromaFormatIdc != 0)
    {
    }

    void run()
    {
        for (uint32_t addr = 0; addr < m_pic.picSym().ctuCount(); ++addr) {
            const TComDataCU* ctu = m_pic.getCtu(addr);
            // Skips CTUs that are absent, that have no depth array, or that have more units than
            // the coding tables index.
            if (ctu && ctu->cuDepth() && ctu->unitsPerCtu() <= CodingTables::kMaxUnits)
                visitCu(*ctu, 0, 0);
        }
    }

private:
    // A z-scan unit is mapped to a raster index, then to a pixel offset inside the CTU, then the
    // CTU origin is added.
    int pelX(const TComDataCU& ctu, uint32_t unit) const
    {
        return int(ctu.pelX() + m_tables.rasterToPelX[m_tables.zscanToRaster[unit]]);
    }
    int pelY(const TComDataCU& ctu, uint32_t unit) const
    {
        return int(ctu.pelY() + m_tables.rasterToPelY[m_tables.zscanToRaster[unit]]);
    }

    // Visits the coding node at depth d whose first unit is z. Its side is the CTU width shifted
    // by d, so a 64 CTU gives 16 at d=2.
    void visitCu(const TComDataCU& ctu, uint32_t z, uint32_t d)
    {
        const int size = int(ctu.ctuWidth() >> d);
        const int x = pelX(ctu, z), y = pelY(ctu, z);
        const bool onBoundary = x + size > int(m_width) || y + int(ctu.ctuHeight() >> d) > int(m_height);
        const bool canSplit = d < m_maxSplitDepth && d < m_tables.totalDepth;
        // Splits where the stored depth is deeper or the node crosses the picture edge (a forced
        // split), as long as both the SPS and the tables allow another level.
        if (canSplit && (d < ctu.cuDepth(z) || onBoundary)) {
            // Units per child: with 256 units per CTU, d=0 gives 64 and d=1 gives 16.
            const uint32_t quarter = ctu.unitsPerCtu() >> (2 * (d + 1));
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t zk = z + k * quarter;
                // Children that start outside the picture are not visited.
                if (pelX(ctu, zk) < int(m_width) && pelY(ctu, zk) < int(m_height))
                    visitCu(ctu, zk, d + 1);
            }
            return;
        }
        // A node still crossing the edge when it can split no further gets no row.
        if (onBoundary)
            return;
        BlockRow cu = unitRow(ctu, BlockKind::Cu, z, x, y, size, size, int(d));
        m_rows.push_back(cu);
        // predMode 0 is taken as inter and 1 as intra, as predictionName names them. Skipped CUs
        // get PU rows but no TU rows.
        if (cu.predMode == 0) {
            visitInterPus(ctu, z, d, cu);
            if (!cu.skip)
                visitTu(ctu, cu, 0, z, x, y, size, ctu.cuUnitsAtDepth(d));
        } else if (cu.predMode == 1) {
            visitIntra(ctu, z, d, cu);
        }
    }

    BlockRow unitRow(
        const TComDataCU& ctu, BlockKind kind, uint32_t unit, int x, int y, int w, int h, int depth)
    {
        BlockRow row;
        row.kind = kind;
        row.ctu = int(ctu.ctuAddr());
        row.x = x, row.y = y, row.width = w, row.height = h;
        row.depth = depth;
        // The parsed prediction mode is preferred whenever the CTU holds that array.
        row.predMode = ctu.parsedPredMode() ? ctu.parsedPredMode(unit) : ctu.predMode(unit);
        row.skip = ctu.skipFlag(unit);
        row.transquantBypass = ctu.transquantBypass(unit);
        row.pcm = ctu.pcmFlag(unit);
        row.partMode = ctu.partSize(unit);
        row.qp = ctu.qp(unit);
        // Intra directions are filled only for intra units, and the chroma direction only when the
        // picture has chroma.
        if (row.predMode == 1) {
            row.intraLuma = ctu.intraDir(0, unit);
            if (m_chroma)
                row.intraChroma = ctu.intraDir(1, unit);
        }
        return row;
    }

    void visitInterPus(const TComDataCU& ctu, uint32_t z, uint32_t d, const BlockRow& cu)
    {
        const uint32_t cuUnits = ctu.cuUnitsAtDepth(d);
        for (int i = 0; i < puCountOf(cu.partMode); ++i) {
            // The CU is square, so its width is passed as both dimensions.
            const PuGeometry g
                = puGeometryOf(cu.partMode, uint32_t(i), uint32_t(cu.width), uint32_t(cu.width), cuUnits);
            const uint32_t unit = z + g.offset;
            // Skips PUs whose first unit lies beyond the CTU or whose origin lies outside the
            // picture.
            if (unit >= ctu.unitsPerCtu())
                continue;
            const int px = pelX(ctu, unit), py = pelY(ctu, unit);
            if (py >= int(m_height) || px >= int(m_width))
                continue;
            BlockRow pu = unitRow(ctu, BlockKind::Pu, unit, px, py, int(g.width), int(g.height), cu.depth);
            pu.merge = ctu.skipFlag(unit) || ctu.mergeFlag(unit) ? 1 : 0;
            for (int list = 0; list < 2; list++) {
                // Display motion is used when it has a motion vector array; otherwise the decoded
                // motion is used.
                const TComMvStore& store
                    = ctu.displayMotion(list).mv() ? ctu.displayMotion(list) : ctu.motion(list);
                if (!store.mv() || !store.refIdx())
                    continue;
                pu.refIdx[list] = store.refIdx(unit);
                // A negative refIdx marks the list as unused, and its motion vector is left unset.
                if (pu.refIdx[list] >= 0) {
                    pu.mvHor[list] = store.mv(unit).hor;
                    pu.mvVer[list] = store.mv(unit).ver;
                }
            }
            m_rows.push_back(pu);
        }
    }

    void visitIntra(const TComDataCU& ctu, uint32_t z, uint32_t d, const BlockRow& cu)
    {
        const uint32_t cuUnits = ctu.cuUnitsAtDepth(d);
        // NxN gives four square PUs of half the CU width, each starting a quarter of the CU's
        // units further on.
        if (cu.partMode == PART_NxN) {
            const int half = cu.width / 2;
            for (uint32_t k = 0; k < 4; k++) {
                const uint32_t unit = z + k * (cuUnits >> 2);
                m_rows.push_back(unitRow(
                    ctu, BlockKind::Pu, unit, pelX(ctu, unit), pelY(ctu, unit), half, half, cu.depth));
            }
        } else {
            m_rows.push_back(unitRow(ctu, BlockKind::Pu, z, cu.x, cu.y, cu.width, cu.width, cu.depth));
        }
        // PCM CUs have no transform tree, so they get no TU rows.
        if (!ctu.pcmFlag(z))
            visitTu(ctu, cu, 0, z, cu.x, cu.y, cu.width, cuUnits);
    }

    // Transform node at depth t with first unit z, side w, covering `units` units.
    void visitTu(const TComDataCU& ctu, const BlockRow& cu, uint32_t t, uint32_t z, int x, int y, int w,
        uint32_t units)
    {
        if (z >= ctu.unitsPerCtu() || x >= int(m_width) || y >= int(m_height))
            return;
        // Splits while the stored transform depth at z is deeper than t. Requiring at least 4
        // units keeps each quarter nonzero. For example, a TU 32 wide over 64 units becomes four
        // TUs 16 wide over 16 units, visited top-left, top-right, bottom-left, bottom-right.
        if (ctu.tuDepth(z) > t && units >= 4) {
            const int h = w / 2;
            const uint32_t q = units >> 2;
            visitTu(ctu, cu, t + 1, z, x, y, h, q);
            visitTu(ctu, cu, t + 1, z + q, x + h, y, h, q);
            visitTu(ctu, cu, t + 1, z + 2 * q, x, y + h, h, q);
            visitTu(ctu, cu, t + 1, z + 3 * q, x + h, y + h, h, q);
            return;
        }
        BlockRow tu = unitRow(ctu, BlockKind::Tu, z, x, y, w, w, int(t));
        tu.depth = int(t);
        // Only the luma cbf is set when there is no chroma.
        for (int c = 0; c < (m_chroma ? 3 : 1); c++)
            tu.cbf[c] = ctu.cbfAtDepth(c, z, t) ? 1 : 0;
        m_rows.push_back(tu);
    }

    const TComPic& m_pic;
    const CodingTables& m_tables;
    std::vector<BlockRow>& m_rows;
    const uint32_t m_width, m_height, m_maxSplitDepth;
    const bool m_chroma;
};

} // namespace

std::vector<BlockRow> listBlocks(const TComPic& picture)
{
    std::vector<BlockRow> rows;
    Walker(picture, rows).run();
    // The bits, when the picture's record is its own (records are reused).
    const PictureAnalysis* record = picture.analysis();
    // Bits are attached only when the POC matches too and the capture recorded bits. Only CU rows
    // get them, looked up by the CU's top-left sample.
    if (record && record->picture() == &picture && record->poc() == picture.poc() && record->options().bits) {
        for (BlockRow& row : rows) {
            if (row.kind != BlockKind::Cu)
                continue;
            // A CU missing from the record keeps its bits unset.
            if (const CuBits* cu = record->cuAt(row.x, row.y)) {
                row.bitsPrediction = cu->prediction;
                row.bitsResidual = cu->residual;
            }
        }
    }
    return rows;
}

const char* blockKindName(BlockKind kind)
{
    return kind == BlockKind::Cu ? "CU" : kind == BlockKind::Pu ? "PU" : "TU";
}

const char* predictionName(const BlockRow& row)
{
    if (row.predMode == 1)
        return "INTRA";
    return row.skip ? "SKIP" : "INTER";
}

const char* interLabel(const BlockRow& row)
{
    if (row.kind != BlockKind::Pu || row.predMode != 0)
        return "";
    return row.skip ? "SKIP" : row.merge == 1 ? "MERGE" : "AMVP";
}

const std::vector<std::string>& blockColumns()
{
    static const std::vector<std::string> columns { "kind", "ctu", "x", "y", "width", "height", "depth",
        "pred", "part", "qp", "bypass", "intra_luma", "intra_chroma", "inter", "ref_l0", "mv_l0_x", "mv_l0_y",
        "ref_l1", "mv_l1_x", "mv_l1_y", "cbf_y", "cbf_cb", "cbf_cr", "bits", "bits_pred", "bits_resid" };
    return columns;
}

std::vector<std::string> blockFields(const BlockRow& r)
{
    std::vector<std::string> f;
    f.reserve(blockColumns().size());
    // An absent value becomes an empty field, so the CSV shows a blank cell rather than a
    // sentinel.
    auto number
        = [&f](int value, bool present) { f.push_back(present ? std::to_string(value) : std::string()); };
    f.push_back(blockKindName(r.kind));
    for (int v : { r.ctu, r.x, r.y, r.width, r.height, r.depth })
        number(v, true);
    f.push_back(predictionName(r));
    f.push_back(partModeName(r.partMode));
    number(r.qp, true);
    number(r.transquantBypass ? 1 : 0, true);
    number(r.intraLuma, r.intraLuma >= 0);
    number(r.intraChroma, r.intraChroma >= 0);
    f.push_back(interLabel(r));
    // Reference index and both motion vector parts are blank together when the list is unused.
    for (int list = 0; list < 2; list++) {
        const bool used = r.refIdx[list] >= 0;
        number(r.refIdx[list], used);
        number(r.mvHor[list], used);
        number(r.mvVer[list], used);
    }
    for (int c = 0; c < 3; c++)
        number(r.cbf[c], r.cbf[c] >= 0);
    // Total, prediction and residual bits, with two decimals (12.5 gives 12.50). All three stay
    // blank unless the row has bits.
    for (double bits : { r.bits(), r.bitsPrediction, r.bitsResidual }) {
        char text[32] = "";
        if (r.hasBits())
            std::snprintf(text, sizeof text, "%.2f", bits);
        f.push_back(text);
    }
    // 26 fields, one for each name in blockColumns and in the same order.
    return f;
}

// The header line comes first, then one line per row, each ending in a newline, with fields joined
// by commas as they are.
std::string blocksCsv(const std::vector<BlockRow>& rows)
{
    std::string out;
    auto line = [&out](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); i++) {
            if (i)
                out += ',';
            out += fields[i];
        }
        out += '\n';
    };
    line(blockColumns());
    for (const BlockRow& r : rows)
        line(blockFields(r));
    return out;
}
