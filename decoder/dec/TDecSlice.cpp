/*
 * Parses one slice segment across its substreams. decompressSlice pads each substream with guard
 * bytes and splits the segment into lanes, which are runs of CTUs in tile-scan order that share a
 * substream. It then steps the lanes on one worker or hands them to the thread pool as a job,
 * which it may leave running for join to finish. xEndSegment merges the lane results in lane
 * order, discards lanes after the stop, saves contexts for later segments, and records where the
 * segment ended. Fault counts build up in m_verdict, and their messages go to m_report when one is
 * set.
 */
#include "dec/TDecSlice.h"

#include <algorithm>

#include "common/TComMotionDerivation.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "dec/RowLoopFilters.h"
#include "dec/TDecSliceLanes.h"
#include "threading/ThreadPool.h"

namespace {

// Zero bytes appended to every substream: the engine reads them instead of
// stopping at the end, which makes reads past the end visible.
constexpr uint32_t kGuardBytes = 8;

} // namespace

// Each counter is summed field by field, so lane counts can be added into the picture's verdict.
ParseVerdict& ParseVerdict::operator+=(const ParseVerdict& other)
{
    segments += other.segments;
    ctusParsed += other.ctusParsed;
    missingSegmentEnds += other.missingSegmentEnds;
    earlySegmentEnds += other.earlySegmentEnds;
    missingSubsetEndBits += other.missingSubsetEndBits;
    substreamsWithUnreadData += other.substreamsWithUnreadData;
    substreamOverReads += other.substreamOverReads;
    substreamMismatches += other.substreamMismatches;
    trailingByteMessages += other.trailingByteMessages;
    syntaxRangeFaults += other.syntaxRangeFaults;
    return *this;
}

TDecSlice::TDecSlice() = default;
TDecSlice::~TDecSlice() = default;

void TDecSlice::setDecoders(TDecSbac* sbac, TDecCu* cuDecoder)
{
    m_sbac = sbac;
    m_cuDecoder = cuDecoder;
    // Worker 0 points at the decoders given here, so the workers are rebuilt from scratch by
    // xWorker.
    m_workers.clear();
}

uint32_t TDecSlice::substreamOfCtu(const TComPic& pic, uint32_t ctuRsAddr)
{
    const TComPicSym& sym = pic.picSym();
    const TComPPS& pps = pic.pps();
    const uint32_t width = sym.frameWidthInCtus();
    // Wavefronts apply only when the picture has more than one CTU row.
    const bool wavefronts = pps.entropyCodingSyncEnabledFlag && sym.frameHeightInCtus() > 1;
    const uint32_t tileIdx = sym.tileIdx(ctuRsAddr);
    if (wavefronts) {
        const TComTile& tile = sym.tile(tileIdx);
        const uint32_t columns = sym.tileColumns() ? sym.tileColumns() : 1;
        const uint32_t rowStart = tile.bottomEdgeRow + 1 - tile.heightInCtus;
        const uint32_t column = tileIdx % columns;
        // With wavefronts there is one substream per CTU row of each tile, numbered tile row by
        // tile row. With 2 tile columns and 3-row tile rows, CTU row 4 of the right tile gives 3*2
        // + 3*1 + 1 = 10.
        return rowStart * columns + tile.heightInCtus * column + (ctuRsAddr / width - rowStart);
    }
    // Without wavefronts there is one substream per tile, or a single one when there is only one
    // tile.
    return sym.tileCount() > 1 ? tileIdx : 0;
}

void TDecSlice::xLayOutLanes(const TComPic& pic, uint32_t startTs, uint32_t firstSubstream)
{
    const TComPicSym& sym = pic.picSym();
    const uint32_t ctuCount = sym.ctuCount();
    const bool wavefronts = pic.pps().entropyCodingSyncEnabledFlag && sym.frameHeightInCtus() > 1;
    m_laneCount = 0;
    uint32_t ts = startTs;
    // A lane grows while the next CTU in tile-scan order maps to the same substream.
    while (ts < ctuCount) {
        uint32_t substream = substreamOfCtu(pic, sym.ctuTsToRs(ts));
        uint32_t end = ts + 1;
        while (end < ctuCount && substreamOfCtu(pic, sym.ctuTsToRs(end)) == substream)
            end++;
        // Indices are made relative to the segment's first substream, because m_substreams holds
        // only this segment's substreams. A lane exists only if its index is inside that list.
        substream = substream >= firstSubstream ? substream - firstSubstream : 0;
        if (m_laneCount == m_lanes.size())
            m_lanes.emplace_back(new Lane);
        Lane& lane = *m_lanes[m_laneCount];
        lane.reset(ts, end, substream, substream < m_substreams.size());
        // Only lanes after the first are marked: followsTile when the lane starts at a tile's
        // first CTU, and otherwise followsRowAbove when wavefronts are on.
        if (m_laneCount > 0) {
            const uint32_t rs = sym.ctuTsToRs(ts);
            const TComTile& tile = sym.tile(sym.tileIdx(rs));
            lane.followsTile = rs == tile.firstCtuRsAddr;
            lane.followsRowAbove = wavefronts && !lane.followsTile;
        }
        m_laneCount++;
        if (!lane.exists)
            break; // decoding stops at the first CTU of a missing substream
        ts = end;
    }
}

