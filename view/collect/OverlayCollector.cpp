/*
 * Walks each CTU of a picture as a quadtree. Coding units split down to leaves, and each leaf is
 * read through a per-depth scratch TComDataCU attached to the CTU. Inter leaves fan out to
 * prediction units and then to the transform tree, while intra leaves go straight to the transform
 * tree. Each step appends lines, rectangles and texts to the layers that collect was given. Where
 * the probe point falls inside a block, the step also fills the selection record and the CU, PU
 * and TU highlight rectangles. collect stores the picture, probe, layers, selection and statistics
 * in members, and the visit methods read them from there.
 */
#include "view/collect/OverlayCollector.h"

#include <algorithm>
#include <cstdio>

#include "common/TComDataCU.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "stats/gather/FrameStatistics.h"
#include "view/collect/SelectionRows.h"

namespace {

// Prediction-mode and partition codes as parsedPredMode and partSize report them.
constexpr int kInter = 0;
constexpr int kIntra = 1;
constexpr int kPart2Nx2N = 0;
constexpr int kPartNxN = 3;

std::string format(const char* fmt, int a)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

std::string formatSize(int w, int h)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dx%d", w, h);
    return buf;
}

SelectionRect toSelection(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return SelectionRect { double(x), double(y), double(w), double(h) };
}

} // namespace

OverlayCollector::OverlayCollector() = default;

OverlayCollector::~OverlayCollector() { releaseViews(); }

void OverlayCollector::releaseViews()
{
    // destroy() is called on each scratch view before the vector frees it.
    for (auto& view : m_views)
        view->destroy();
    m_views.clear();
}

void OverlayCollector::clearHighlights()
{
    m_selCuRect = m_selPuRect = m_selTuRect = SelectionRect {};
}

void OverlayCollector::buildCtuGrid(const TComPic* pic, OverlayLayers& layers)
{
    layers.ctuGridLines.clear();
    if (!pic)
        return;
    const int32_t n = static_cast<int32_t>(pic->sps().maxCUWidth);
    const int32_t w = static_cast<int32_t>(pic->picWidth());
    const int32_t h = static_cast<int32_t>(pic->picHeight());
    if (n <= 0)
        return;
    // Only interior lines are drawn: with 64-pixel CTUs a 1920x1080 picture gets 16 horizontal
    // lines (64 to 1024) and 29 vertical ones (64 to 1856).
    for (int32_t y = n; y < h; y += n)
        layers.ctuGridLines.push_back({ 0, y, w, y });
    for (int32_t x = n; x < w; x += n)
        layers.ctuGridLines.push_back({ x, 0, x, h });
}

void OverlayCollector::ensureViews(const TComPic& pic)
{
    const TComPicSym& sym = pic.picSym();
    const uint32_t depth = std::min<uint32_t>(sym.totalDepth(), CodingTables::kMaxDepth);
    const int chroma = pic.sps().chromaFormatIdc;
    // Views carry over between pictures while CTU width, capped depth and chroma format all match;
    // any difference rebuilds all of them.
    if (!m_views.empty() && m_viewCtuWidth == sym.ctuWidth() && m_viewDepth == depth && m_viewChroma == chroma)
        return;
    releaseViews();
    m_viewCtuWidth = sym.ctuWidth();
    m_viewDepth = depth;
    m_viewChroma = chroma;
    const uint32_t unitSize = sym.ctuWidth() >> depth;
    for (uint32_t d = 0; d <= depth; ++d) {
        auto view = std::make_unique<TComDataCU>();
        // The view for depth d covers a block of ctuWidth >> d holding 4^(depth - d) units: with
        // depth 4, d 0 gets 256 units and d 4 gets one.
        view->create(static_cast<ChromaFormat>(chroma & 3), 1u << (2 * (depth - d)), sym.ctuWidth() >> d,
            sym.ctuHeight() >> d, true, unitSize);
        m_views.push_back(std::move(view));
    }
}

bool OverlayCollector::hits(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    if (!m_probe.active)
        return false;
    const uint32_t mx = static_cast<uint32_t>(m_probe.x);
    const uint32_t my = static_cast<uint32_t>(m_probe.y);
    // The test is half-open. A negative probe coordinate wraps to a large unsigned value and so
    // fails the upper bound.
    return mx >= uint32_t(x) && my >= uint32_t(y) && mx < uint32_t(x + w) && my < uint32_t(y + h);
}

