/*
 * Sample adaptive offset for a decoded picture, done in two passes over CTU rows. beginPicture
 * clears the per-CTU resolved parameters and sizes the per-thread scratch and the edge-line
 * stores. resolveCtu turns each CTU's parsed parameters into scaled offsets, copying merges from
 * the left or above CTU already resolved. applySao first saves every row's boundary lines as
 * deblocked, then filters rows serially or on a pool, reading neighbours from those lines, a kept
 * left column and the still unfiltered right CTU. restoreCodingUnits copies stored PCM or
 * transquant-bypass samples back into the planes.
 */
#include "common/TComSampleAdaptiveOffset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/SaoKernels.h"
#include "common/TComLoopFilterBoundaries.h"
#include "common/TComLoopFilterCuWalk.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "dsp/DspContext.h"
#include "threading/ThreadPool.h"

namespace {
constexpr int kModeOff = 0;
constexpr int kModeNew = 1;
constexpr int kModeMerge = 2;
constexpr int kMergeLeft = 0;
constexpr int kMergeAbove = 1;
constexpr int kMaxOffsetScale = 16;
// Samples after each line of a block read by the kernels (vector loads may run past the ring).
constexpr int kBlockPadding = 32;

int channelOf(int comp) { return comp == COMPONENT_Y ? CHANNEL_TYPE_LUMA : CHANNEL_TYPE_CHROMA; }

void resolveNew(const SaoComponentParams& in, int log2Scale, SaoResolvedParams& out)
{
    // The shift is clamped to 0..16, so a negative scale multiplies by 1. With log2Scale 2, an
    // offset of 3 becomes 12.
    const int scale = 1 << std::min(std::max(log2Scale, 0), kMaxOffsetScale);
    out.mode = kModeNew;
    out.type = in.type;
    if (in.type == kSaoTypeBand) {
        // Four consecutive bands from the band position get offsets, wrapping from the last band
        // back to band 0.
        const int bandPosition = in.auxiliary & (kSaoBands - 1);
        for (int k = 0; k < 4; k++) {
            const int band = (bandPosition + k) & (kSaoBands - 1);
            out.offsets[band] = in.offsets[band] * scale;
        }
    } else {
        // Edge offsets scale all five slots; applyToCtu later reads slots 0, 1, 3 and 4.
        for (int i = 0; i < 5; i++)
            out.offsets[i] = in.offsets[i] * scale;
    }
}
} // namespace

TComPicYuv* TComSampleAdaptiveOffset::planesOf(TComPic& pic) const
{
    // Output goes to m_target when it is set, else to the picture's own reconstruction.
    return m_target ? m_target : pic.reconstruction();
}

const TComPicYuv* TComSampleAdaptiveOffset::planesOf(const TComPic& pic) const
{
    return m_target ? m_target : pic.reconstruction();
}

void TComSampleAdaptiveOffset::reconstructParams(TComPic& pic)
{
    // Rows are resolved top to bottom, so a merge always finds its left or above source already
    // resolved.
    beginPicture(pic, 1);
    for (uint32_t row = 0; row < pic.picSym().frameHeightInCtus(); row++)
        reconstructRowParams(pic, row);
}

void TComSampleAdaptiveOffset::beginPicture(const TComPic& pic, int threads)
{
    // One entry per CTU and component, all reset to off. m_used records per component whether any
    // CTU filters.
    m_resolved.assign(size_t(pic.picSym().ctuCount()) * MAX_NUM_COMPONENT, SaoResolvedParams());
    std::fill(m_used, m_used + MAX_NUM_COMPONENT, false);
    // Scratch only grows, one slot per thread.
    prepareThreads(threads);
    if (planesOf(pic))
        sizeBandEdges(pic);
}

void TComSampleAdaptiveOffset::prepareThreads(int threads)
{
    if (m_scratch.size() < size_t(threads))
        m_scratch.resize(size_t(threads));
}

void TComSampleAdaptiveOffset::reconstructRowParams(TComPic& pic, uint32_t row)
{
    const TComPicSym& sym = pic.picSym();
    const uint32_t width = sym.frameWidthInCtus();
    // Raster order within the row resolves the left neighbour before a left merge reads it.
    for (uint32_t addr = row * width; addr < (row + 1) * width && addr < sym.ctuCount(); addr++)
        resolveCtu(pic, addr);
}