TDecSlice::Worker& TDecSlice::xWorker(int member, const TComPic& pic)
{
    while (m_workers.size() <= size_t(member)) {
        std::unique_ptr<Worker> worker(new Worker);
        // Member 0 reuses the shared parser and CU decoder. Every other member gets its own parser
        // wired to its own engine and its own CU decoder, and create runs only for those owned
        // decoders.
        if (m_workers.empty()) {
            worker->sbac = m_sbac;
            worker->cu = m_cuDecoder;
        } else {
            worker->ownSbac.setEngine(&worker->engine);
            worker->front.setSbac(&worker->ownSbac);
            worker->ownCu.setEntropyFront(&worker->front);
            worker->sbac = &worker->ownSbac;
            worker->cu = &worker->ownCu;
        }
        m_workers.push_back(std::move(worker));
    }
    Worker& worker = *m_workers[size_t(member)];
    const TComPicSym& sym = pic.picSym();
    if (worker.cu != m_cuDecoder)
        worker.cu->create(
            sym.totalDepth() + 1, sym.ctuWidth(), sym.ctuHeight(), ChromaFormat(pic.sps().chromaFormatIdc));
    // Each coefficient buffer is sized to the sum over components of CTU 0's coeffCountPerCtu, and
    // only when the pool has more than one thread.
    if (m_pool && m_pool->size() > 1) {
        // Each thread parses into its own coefficients.
        const TComDataCU* ctu = pic.getCtu(0);
        size_t count = 0;
        for (int comp = 0; ctu && comp < MAX_NUM_COMPONENT; comp++)
            count += ctu->coeffCountPerCtu(comp);
        if (worker.coefficients.size() != count)
            worker.coefficients.assign(count, 0);
    }
    return worker;
}

TDecSlice::Worker& TDecSlice::xParallelWorker(int member, const TComPic& pic)
{
    // Parallel workers always own their CU decoder, and no parser is set on them here.
    while (m_parallelWorkers.size() <= size_t(member)) {
        std::unique_ptr<Worker> worker(new Worker);
        worker->ownCu.setEntropyFront(&worker->front);
        worker->cu = &worker->ownCu;
        m_parallelWorkers.push_back(std::move(worker));
    }
    Worker& worker = *m_parallelWorkers[size_t(member)];
    const TComPicSym& sym = pic.picSym();
    worker.cu->create(
        sym.totalDepth() + 1, sym.ctuWidth(), sym.ctuHeight(), ChromaFormat(pic.sps().chromaFormatIdc));
    return worker;
}