void OverlayCollector::collect(const TComPic* pic, const SelectionProbe& probe, OverlayLayers& layers,
    SelectionInfo& selection, FrameStatistics* statistics)
{
    // The grid is kept because buildCtuGrid builds it on its own.
    layers.clearAllButGrid();
    clearHighlights();
    selection.clearLists();
    if (statistics)
        statistics->reset();
    m_pic = pic;
    m_probe = probe;
    m_layers = &layers;
    m_selection = &selection;
    m_statistics = statistics;
    if (!pic)
        return;
    m_picWidth = static_cast<int32_t>(pic->picWidth());
    m_picHeight = static_cast<int32_t>(pic->picHeight());
    const uint32_t count = pic->picSym().ctuCount();
    for (uint32_t addr = 0; addr < count; ++addr) {
        // The pass only reads; attaching a view needs a mutable object.
        TComDataCU* ctu = const_cast<TComPic*>(pic)->getCtu(addr);
        if (ctu)
            visitCu(*ctu, 0, 0);
    }
}

void OverlayCollector::visitCu(TComDataCU& ctu, uint32_t z, uint32_t d)
{
    const TComPic& pic = *m_pic;
    const CodingTables& tables = pic.codingTables();
    // A slice's own SPS is preferred over the picture's.
    const TComSPS& sps = (ctu.slice() && ctu.slice()->sps) ? *ctu.slice()->sps : pic.sps();
    // Keeps the table lookups below in range.
    if (z >= tables.unitsPerCtu || d > tables.totalDepth)
        return;
    const int32_t s = static_cast<int32_t>(ctu.ctuWidth() >> d);
    const int32_t sh = static_cast<int32_t>(ctu.ctuHeight() >> d);
    const uint32_t raster = tables.zscanToRaster[z];
    const int32_t x = static_cast<int32_t>(ctu.pelX() + tables.rasterToPelX[raster]);
    const int32_t y = static_cast<int32_t>(ctu.pelY() + tables.rasterToPelY[raster]);

    // A CU crossing the right or bottom picture edge is split whatever its coded depth, as in
    // HEVC's implicit boundary split.
    const bool onBoundary = x + s - 1 >= int32_t(sps.picWidthInLumaSamples)
        || y + sh - 1 >= int32_t(sps.picHeightInLumaSamples);
    const bool split = (d < ctu.cuDepth(z) && d < sps.log2DiffMaxMinCodingBlockSize) || onBoundary;
    if (split) {
        // A CU that would split past the tables' depth is dropped with no overlay.
        if (d >= tables.totalDepth)
            return;
        // Both split lines sit at half the width, so the CU is taken as square; lines on or past
        // the picture edge are skipped, and others are clipped to it.
        const int32_t h = s / 2;
        if (y + h < m_picHeight)
            m_layers->cuSplitLines.push_back({ x, y + h, std::min(x + s, m_picWidth), y + h });
        if (x + h < m_picWidth)
            m_layers->cuSplitLines.push_back({ x + h, y, x + h, std::min(y + s, m_picHeight) });
        // Quadrants follow z-order: with 256 units per CTU, at d 0 each quarter is 64 units, so
        // children start at z, z + 64, z + 128 and z + 192.
        const uint32_t quarter = tables.unitsPerCtu >> (2 * (d + 1));
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t zk = z + k * quarter;
            const uint32_t rk = tables.zscanToRaster[zk];
            // A quadrant is visited only when its top-left corner lies inside the picture.
            if (ctu.pelX() + tables.rasterToPelX[rk] < sps.picWidthInLumaSamples
                && ctu.pelY() + tables.rasterToPelY[rk] < sps.picHeightInLumaSamples)
                visitCu(ctu, zk, d + 1);
        }
        return;
    }

    ensureViews(pic);
    if (d >= m_views.size())
        return;
    TComDataCU& v = *m_views[d];
    // After attaching, index 0 on the view refers to this CU's first unit.
    v.attachView(ctu, z);

    if (hits(x, y, s, s)) {
        m_selCuRect = toSelection(x, y, s, s);
        m_selection->ctbAddrText = format("%d", int(ctu.ctuAddr()));
        m_selection->cuSizeText = formatSize(s, s);
        m_selection->cuDepthText = format("%d", int(d));
        m_selection->zScanText = format("%d", int(z));
        m_selection->predModeText = v.parsedPredMode(0) == kIntra ? "INTRA" : "INTER";
    }
    // QP texts and rectangles are appended in pairs, so equal indexes match.
    m_layers->qpTexts.push_back(format("QP: %d", v.qp(0)));
    m_layers->qpRects.push_back({ x, y, s, s });
    if (m_statistics)
        m_statistics->countCodingUnit(s, v.skipFlag(0), v.parsedPredMode(0), v.partSize(0), v.intraDir(1, 0),
            m_pic->sps().chromaFormatIdc);

    // Modes other than inter and intra get no PU or TU overlays.
    const int mode = v.parsedPredMode(0);
    if (mode == kInter) {
        visitInterPus(v);
        visitTransformNode(v, false, 0, 0, x, y, s, s);
    } else if (mode == kIntra) {
        visitIntraCu(v, x, y);
    }
}