void TComSampleAdaptiveOffset::resolveCtu(TComPic& pic, uint32_t addr)
{
    TComPicSym& sym = pic.picSym();
    const uint32_t count = sym.ctuCount();
    const uint32_t widthInCtus = sym.frameWidthInCtus();
    const int components = validComponentCount(ChromaFormat(pic.sps().chromaFormatIdc & 3));
    const SaoCtuParams* params = sym.saoParams(addr);
    const TComDataCU* ctu = sym.ctu(addr);
    // A CTU without parsed parameters or data keeps every component off.
    if (!params || !ctu)
        return;
    for (int comp = 0; comp < components; comp++) {
        const SaoComponentParams& in = params->components[comp];
        SaoResolvedParams& out = m_resolved[size_t(addr) * MAX_NUM_COMPONENT + comp];
        switch (in.mode) {
        case kModeOff:
            break;
        case kModeNew:
            resolveNew(in, pic.pps().rangeExtension.log2SaoOffsetScale[channelOf(comp)], out);
            break;
        case kModeMerge: {
            // count stands for no candidate. With 10 CTUs per row, CTU 20 (column 0) has no left
            // candidate, and CTU 5 (row 0) has no above one.
            uint32_t candidate = count;
            if (in.type == kMergeLeft) {
                if (addr % widthInCtus != 0)
                    candidate = addr - 1;
            } else if (in.type == kMergeAbove) {
                if (addr >= widthInCtus)
                    candidate = addr - widthInCtus;
            } // any other merge type finds no candidate and stays off
            const TComDataCU* source = sym.ctu(candidate);
            // Parsing offers only candidates of the same slice and tile; anything else stays off.
            if (source && sameSlice(*ctu, *source) && sameTile(pic, *ctu, *source))
                out = m_resolved[size_t(candidate) * MAX_NUM_COMPONENT + comp];
            break;
        }
        default: // the parser writes no other mode
            break;
        }
        // One non-off CTU is enough for applySao to run.
        if (out.mode != kModeOff)
            m_used[comp] = true;
    }
}

void TComSampleAdaptiveOffset::applySao(TComPic& pic, ThreadPool* pool)
{
    if (!std::any_of(m_used, m_used + MAX_NUM_COMPONENT, [](bool used) { return used; }))
        return;
    const TComPicSym& sym = pic.picSym();
    // The resolved table must match the current CTU count, so beginPicture must have run for this
    // picture.
    if (!planesOf(pic) || m_resolved.size() != size_t(sym.ctuCount()) * MAX_NUM_COMPONENT)
        return;
    // Boundary lines of every row are saved before any row is filtered. A row then reads its
    // neighbours' samples as deblocked even while the pool filters the row above or below.
    saveBandEdges(pic);
    // Each pool member gets its own scratch slot, indexed by member.
    const int threads = pool ? pool->size() : 1;
    if (m_scratch.size() < size_t(threads))
        m_scratch.resize(size_t(threads));
    const uint32_t rows = sym.frameHeightInCtus();
    if (!pool) {
        for (uint32_t row = 0; row < rows; row++)
            applyToRow(pic, row, m_scratch[0]);
        return;
    }
    pool->parallelFor(
        rows, [&](uint32_t row, int member) { applyToRow(pic, row, m_scratch[size_t(member)]); });
}

void TComSampleAdaptiveOffset::sizeBandEdges(const TComPic& pic)
{
    const TComPicYuv& recon = *planesOf(pic);
    const size_t rows = pic.picSym().frameHeightInCtus();
    for (int comp = 0; comp < recon.validComponents(); comp++) {
        // Two extra samples per line hold copies of the first and last sample.
        m_edgeStride[comp] = recon.width(comp) + 2;
        // Two lines per CTU row: the line above (side 0) and the line below (side 1).
        m_bandEdges[comp].resize(rows * 2 * size_t(m_edgeStride[comp]));
    }
}

void TComSampleAdaptiveOffset::saveBandEdges(const TComPic& pic)
{
    sizeBandEdges(pic);
    for (uint32_t row = 0; row < pic.picSym().frameHeightInCtus(); row++)
        for (int side = 0; side < 2; side++)
            saveBandEdge(pic, row, side);
}