void TDecSlice::decompressSlice(
    std::vector<std::unique_ptr<TComInputBitstream>>& substreams, TComPic& pic, bool background)
{
    // Any job left running from the previous segment is finished first, so only one segment is
    // ever in flight.
    join();
    TComSlice* slice = pic.currentSlice();
    if (!slice || substreams.empty() || !slice->sps || !slice->pps)
        return;
    TComPicSym& sym = pic.picSym();
    const TComPPS& pps = *slice->pps;
    const uint32_t ctuCount = sym.ctuCount();
    const uint32_t startTs = slice->addresses.sliceSegmentStart;
    m_verdict.segments++;
    // The decoded-CTU map is reset at the picture's first segment, or when the CTU count has
    // changed.
    if (slice->sliceIndex == 0 || m_ctuDecoded.size() != ctuCount) {
        m_ctuDecoded.assign(ctuCount, 0);
        m_touchedEndTs = 0;
    }
    if (m_rowFilters && slice->sliceIndex == 0)
        m_rowFilters->begin(nullptr);
    // A later segment rewriting rows the filters have read.
    if (m_rowFilters && m_rowFilters->activeFor(pic)
        && startTs < uint64_t(m_rowFilters->rowsRead()) * sym.frameWidthInCtus())
        m_rowFilters->invalidate();

    // A segment of the same picture that does not start where the previous one ended means the
    // earlier end flag came too soon or segments were lost.
    if (slice->sliceIndex > 0 && m_lastPicture == &pic && m_lastSegmentEnded && startTs != m_lastSegmentEndTs)
        xFault(m_verdict.earlySegmentEnds, startTs < ctuCount ? int32_t(sym.ctuTsToRs(startTs)) : -1,
            "the previous slice segment ended before this one starts (end_of_slice_segment_flag too early or "
            "segments lost)");
    m_lastPicture = &pic;
    m_lastSegmentEnded = false;

    m_substreams.clear();
    for (auto& substream : substreams) {
        SubstreamState state;
        state.bitstream = substream.get();
        state.size = uint32_t(substream->payload().size());
        // size is taken before padding, so it never counts the guard bytes. The padding goes into
        // the caller's payload vectors.
        substream->payload().resize(state.size + kGuardBytes, 0);
        m_substreams.push_back(state);
    }

    const bool swapInit = pps.cabacInitPresentFlag && slice->cabacInitFlag;
    // A start beyond the picture has no CTUs: only the shared parser is pointed at substream 0 and
    // reset.
    if (startTs >= ctuCount) {
        m_sbac->setBitstream(m_substreams[0].bitstream);
        m_sbac->resetContexts(uint32_t(slice->sliceType), slice->sliceQp, swapInit);
        return;
    }

    m_segment.reset(new Segment);
    Segment& segment = *m_segment;
    segment.pic = &pic;
    segment.slice = slice;
    segment.width = sym.frameWidthInCtus();
    segment.ctuCount = ctuCount;
    segment.wavefronts = pps.entropyCodingSyncEnabledFlag && sym.frameHeightInCtus() > 1;
    segment.startTs = startTs;
    segment.swapInit = swapInit;
    segment.keepEndContexts = pps.dependentSliceSegmentsEnabledFlag;
    const uint32_t startRs = sym.ctuTsToRs(startTs);
    // copySegmentEnd is set for a dependent segment that does not start at its tile's first CTU,
    // unless wavefronts are on and the tile is one CTU wide.
    if (pps.dependentSliceSegmentsEnabledFlag && slice->dependentSliceSegmentFlag) {
        const TComTile& tile = sym.tile(sym.tileIdx(startRs));
        segment.copySegmentEnd
            = startRs != tile.firstCtuRsAddr && (tile.widthInCtus >= 2 || !segment.wavefronts);
    }
    // References that are still publishing are remembered per list and index, up to
    // MAX_REF_LIST_SIZE.
    for (int list = 0; list < 2; list++) {
        for (int idx = 0; idx < slice->numRefIdx[list] && idx < MAX_REF_LIST_SIZE; idx++) {
            const TComPic* ref = slice->refPic(RefPicList(list), idx);
            if (ref && ref->publishing()) {
                segment.publishingRefs[list][idx] = ref;
                segment.anyPublishingRef = true;
            }
        }
    }
    if (slice->enableTMVPFlag && !slice->isIntra()) {
        const TComPic* col = collocatedPicture(*slice);
        if (col && col->publishing())
            segment.publishingColPic = col;
    }
    // Passing the start CTU's substream makes every lane's substream index relative to this
    // segment.
    xLayOutLanes(pic, startTs, substreamOfCtu(pic, startRs));

    uint32_t runnable = 0;
    // Lanes are counted up to the first one whose substream is missing.
    for (uint32_t i = 0; i < m_laneCount && m_lanes[i]->exists; i++)
        runnable++;
    // Rows in parallel only where no earlier segment of the picture bound a
    // CTU: a lane that runs past the segment's end is then undone exactly.
    // Without wavefronts the picture's one lane runs on the pool when it is
    // left running there, beside the pictures after it.
    const bool rowsInParallel = runnable > 1 && segment.wavefronts;
    const bool besideNextPictures
        = background && runnable == 1 && !segment.wavefronts && startTs == 0 && sym.tileCount() <= 1;
    // Parallel parsing also needs startTs >= m_touchedEndTs, meaning no earlier segment has bound
    // any CTU at or after this start.
    segment.parallel = m_pool && m_pool->size() > 1 && (rowsInParallel || besideNextPictures)
        && startTs >= m_touchedEndTs;
    bool leaveRunning = false;
    if (segment.parallel && m_rowFilters && startTs == 0 && sym.tileCount() <= 1) {
        m_rowFilters->begin(&pic, background, m_pool);
        if (m_rowFilters->activeFor(pic))
            segment.rowFilters = m_rowFilters;
        leaveRunning = background && segment.rowFilters;
    }
    // Only a segment left running may wait for pictures still decoding: the
    // caller finishes them, and a fault there leaves their rows unpublished
    // until then.
    if (!leaveRunning && (segment.anyPublishingRef || segment.publishingColPic)) {
        // The callback finishes the earlier pictures. References that have stopped publishing are
        // then dropped, so the lanes wait only on those still publishing.
        if (m_finishEarlier)
            m_finishEarlier();
        segment.anyPublishingRef = false;
        for (auto& list : segment.publishingRefs) {
            for (auto& ref : list) {
                if (ref && !ref->publishing())
                    ref = nullptr;
                segment.anyPublishingRef = segment.anyPublishingRef || ref;
            }
        }
        if (segment.publishingColPic && !segment.publishingColPic->publishing())
            segment.publishingColPic = nullptr;
    }

    if (segment.parallel) {
        const TComDataCU* ctu = pic.getCtu(0);
        size_t coefficientCount = 0;
        for (int comp = 0; ctu && comp < MAX_NUM_COMPONENT; comp++)
            coefficientCount += ctu->coeffCountPerCtu(comp);
        // Every runnable lane gets its own parser, with a coefficient buffer the size of one CTU's
        // coefficients for all components.
        for (uint32_t i = 0; i < runnable; i++) {
            Lane& lane = *m_lanes[i];
            if (!lane.parser)
                lane.parser.reset(new LaneParser);
            if (lane.parser->coefficients.size() != coefficientCount)
                lane.parser->coefficients.assign(coefficientCount, 0);
        }
        // One parallel worker is prepared for each pool thread, indexed by member.
        for (int member = 0; member < m_pool->size(); member++)
            xParallelWorker(member, pic);
        ThreadPool::Steps steps;
        steps.ready = [this, &segment](uint32_t laneIdx) { return xLaneReady(segment, laneIdx); };
        steps.step = [this, &segment](uint32_t laneIdx, int member) {
            // A false step means the lane cannot progress yet. The row filters run after each
            // successful step and also when a thread is idle.
            if (!xStepLane(segment, laneIdx, *m_parallelWorkers[size_t(member)], member))
                return false;
            xRunRowFilters(segment);
            return true;
        };
        steps.idle = [this, &segment](int) { return xRunRowFilters(segment, true); };
        m_job = m_pool->submitSteps(runnable, std::move(steps));
        // The substreams are moved into m_keptSubstreams so their buffers outlive this call. join
        // ends the segment later.
        if (leaveRunning) {
            m_keptSubstreams = std::move(substreams);
            return;
        }
        m_pool->wait(m_job);
        m_job.reset();
    } else {
        Worker& worker = xWorker(0, pic);
        for (uint32_t i = 0; i < runnable; i++) {
            // Nothing to wait for on one thread (see above).
            while (!xStepLane(segment, i, worker, 0)) { }
            // Lanes are stepped in order, and the first lane that stops ends the segment; later
            // lanes are not started.
            if (m_lanes[i]->stop != Lane::Stop::None)
                break;
        }
    }
    xEndSegment(segment);
}