void OverlayCollector::visitInterPus(const TComDataCU& v)
{
    const CodingTables& tables = m_pic->codingTables();
    const int count = v.puCount(0);
    for (int i = 0; i < count; ++i) {
        const PuGeometry g = v.puGeometry(uint32_t(i));
        const uint32_t o = g.offset;
        if (o >= v.partCount())
            continue;
        // The PU's z-order offset becomes a pixel position relative to the CU's first unit, which
        // is then added to the CU's origin.
        const uint32_t raster = tables.zscanToRaster[(v.firstPartIdx() + o) % tables.unitsPerCtu];
        const uint32_t cuRaster = tables.zscanToRaster[v.firstPartIdx()];
        const int32_t px = int32_t(v.pelX() + tables.rasterToPelX[raster] - tables.rasterToPelX[cuRaster]);
        const int32_t py = int32_t(v.pelY() + tables.rasterToPelY[raster] - tables.rasterToPelY[cuRaster]);
        const int32_t w = int32_t(g.width);
        const int32_t h = int32_t(g.height);
        // A PU whose middle row lies below the picture is skipped entirely: no line, text,
        // rectangle or count.
        if (py + h / 2 >= m_picHeight)
            continue;
        // Only inner edges are drawn. A PU off the CU's left edge draws its left side, a lower one
        // at the left edge draws its top, and the first PU draws nothing.
        if (px != int32_t(v.pelX()))
            m_layers->puLines.push_back({ px, py, px, py + h });
        else if (py != int32_t(v.pelY()))
            m_layers->puLines.push_back({ px, py, std::min(px + w, m_picWidth), py });

        if (hits(px, py, w, h)) {
            m_selection->zScanText = format("%d", int(v.firstPartIdx() + o));
            m_selPuRect = toSelection(px, py, w, h);
            m_selection->puShapeText = partModeName(v.partSize(0));
            m_selection->puSizeText = formatSize(w, h);
            listCuSyntax(v, 0, *m_selection);
            listPuSyntax(v, o, *m_selection);
        }

        // Labels, motion texts, both vector lines and rectangles are appended once per drawn PU,
        // keeping their indexes aligned.
        const char* label = v.skipFlag(o) ? "SKIP" : (v.mergeFlag(o) ? "MERGE" : "AMVP");
        m_layers->interTexts.push_back(label);
        if (m_statistics)
            m_statistics->countInterPredictionUnit(w, h, FrameStatistics::interPuLabel(v.skipFlag(o), v.mergeFlag(o)));

        const MotionVector a = v.displayMotion(0).mv(o);
        const MotionVector b = v.displayMotion(1).mv(o);
        char text[96];
        std::snprintf(text, sizeof text, "L0: %d, %d\nL1: %d, %d", a.hor, a.ver, b.hor, b.ver);
        m_layers->mvTexts.push_back(text);
        const int32_t cx = px + w / 2;
        const int32_t cy = py + h / 2;
        // Vectors are divided by 4, from quarter-sample units, with integer division truncating
        // toward zero.
        m_layers->mvLinesL0.push_back({ cx, cy, cx + a.hor / 4, cy + a.ver / 4 });
        m_layers->mvLinesL1.push_back({ cx, cy, cx + b.hor / 4, cy + b.ver / 4 });
        m_layers->puRects.push_back({ px, py, w, h });
    }
}

void OverlayCollector::visitIntraCu(const TComDataCU& v, int32_t x, int32_t y)
{
    // PCM CUs get no PU or TU overlay.
    if (v.pcmFlag(0))
        return;
    const int32_t w = v.cuWidth(0);
    const int32_t h = v.cuHeight(0);
    // For NxN, the centre cross is both the PU boundary and an inferred TU split, so the four
    // transform subtrees start at depth 1.
    if (v.partSize(0) == kPartNxN) {
        if (y + h / 2 < m_picHeight) {
            const OverlayLine line { x, y + h / 2, std::min(x + w, m_picWidth), y + h / 2 };
            m_layers->puLines.push_back(line);
            m_layers->tuInferredLines.push_back(line);
        }
        if (x + w / 2 < m_picWidth) {
            const OverlayLine line { x + w / 2, y, x + w / 2, std::min(y + w, m_picHeight) };
            m_layers->puLines.push_back(line);
            m_layers->tuInferredLines.push_back(line);
        }
        const uint32_t quarter = v.partCount() >> 2;
        const int32_t hw = w / 2, hh = h / 2;
        visitTransformNode(v, true, 1, 0, x, y, hw, hh);
        visitTransformNode(v, true, 1, quarter, x + hw, y, hw, hh);
        visitTransformNode(v, true, 1, 2 * quarter, x, y + hh, hw, hh);
        visitTransformNode(v, true, 1, 3 * quarter, x + hw, y + hh, hw, hh);
    } else {
        visitTransformNode(v, true, 0, 0, x, y, w, h);
    }
}