void TComSampleAdaptiveOffset::saveBandEdge(const TComPic& pic, uint32_t row, int side)
{
    const TComPicYuv& recon = *planesOf(pic);
    const TComPicSym& sym = pic.picSym();
    for (int comp = 0; comp < recon.validComponents(); comp++) {
        const int width = recon.width(comp);
        const int height = recon.height(comp);
        const int ctuHeight = int(sym.ctuHeight()) >> recon.shiftY(comp);
        const int line = side == 0 ? int(row) * ctuHeight - 1 : (int(row) + 1) * ctuHeight;
        // Lines outside the picture are never read; keep them defined.
        const int y = std::min(std::max(line, 0), height - 1);
        const Pel* in = recon.origin(comp) + ptrdiff_t(y) * recon.stride(comp);
        Pel* out = m_bandEdges[comp].data() + (size_t(row) * 2 + size_t(side)) * size_t(m_edgeStride[comp]);
        // The ends repeat the edge samples, so out[1 + x] holds sample x and out[x0] is the sample
        // left of x0.
        out[0] = in[0];
        std::copy(in, in + width, out + 1);
        out[width + 1] = in[width - 1];
    }
}

void TComSampleAdaptiveOffset::applyRow(TComPic& pic, uint32_t row, int member)
{
    // For callers that run rows themselves; member must index a scratch slot that prepareThreads
    // or applySao has already sized.
    applyToRow(pic, row, m_scratch[size_t(member)]);
}

void TComSampleAdaptiveOffset::restoreRow(TComPic& pic, uint32_t row) const
{
    const TComSPS& sps = pic.sps();
    // Restoring is needed only for PCM with loop filtering disabled, or when transquant bypass is
    // enabled.
    const bool pcmRestore = sps.pcmEnabledFlag && sps.pcmFilterDisableFlag;
    if (!planesOf(pic) || (!pcmRestore && !pic.pps().transquantBypassEnabledFlag))
        return;
    const TComPicSym& sym = pic.picSym();
    const uint32_t width = sym.frameWidthInCtus();
    for (uint32_t addr = row * width; addr < (row + 1) * width && addr < sym.ctuCount(); addr++)
        restoreCodingUnits(pic, addr);
}

void TComSampleAdaptiveOffset::applyToRow(TComPic& pic, uint32_t row, Scratch& scratch)
{
    const TComPicSym& sym = pic.picSym();
    const uint32_t width = sym.frameWidthInCtus();
    // CTUs run left to right. Each CTU reads the column its left neighbour saved and saves its own
    // last column before filtering itself.
    for (uint32_t x = 0; x < width; x++)
        applyToCtu(pic, row * width + x, scratch);
}

