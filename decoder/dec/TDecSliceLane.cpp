// The CTU loop of one lane in steps, what it waits for and its records.

#include <algorithm>
#include <cstdio>

#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "dec/RowLoopFilters.h"
#include "dec/SyntaxRangeChecks.h"
#include "dec/TDecSliceLanes.h"
#include "threading/ThreadPool.h"

// Returns true as soon as the segment's stop lies before ts, so the lane's loop reaches its stop
// check and breaks instead of waiting. Otherwise each dependency is checked in turn: the
// collocated picture's published rows, then the lane above. Lanes that follow neither a row above
// nor, at their first CTU, a tile are never held back.
bool TDecSlice::xCanStartCtu(const Segment& segment, uint32_t laneIdx, uint32_t ts) const
{
    if (segment.stopTs.load() < ts)
        return true;
    const Lane& lane = *m_lanes[laneIdx];
    const TComPicSym& sym = segment.pic->picSym();
    const uint32_t rs = sym.ctuTsToRs(ts);
    // Collocated motion is read from the same CTU row.
    if (segment.publishingColPic && segment.publishingColPic->rowsPublished() < rs / segment.width + 1)
        return false;
    // Lane 0 has nothing above it. A tile lane waits only at its first CTU; after that, its own
    // order keeps it in step.
    if (laneIdx == 0 || !(lane.followsRowAbove || (lane.followsTile && ts == lane.firstTs)))
        return true;
    const Lane& above = *m_lanes[laneIdx - 1];
    // Lanes are laid out in decoding order, so a tile lane's predecessor is the tile before it.
    // Its last CTU is that lane's endTs - 1.
    uint32_t needed = above.endTs - 1; // a tile waits for the whole tile before it
    if (lane.followsRowAbove) {
        // The CTU above and to the right, or the row's last one.
        const TComTile& tile = sym.tile(sym.tileIdx(rs));
        const uint32_t x = rs % segment.width;
        // With width 10, rs 25 (x 5) and a tile spanning columns 0–9, this needs raster 16, the
        // CTU above-right. At the tile's right edge (x == rightEdgeCol), the CTU directly above is
        // used instead.
        needed = sym.ctuRsToTs(rs - segment.width + (x < tile.rightEdgeCol ? 1 : 0));
        if (needed < above.firstTs)
            return true; // decoded by an earlier segment
    }
    // doneTs is one past the last CTU the lane above has finished (xPublish stores ts + 1), so
    // strictly greater means CTU "needed" is done.
    return above.doneTs.load() > needed;
}

// A lane that already parsed a CTU is held only by the reference rows xNoteReferenceRows listed
// for it. Otherwise it can go on if it has nothing left or its next CTU may start.
bool TDecSlice::xLaneReady(const Segment& segment, uint32_t laneIdx) const
{
    const Lane& lane = *m_lanes[laneIdx];
    if (lane.parsed) {
        for (uint32_t i = 0; i < lane.needCount; i++)
            if (lane.needs[i].pic->rowsPublished() < lane.needs[i].rows)
                return false;
        return true;
    }
    return lane.ts >= lane.endTs || xCanStartCtu(segment, laneIdx, lane.ts);
}

// Progress is stored and announced only on several threads. A single thread never waits on another
// lane, so doneTs is not updated there.
void TDecSlice::xPublish(Segment& segment, Lane& lane, uint32_t doneTs)
{
    if (!segment.parallel)
        return;
    lane.doneTs.store(doneTs);
    m_pool->notifyProgress();
}

// Counts only rows no later work can change. Without wavefronts, a finished lane rounds up: 45
// CTUs at width 10 give 5 rows. An unfinished one rounds down: doneTs 27 gives 2. With wavefronts,
// a lane after an unfinished one is never counted, even if it is complete.
uint32_t TDecSlice::xDecodedRows(const Segment& segment) const
{
    if (!segment.wavefronts) {
        // One lane over the picture in raster order.
        const Lane& lane = *m_lanes[0];
        return lane.complete.load() ? (segment.ctuCount + segment.width - 1) / segment.width
                                    : lane.doneTs.load() / segment.width;
    }
    uint32_t rows = 0;
    while (rows < m_laneCount && m_lanes[rows]->complete.load())
        rows++;
    return rows;
}