void OverlayCollector::visitTransformNode(const TComDataCU& v, bool intra, uint32_t t, uint32_t z, int32_t x,
    int32_t y, int32_t w, int32_t h)
{
    if (z >= v.partCount())
        return;
    // A quarter of the CU's units at the next transform depth; from depth 8 on it is 0, which
    // stops the split.
    const uint32_t quarter = t < 8 ? v.partCount() >> (2 * (t + 1)) : 0;
    // A node splits while the TU depth recorded at its first unit differs from t and it is at
    // least 8 wide, so 4x4 is the smallest node.
    if (v.tuDepth(z) != t && quarter > 0 && w >= 8) {
        // A 64x64 block exceeds HEVC's largest transform, so its split is drawn as inferred rather
        // than coded.
        auto& splitLayer = (w == 64 && h == 64) ? m_layers->tuInferredLines : m_layers->tuSplitLines;
        if (y + h / 2 < m_picHeight) {
            const OverlayLine line { x, y + h / 2, std::min(x + w, m_picWidth), y + h / 2 };
            if (intra)
                m_layers->intraTuLines.push_back(line);
            splitLayer.push_back(line);
        }
        if (x + w / 2 < m_picWidth) {
            const OverlayLine line { x + w / 2, y, x + w / 2, std::min(y + h, m_picHeight) };
            if (intra)
                m_layers->intraTuLines.push_back(line);
            splitLayer.push_back(line);
        }
        const int32_t hw = w / 2, hh = h / 2;
        visitTransformNode(v, intra, t + 1, z, x, y, hw, hh);
        visitTransformNode(v, intra, t + 1, z + quarter, x + hw, y, hw, hh);
        visitTransformNode(v, intra, t + 1, z + 2 * quarter, x, y + hh, hw, hh);
        visitTransformNode(v, intra, t + 1, z + 3 * quarter, x + hw, y + hh, hw, hh);
        return;
    }

    const bool hit = hits(x, y, w, h);
    // This runs after visitCu's fill, so the TU's z index and texts replace the CU's.
    if (hit) {
        SelectionInfo& sel = *m_selection;
        listCuSyntax(v, 0, sel);
        if (intra)
            listPuSyntax(v, z, sel);
        listTuSyntax(v, z, t, uint32_t(w), sel);
        sel.zScanText = format("%d", int(v.firstPartIdx() + z));
        m_selTuRect = toSelection(x, y, w, h);
        if (intra) {
            m_selPuRect = m_selTuRect;
            if (v.partSize(0) == kPart2Nx2N) {
                sel.puShapeText = "2Nx2N";
                sel.puSizeText = formatSize(v.cuWidth(0), v.cuHeight(0));
            } else {
                sel.puShapeText = "NxN";
                sel.puSizeText = formatSize(v.cuWidth(0) / 2, v.cuHeight(0) / 2);
            }
        }
        sel.tuSizeText = formatSize(w, h);
        sel.tuDepthText = format("%d", int(t));
    }
    // Inter TUs add only selection data.
    if (!intra)
        return;

    const int m = v.intraDir(0, z);
    std::string text;
    OverlayLine line;
    // Mode 0 is planar and 1 is DC. Angular modes 2 to 18 start on the left edge, rising as the
    // mode grows: 2 at the bottom, 10 at mid-height, 18 at the top. Modes 19 to 34 run along the
    // top edge, with 26 at mid-width and 34 at the right.
    if (m == 0) {
        text = "PL";
    } else if (m == 1) {
        text = "DC";
    } else if (m <= 34) {
        text = format("%d", m);
        int32_t ex, ey;
        if (m <= 18) {
            ex = x;
            ey = static_cast<int32_t>(y + h - (m - 2) * double(h) / 16);
        } else {
            ex = static_cast<int32_t>(x + w + (m - 34) * double(w) / 16);
            ey = y;
        }
        line = OverlayLine { ex, ey, x + w / 2, y + h / 2 };
    } else {
        text = format("%d", m);
    }
    m_layers->intraTexts.push_back(std::move(text));
    m_layers->intraRects.push_back({ x, y, w, h });
    // Planar, DC and out-of-range modes push a default line, keeping the three intra lists aligned
    // per TU.
    m_layers->intraLines.push_back(line);
    if (m_statistics)
        m_statistics->countIntraTransformUnit(v.cuWidth(0), v.partSize(0), z, w, h, m, v.intraDir(1, z),
            m_pic->sps().chromaFormatIdc);
}