void TDecSlice::join()
{
    if (!m_job)
        return;
    m_pool->wait(m_job);
    m_job.reset();
    // A job that was left running has its segment ended here, after the wait.
    xEndSegment(*m_segment);
    m_keptSubstreams.clear();
}

void TDecSlice::xEndSegment(Segment& segment)
{
    TComPic& pic = *segment.pic;
    TComSlice* slice = segment.slice;
    const uint32_t ctuCount = segment.ctuCount;
    uint32_t endTs = segment.startTs;
    bool ended = false;
    // Lanes after the one where parsing stopped are undone.
    const uint32_t lastLane = xMerge(pic, endTs, ended);
    for (uint32_t i = lastLane + 1; i < m_laneCount; i++)
        xDiscardLane(pic, *m_lanes[i]);
    for (uint32_t i = 0; i < m_laneCount; i++)
        m_touchedEndTs = std::max(m_touchedEndTs, m_lanes[i]->boundEndTs);

    // Where the next segment of the slice picks up the contexts.
    for (uint32_t i = lastLane + 1; i-- > 0;) {
        if (m_lanes[i]->handoverWritten) {
            m_wavefrontStore.copyContextsFrom(m_lanes[i]->handover);
            break;
        }
    }
    if (segment.keepEndContexts) {
        uint32_t source = lastLane;
        // The end contexts come from the last lane that ran, or from lane 0 if none ran.
        while (source > 0 && !m_lanes[source]->ran)
            source--;
        m_segmentEndStore.copyContextsFrom(m_lanes[source]->endContexts);
    }
    // No parser keeps a pointer into this segment's substreams once the segment has ended.
    for (auto& worker : m_workers)
        worker->sbac->setBitstream(nullptr);
    for (uint32_t i = 0; i < m_laneCount; i++)
        if (m_lanes[i]->parser)
            m_lanes[i]->parser->sbac.setBitstream(nullptr);

    if (ended) {
        m_lastSegmentEnded = true;
        m_lastSegmentEndTs = endTs;
        // sliceEnd is updated only by an independent segment; sliceSegmentEnd is updated by every
        // segment.
        if (!slice->dependentSliceSegmentFlag)
            slice->addresses.sliceEnd = endTs;
        slice->addresses.sliceSegmentEnd = endTs;
    } else if (endTs >= ctuCount) {
        xFault(m_verdict.missingSegmentEnds, -1,
            "slice data reaches the end of the picture without its end flag");
    }
    if (m_report)
        m_report->clearCtu();
}