// tryStep receives the current count of final rows each time. The loop ends when no step is due,
// or after the first one when once is set.
bool TDecSlice::xRunRowFilters(Segment& segment, bool once)
{
    if (!segment.rowFilters)
        return false;
    bool ran = false;
    while (!(ran && once) && segment.rowFilters->tryStep(xDecodedRows(segment)))
        ran = true;
    return ran;
}

// Lowers stopTs to ts only if ts is smaller, as an atomic minimum. On a failed exchange, current
// is reloaded, and the loop ends once ts is no longer below it. Waiting lanes are woken so they
// can reach the new stop.
void TDecSlice::xStopAt(Segment& segment, uint32_t ts)
{
    uint32_t current = segment.stopTs.load();
    while (ts < current && !segment.stopTs.compare_exchange_weak(current, ts)) { }
    if (segment.parallel)
        m_pool->notifyProgress();
}

bool TDecSlice::xStepLane(Segment& segment, uint32_t laneIdx, Worker& worker, int member)
{
    Lane& lane = *m_lanes[laneIdx];
    TComPic& pic = *segment.pic;
    TComPicSym& sym = pic.picSym();
    const TComSlice& slice = *segment.slice;
    const TComSPS& sps = *slice.sps;
    const uint32_t width = segment.width;
    const uint32_t ctuCount = segment.ctuCount;
    const bool wavefronts = segment.wavefronts;
    const bool parallel = segment.parallel;
    // On several threads the lane carries its own parser from step to step.
    LaneParser* parser = parallel ? lane.parser.get() : nullptr;
    TDecSbac& sbac = parser ? parser->sbac : *worker.sbac;
    if (parser)
        worker.front.setSbac(&sbac);
    TDecCu& cuDecoder = *worker.cu;
    // A parser's own buffer comes first, then the worker's buffer. With neither, the CTU keeps
    // whatever buffer it already has.
    TCoeff* coefficients = parser     ? parser->coefficients.data()
        : worker.coefficients.empty() ? nullptr
                                      : worker.coefficients.data();
    const SubstreamState& substream = m_substreams[lane.substream];

    // Only lane 0 starts from slice-initialised contexts, or from the saved end-of-segment
    // contexts when copySegmentEnd is set. Every other lane begins at a tile start or a wavefront
    // row start, where the loop below sets its contexts.
    if (!lane.started) {
        lane.started = true;
        lane.ran = true;
        sbac.setBitstream(substream.bitstream);
        if (laneIdx == 0) {
            sbac.resetContexts(uint32_t(slice.sliceType), slice.sliceQp, segment.swapInit);
            if (segment.copySegmentEnd)
                sbac.copyContextsFrom(m_segmentEndStore);
        }
    }

    bool failed = false;
    uint32_t ts = lane.ts;
    // The loop resumes at lane.ts, where an earlier step put the lane back.
    for (; ts < lane.endTs; ts++) {
        const uint32_t rs = sym.ctuTsToRs(ts);
        const TComTile& tile = sym.tile(sym.tileIdx(rs));
        // First column of the tile. For example, rightEdgeCol 9 with widthInCtus 5 gives x0 = 5.
        const uint32_t x0 = tile.rightEdgeCol + 1 - tile.widthInCtus;
        const uint32_t x = rs % width;
        const uint32_t y = rs / width;
        TComDataCU& ctu = *pic.getCtu(rs);
        bool isLast = false;
        // This CTU was already parsed in an earlier step. Parsing it again would read the
        // bitstream twice, so the loop goes straight to reconstruction.
        if (lane.parsed) {
            // Resumed with the reference rows it waited for final.
            lane.parsed = false;
            isLast = lane.parsedIsLast;
        } else {
            if (segment.stopTs.load() < ts)
                break;
            // The lane gives up its thread before touching the CTU, so nothing about it has to be
            // undone when it resumes.
            if (parallel && (!xCanStartCtu(segment, laneIdx, ts) || m_pool->shouldYield(member))) {
                lane.ts = ts;
                return false;
            }
            sym.initCtu(pic, rs);
            // Records how far this lane has bound CTUs to the slice. This covers CTUs the lane
            // then fails on.
            lane.boundEndTs = ts + 1;

            if (rs == tile.firstCtuRsAddr) {
                // The segment's first CTU was already initialised when the lane started.
                if (ts != segment.startTs)
                    sbac.resetContexts(uint32_t(slice.sliceType), slice.sliceQp, segment.swapInit);
            } else if (x == x0 && wavefronts) {
                if (ts != segment.startTs)
                    sbac.resetContexts(uint32_t(slice.sliceType), slice.sliceQp, segment.swapInit);
                // Wavefront sync takes the contexts saved after the above-right CTU. This happens
                // only if that CTU belongs to this slice and tile and precedes ts in decoding
                // order; otherwise the reset contexts stand.
                if (y > 0 && x + 1 < width) {
                    const TComDataCU* aboveRight = pic.getCtu(rs - width + 1);
                    if (aboveRight && aboveRight->slice()
                        && aboveRight->sliceStartCtuTs() == slice.addresses.sliceStart
                        && sym.tileIdx(rs - width + 1) == sym.tileIdx(rs)
                        && sym.ctuRsToTs(rs - width + 1) < ts) {
                        // On several threads, the lane above leaves its own handover copy. On one
                        // thread, only the shared m_wavefrontStore is used, so the copy comes from
                        // there.
                        const bool fromAbove = laneIdx > 0 && m_lanes[laneIdx - 1]->handoverWritten;
                        sbac.copyContextsFrom(fromAbove ? m_lanes[laneIdx - 1]->handover : m_wavefrontStore);
                    }
                }
            }

            // The arithmetic decoder's state is checked before any syntax of this CTU is read. A
            // fault stops the lane at this CTU.
            if (const char* fault = cabacStateFault(sbac)) {
                xFault(lane, lane.counts.syntaxRangeFaults, int32_t(rs), fault);
                failed = true;
                break;
            }
            if (sps.useSAO)
                xParseSao(sbac, pic, slice, rs);

            if (coefficients)
                ctu.shareCoefficientBuffer(coefficients);
            cuDecoder.parseCtu(ctu, isLast);
            // take() fetches any value the CU parse found out of range.
            if (const char* fault = sbac.rangeFaults.take()) {
                xFault(lane, lane.counts.syntaxRangeFaults, int32_t(rs), fault);
                failed = true;
                break;
            }
            // Bytes past size are guard bytes, so reading them means the syntax was decoded from
            // padding.
            if (substream.bitstream->bytePosition() > substream.size) {
                // The data ran out inside this CTU: what was parsed is not to be trusted.
                xFault(lane, lane.counts.substreamOverReads, int32_t(rs),
                    "slice data runs past the end of its NAL unit");
                failed = true;
                break;
            }
            // Motion is known only after parsing. The CTU is therefore parsed first, and
            // reconstruction waits until the reference rows its motion reaches are published.
            // parsedIsLast keeps the end flag for the resumed step.
            if (segment.anyPublishingRef) {
                xNoteReferenceRows(segment, lane, ctu);
                lane.parsed = true;
                if (!xLaneReady(segment, laneIdx)) {
                    lane.parsedIsLast = isLast;
                    lane.ts = ts;
                    return false;
                }
                lane.parsed = false;
            }
        }
        cuDecoder.reconstructCtu(ctu);
        lane.counts.ctusParsed++;
        m_ctuDecoded[rs] = 1;

        // Contexts after the second CTU of a tile row are what the row below syncs from.
        if (wavefronts && x == x0 + 1) {
            lane.handover.copyContextsFrom(sbac);
            lane.handoverWritten = true;
        }

        // The flag came from this CTU's parse. The check at the end also moves the reader to the
        // end of its data.
        if (isLast) {
            if (!xCheckSubstreamEnd(lane, substream, true, int32_t(rs)))
                m_ctuDecoded[rs] = 0;
            lane.stop = Lane::Stop::Ended;
            lane.stopTs = ts;
            // The segment ends with the picture: its last row is done too.
            if (ts + 1 == ctuCount && m_ctuDecoded[rs])
                lane.complete.store(true);
            break;
        }
        // The end of a tile, or of a wavefront row, ends a substream. It must carry
        // end_of_subset_one_bit = 1, after which the arithmetic decoder is finished.
        if (x == tile.rightEdgeCol && (y == tile.bottomEdgeRow || wavefronts)) {
            uint32_t bit = 0;
            sbac.engine()->decodeTerminatingBin(bit);
            if (bit) {
                sbac.engine()->finish();
            } else {
                xFault(lane, lane.counts.missingSubsetEndBits, int32_t(rs), "end_of_subset_one_bit is 0");
                failed = true;
                break;
            }
            // After the picture's last CTU, the end-of-segment check applies instead of this one.
            if (ts + 1 < ctuCount && !xCheckSubstreamEnd(lane, substream, false, int32_t(rs))) {
                failed = true;
                break;
            }
        }
        xPublish(segment, lane, ts + 1);
    }
    lane.ts = ts;
    if (failed) {
        lane.stop = Lane::Stop::Fault;
        lane.stopTs = ts;
    } else if (ts == lane.endTs && lane.stop == Lane::Stop::None) {
        lane.complete.store(true);
    }
    // Any end or fault caps the segment, so later lanes stop at the same CTU.
    if (lane.stop != Lane::Stop::None)
        xStopAt(segment, lane.stopTs);
    if (segment.keepEndContexts)
        lane.endContexts.copyContextsFrom(sbac);
    if (parallel)
        m_pool->notifyProgress(); // a lane that waits for the whole tile, or the filters
    return true;
}