void TComSampleAdaptiveOffset::applyToCtu(TComPic& pic, uint32_t ctuAddr, Scratch& scratch)
{
    const TComPicSym& sym = pic.picSym();
    const TComDataCU* ctu = pic.getCtu(ctuAddr);
    TComPicYuv& recon = *planesOf(pic);
    const int widthInCtus = int(sym.frameWidthInCtus());
    const int heightInCtus = int(sym.frameHeightInCtus());
    const int cx = int(ctuAddr) % widthInCtus;
    const int cy = int(ctuAddr) / widthInCtus;
    // A CTU without a slice is not filtered, but it still saves its column for the CTU to its
    // right.
    const bool filtered = ctu && ctu->slice();
    const bool acrossTiles = pic.pps().loopFilterAcrossTilesEnabledFlag;
    // A neighbour counts only inside the picture and where mayFilterAcross allows it; tile borders
    // follow loopFilterAcrossTilesEnabledFlag.
    auto available = [&](int dx, int dy) {
        const int nx = cx + dx, ny = cy + dy;
        if (nx < 0 || ny < 0 || nx >= widthInCtus || ny >= heightInCtus)
            return false;
        const TComDataCU* other = pic.getCtu(uint32_t(ny * widthInCtus + nx));
        return other && mayFilterAcross(pic, *ctu, *other, acrossTiles, true);
    };
    // Only edge offsets read the neighbours.
    bool anyEdge = false;
    for (int comp = 0; comp < recon.validComponents(); comp++) {
        const SaoResolvedParams& params = m_resolved[size_t(ctuAddr) * MAX_NUM_COMPONENT + comp];
        anyEdge = anyEdge || (params.mode != kModeOff && params.type >= 0 && params.type < kSaoTypeBand);
    }
    SaoNeighbours neighbours;
    // Neighbour availability is computed only when some component of a filtered CTU takes an edge
    // class.
    if (filtered && anyEdge) {
        neighbours.left = available(-1, 0);
        neighbours.right = available(1, 0);
        neighbours.above = available(0, -1);
        neighbours.below = available(0, 1);
        neighbours.aboveLeft = available(-1, -1);
        neighbours.aboveRight = available(1, -1);
        neighbours.belowLeft = available(-1, 1);
        neighbours.belowRight = available(1, 1);
    }

    for (int comp = 0; comp < recon.validComponents(); comp++) {
        const int sx = recon.shiftX(comp);
        const int sy = recon.shiftY(comp);
        const int x0 = (cx * int(sym.ctuWidth())) >> sx;
        const int y0 = (cy * int(sym.ctuHeight())) >> sy;
        // Clipped at the right and bottom. With picture width 1000 and CTU width 64, CTU column 15
        // starts at 960 and is 1000−960 = 40 wide.
        const int width = std::min(int(sym.ctuWidth()) >> sx, recon.width(comp) - x0);
        const int height = std::min(int(sym.ctuHeight()) >> sy, recon.height(comp) - y0);
        if (width <= 0 || height <= 0)
            continue;
        const int dstStride = recon.stride(comp);
        Pel* dst = recon.origin(comp) + y0 * dstStride + x0;
        std::vector<Pel>& column = scratch.column[comp];
        const SaoResolvedParams& params = m_resolved[size_t(ctuAddr) * MAX_NUM_COMPONENT + comp];
        // The type must also be a known class, 0..kSaoTypeBand.
        const bool apply
            = filtered && params.mode != kModeOff && params.type >= 0 && params.type <= kSaoTypeBand;

        // Deblocked samples with their ring: the row's edge lines above and
        // below, the left CTU's column kept before it was filtered, and the
        // right CTU, not filtered yet, from the picture.
        // Band offsets depend on the sample alone and run in place.
        const bool band = params.type == kSaoTypeBand;
        // Lines have one ring sample at each end plus padding. height + 3 lines hold the ring
        // above, the rows, the ring below and one spare line.
        const int blockStride = width + 2 + kBlockPadding;
        if (apply && !band) {
            scratch.block.resize(size_t(blockStride) * size_t(height + 3));
            Pel* block = scratch.block.data();
            const std::vector<Pel>& edges = m_bandEdges[comp];
            const size_t edgeStride = size_t(m_edgeStride[comp]);
            // Starting at x0 in a saved line, whose sample 0 is a copy, gives width + 2 samples
            // from x0 − 1 to x0 + width.
            const Pel* above = edges.data() + size_t(cy) * 2 * edgeStride + size_t(x0);
            const Pel* below = above + edgeStride;
            std::copy(above, above + width + 2, block);
            std::copy(below, below + width + 2, block + ptrdiff_t(height + 1) * blockStride);
            // The left column is used only if the previous CTU of this row saved one at least this
            // tall; otherwise the CTU's own first sample repeats.
            const bool hasLeft = cx > 0 && column.size() >= size_t(height);
            // The right CTU has not been filtered yet, so the picture still holds its deblocked
            // samples.
            const bool hasRight = x0 + width < recon.width(comp);
            for (int y = 0; y < height; y++) {
                Pel* line = block + ptrdiff_t(y + 1) * blockStride;
                const Pel* in = dst + ptrdiff_t(y) * dstStride;
                line[0] = hasLeft ? column[size_t(y)] : in[0];
                std::copy(in, in + width, line + 1);
                line[width + 1] = hasRight ? in[width] : in[width - 1];
            }
        }
        // The last column as deblocked, for the CTU to the right when it takes edge offsets.
        const SaoResolvedParams* right
            = cx + 1 < widthInCtus ? &m_resolved[size_t(ctuAddr + 1) * MAX_NUM_COMPONENT + comp] : nullptr;
        // The column is saved after the block copy and before this CTU is filtered, so the right
        // CTU sees deblocked samples.
        if (right && right->mode != kModeOff && right->type >= 0 && right->type < kSaoTypeBand) {
            column.resize(size_t(std::max(height, 1)));
            for (int y = 0; y < height; y++)
                column[size_t(y)] = dst[ptrdiff_t(y) * dstStride + width - 1];
        }
        if (!apply)
            continue;

        // Bit depth of the component's channel, luma or chroma.
        const int bitDepth = pic.sps().bitDepths[channelOf(comp)];
        if (band) {
            dspDefault().sao.band(
                dst, dstStride, dst, dstStride, width, height, params.offsets, bitDepth, nullptr, 0);
        } else {
            // src skips the ring line and ring column, so src[-1] and src[-blockStride] are ring
            // samples.
            const Pel* src = scratch.block.data() + blockStride + 1;
            // The kernel's table starts with 0 and then takes resolved offsets 0, 1, 3 and 4; slot
            // 2 is never read.
            const int offsetVal[5]
                = { 0, params.offsets[0], params.offsets[1], params.offsets[3], params.offsets[4] };
            dspDefault().sao.edge(src, blockStride, dst, dstStride, width, height, params.type, offsetVal,
                bitDepth, neighbours, nullptr, 0);
        }
    }
}