uint32_t TDecSlice::xMerge(TComPic& pic, uint32_t& endTs, bool& ended)
{
    TComPicSym& sym = pic.picSym();
    for (uint32_t i = 0; i < m_laneCount; i++) {
        Lane& lane = *m_lanes[i];
        // A missing substream: the lane's first CTU is initialised and counted as bound, the fault
        // is recorded, and the segment ends before that CTU.
        if (!lane.exists) {
            const uint32_t rs = sym.ctuTsToRs(lane.firstTs);
            sym.initCtu(pic, rs);
            lane.boundEndTs = lane.firstTs + 1;
            xFault(m_verdict.substreamMismatches, int32_t(rs),
                "the CTU's substream does not exist (entry points)");
            endTs = lane.firstTs;
            return i;
        }
        // The lane's records are replayed in lane order, so messages come out in CTU order even
        // when lanes were parsed in parallel. Counts are merged even without a report.
        for (const LaneRecord& record : lane.records) {
            if (!m_report)
                break;
            if (record.note) {
                m_report->log(LogChannel::Note, "%s", record.text.c_str());
                continue;
            }
            if (record.ctuRsAddr >= 0)
                m_report->setCtu(record.ctuRsAddr);
            else
                m_report->clearCtu();
            m_report->error(record.text);
        }
        m_verdict += lane.counts;
        if (lane.stop != Lane::Stop::None) {
            ended = lane.stop == Lane::Stop::Ended;
            // An end flag puts the segment end after the stop CTU; any other stop puts it at that
            // CTU. stopTs 9 with the end flag gives 10.
            endTs = ended ? lane.stopTs + 1 : lane.stopTs;
            return i;
        }
        endTs = lane.endTs;
    }
    // Every lane ran to its end, so the last lane is reported.
    return m_laneCount ? m_laneCount - 1 : 0;
}

void TDecSlice::xDiscardLane(TComPic& pic, Lane& lane)
{
    TComPicSym& sym = pic.picSym();
    // Each CTU the lane bound is bound to the picture again, its SAO parameters are cleared, and
    // its decoded mark is removed.
    for (uint32_t ts = lane.firstTs; ts < lane.boundEndTs; ts++) {
        const uint32_t rs = sym.ctuTsToRs(ts);
        pic.getCtu(rs)->bindPicture(&pic, rs);
        if (SaoCtuParams* params = sym.saoParams(rs))
            *params = SaoCtuParams();
        m_ctuDecoded[rs] = 0;
    }
    lane.boundEndTs = lane.firstTs;
}

void TDecSlice::xFault(uint64_t& counter, int32_t ctuRsAddr, const char* message)
{
    // The counter goes up even when no report is set.
    counter++;
    if (!m_report)
        return;
    if (ctuRsAddr >= 0)
        m_report->setCtu(ctuRsAddr);
    else
        m_report->clearCtu();
    m_report->error(message);
}