// Lists, per still-publishing reference picture, how many CTU rows must be published before this
// CTU can be reconstructed. An empty list means no wait.
void TDecSlice::xNoteReferenceRows(const Segment& segment, Lane& lane, const TComDataCU& ctu) const
{
    lane.needCount = 0;
    const CodingTables* tables = ctu.tables();
    if (!tables)
        return;
    // Only references still publishing (none once they are finished).
    bool unfinished[2][MAX_REF_LIST_SIZE] = {};
    bool anyUnfinished = false;
    for (int list = 0; list < 2; list++) {
        for (int idx = 0; idx < MAX_REF_LIST_SIZE; idx++) {
            const TComPic* ref = segment.publishingRefs[list][idx];
            unfinished[list][idx] = ref && ref->publishing();
            anyUnfinished = anyUnfinished || unfinished[list][idx];
        }
    }
    if (!anyUnfinished)
        return;
    const TComPicSym& sym = segment.pic->picSym();
    const int ctuHeight = int(sym.ctuHeight());
    const int rows = int(sym.frameHeightInCtus());
    const int unitSize = int(tables->unitSize);
    // Rows needed per reference: the lowest line a block's motion reaches,
    // with the interpolation taps below it (8 lines covers luma and chroma).
    int needed[2][MAX_REF_LIST_SIZE] = {};
    // Coding unit by coding unit: a prediction unit's motion is that of its
    // first unit, its lowest line that of its last row of units.
    const uint32_t units = std::min<uint32_t>(ctu.partCount(), CodingTables::kMaxUnits);
    for (uint32_t cu = 0; cu < units;) {
        const int mode = ctu.predMode(cu);
        const uint32_t side = ctu.cuWidth(cu) / uint32_t(unitSize);
        // Units of no coding unit (outside the picture) one by one.
        const uint32_t cuUnits = mode == MODE_NOT_SET || side == 0 ? 1 : std::min(side * side, units - cu);
        if (mode == MODE_INTER) {
            for (int pu = 0; pu < ctu.puCount(cu); pu++) {
                const PuGeometry geometry = puGeometryOf(
                    ctu.partSize(cu), uint32_t(pu), ctu.cuWidth(cu), ctu.cuHeight(cu), cuUnits);
                const uint32_t unit = cu + geometry.offset;
                const uint32_t raster = tables->zscanToRaster[unit];
                // Example: pelY 128, PU offset 32 and height 16 give bottom 175.
                const int bottom = int(ctu.pelY() + tables->rasterToPelY[raster] + geometry.height) - 1;
                for (int list = 0; list < 2; list++) {
                    const int idx = ctu.motion(list).refIdx(unit);
                    if (idx < 0 || idx >= MAX_REF_LIST_SIZE || !unfinished[list][idx])
                        continue;
                    // The vertical motion vector is in quarter samples. With bottom 175 and ver
                    // -20, the line is 175 - 5 + 8 = 178. With ctuHeight 64 this needs row 178 /
                    // 64 + 1 = 3.
                    const int line = bottom + (ctu.motion(list).mv(unit).ver >> 2) + 8;
                    // A line above the picture still needs the first row. The result is capped at
                    // the picture's row count.
                    const int row = line < 0 ? 1 : std::min(rows, line / ctuHeight + 1);
                    needed[list][idx] = std::max(needed[list][idx], row);
                }
            }
        }
        cu += cuUnits;
    }
    for (int list = 0; list < 2; list++)
        for (int idx = 0; idx < MAX_REF_LIST_SIZE; idx++)
            if (needed[list][idx])
                lane.needs[lane.needCount++]
                    = { segment.publishingRefs[list][idx], uint32_t(needed[list][idx]) };
}