void TComSampleAdaptiveOffset::restoreUnfilteredSamples(TComPic& pic) const
{
    const TComSPS& sps = pic.sps();
    const bool pcmRestore = sps.pcmEnabledFlag && sps.pcmFilterDisableFlag;
    // Whole-picture form of restoreRow, with the same early return.
    if (!planesOf(pic) || (!pcmRestore && !pic.pps().transquantBypassEnabledFlag))
        return;
    for (uint32_t addr = 0; addr < pic.picSym().ctuCount(); addr++)
        restoreCodingUnits(pic, addr);
}

void TComSampleAdaptiveOffset::restoreCodingUnits(TComPic& pic, uint32_t ctuAddr) const
{
    const TComSPS& sps = pic.sps();
    const bool pcmRestore = sps.pcmEnabledFlag && sps.pcmFilterDisableFlag;
    const TComPicSym& sym = pic.picSym();
    TComPicYuv& recon = *planesOf(pic);
    forEachLoopFilterCu(pic, ctuAddr, [&](const LoopFilterCu& cu) {
        const TComDataCU& ctu = *cu.ctu;
        const bool pcm = ctu.pcmFlag(cu.firstUnit);
        // Only PCM units (when PCM loop filtering is disabled) and transquant-bypass units are
        // restored; the unit's first z-scan index decides for the whole unit.
        if (!(pcm && pcmRestore) && !ctu.transquantBypass(cu.firstUnit))
            return;
        const uint64_t ctuSamples = uint64_t(sym.ctuWidth()) * sym.ctuHeight();
        for (int comp = 0; comp < recon.validComponents(); comp++) {
            const int sx = recon.shiftX(comp);
            const int sy = recon.shiftY(comp);
            const int width = cu.size >> sx;
            const int height = cu.size >> sy;
            // The offset scales the unit index by samples per unit. For a 64x64 CTU with 256
            // units, unit 4 starts at 4096*4/256 = 64 luma samples, or 16 in 4:2:0 chroma.
            const uint64_t offset = (ctuSamples * cu.firstUnit / sym.unitsPerCtu()) >> (sx + sy);
            const Pel* src = ctu.pcmSample(comp);
            // A missing store, or a block that would run past the CTU's coefficient count, is
            // skipped.
            if (!src || offset + uint64_t(width) * height > ctu.coeffCountPerCtu(comp))
                continue;
            src += offset;
            const int channel = channelOf(comp);
            // PCM samples are shifted up from the PCM bit depth, e.g. by 2 for 8-bit PCM in a
            // 10-bit picture; bypass samples are copied unshifted.
            const int shift = pcm ? std::max(0, sps.bitDepths[channel] - int(sps.pcmBitDepths[channel])) : 0;
            const int stride = recon.stride(comp);
            Pel* dst = recon.origin(comp) + (cu.y >> sy) * stride + (cu.x >> sx);
            for (int y = 0; y < height; y++, dst += stride, src += width)
                for (int x = 0; x < width; x++)
                    dst[x] = Pel(src[x] << shift);
        }
    });
}