// Faults stay in the lane as records. They reach the report only when the lanes are merged in
// decoding order.
void TDecSlice::xFault(Lane& lane, uint64_t& counter, int32_t ctuRsAddr, const char* message)
{
    counter++;
    LaneRecord record;
    record.ctuRsAddr = ctuRsAddr;
    record.text = message;
    lane.records.push_back(std::move(record));
}

// Scans the bytes between the reader's position and the substream's size. Any non-zero byte there
// counts as unread data, while zero bytes are allowed.
bool TDecSlice::xCheckSubstreamEnd(
    Lane& lane, const SubstreamState& substream, bool segmentEnd, int32_t ctuRsAddr)
{
    TComInputBitstream& bitstream = *substream.bitstream;
    const std::vector<uint8_t>& bytes = bitstream.payload();
    uint32_t position = bitstream.bytePosition();
    if (position > substream.size) {
        // The over-read has no CTU location and is recorded with address -1.
        xFault(lane, lane.counts.substreamOverReads, -1, "slice data runs past the end of its NAL unit");
        return false;
    }
    bool unread = false;
    for (; position < substream.size; position++) {
        if (!bytes[position])
            continue;
        unread = true;
        // At the segment's end, each non-zero byte gets its own note, alongside the single fault
        // added below.
        if (segmentEnd) {
            char text[64];
            snprintf(text, sizeof text, "Trailing byte should be 0, but has value %02x\n", bytes[position]);
            LaneRecord note;
            note.note = true;
            note.text = text;
            lane.records.push_back(std::move(note));
            lane.counts.trailingByteMessages++;
        }
    }
    if (segmentEnd) {
        // Leave the reader at the end of its data.
        while (bitstream.bytePosition() < substream.size && bitstream.bitsLeft() >= 8)
            bitstream.readBits(8);
    }
    if (unread)
        xFault(lane, lane.counts.substreamsWithUnreadData, ctuRsAddr,
            segmentEnd ? "slice data continues after end_of_slice_segment_flag"
                       : "substream data continues after its end");
    return !unread;
}

// Every component's SAO mode is first cleared to 0, so a CTU whose slice has SAO off carries no
// offsets. Both chroma components follow saoEnabled[1] and are off for 4:0:0.
void TDecSlice::xParseSao(TDecSbac& sbac, TComPic& pic, const TComSlice& slice, uint32_t ctuRsAddr)
{
    TComPicSym& sym = pic.picSym();
    SaoCtuParams* params = sym.saoParams(ctuRsAddr);
    if (!params)
        return;
    const ChromaFormat format = ChromaFormat(pic.sps().chromaFormatIdc);
    const bool enabled[3] = { slice.saoEnabled[0], slice.saoEnabled[1] && format != CHROMA_400,
        slice.saoEnabled[1] && format != CHROMA_400 };
    for (auto& component : params->components)
        component.mode = 0;
    if (!enabled[0] && !enabled[1])
        return;

    const uint32_t width = sym.frameWidthInCtus();
    const uint32_t x = ctuRsAddr % width;
    const uint32_t y = ctuRsAddr / width;
    const uint32_t sliceStartRs = sym.ctuTsToRs(slice.addresses.sliceStart);
    const uint32_t tileIdx = sym.tileIdx(ctuRsAddr);
    // A neighbour can be used only if it lies in the same tile and at or after the slice's first
    // CTU. The check compares raster addresses against the raster address of the slice start.
    const bool leftAvailable
        = x > 0 && sym.tileIdx(ctuRsAddr - 1) == tileIdx && ctuRsAddr - 1 >= sliceStartRs;
    const bool aboveAvailable
        = y > 0 && sym.tileIdx(ctuRsAddr - width) == tileIdx && ctuRsAddr - width >= sliceStartRs;
    const int bitDepths[2] = { pic.sps().bitDepths[0], pic.sps().bitDepths[1] };
    sbac.parseSaoCtu(*params, leftAvailable, aboveAvailable, enabled, bitDepths);
}
