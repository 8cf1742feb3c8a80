#include "dec/TDecSlice.h"


#include "common/TComPic.h"
#include "common/TComSlice.h"

namespace {

// Zero bytes appended to every substream: the engine reads them instead of
// stopping at the end, which makes reads past the end visible.
constexpr uint32_t kGuardBytes = 8;

} // namespace

TDecSlice::TDecSlice() = default;

uint32_t TDecSlice::substreamOfCtu(const TComPic& pic, uint32_t ctuRsAddr)
{
    const TComPicSym& sym = pic.picSym();
    const TComPPS& pps = pic.pps();
    const uint32_t width = sym.frameWidthInCtus();
    const bool wavefronts = pps.entropyCodingSyncEnabledFlag && sym.frameHeightInCtus() > 1;
    const uint32_t tileIdx = sym.tileIdx(ctuRsAddr);
    if (wavefronts) {
        const TComTile& tile = sym.tile(tileIdx);
        const uint32_t columns = sym.tileColumns() ? sym.tileColumns() : 1;
        const uint32_t rowStart = tile.bottomEdgeRow + 1 - tile.heightInCtus;
        const uint32_t column = tileIdx % columns;
        return rowStart * columns + tile.heightInCtus * column + (ctuRsAddr / width - rowStart);
    }
    return sym.tileCount() > 1 ? tileIdx : 0;
}

void TDecSlice::decompressSlice(std::vector<std::unique_ptr<TComInputBitstream>>& substreams, TComPic& pic)
{
    TComSlice* slice = pic.currentSlice();
    if (!slice || substreams.empty() || !slice->sps || !slice->pps)
        return;
    TComPicSym& sym = pic.picSym();
    const TComPPS& pps = *slice->pps;
    const TComSPS& sps = *slice->sps;
    const uint32_t width = sym.frameWidthInCtus();
    const uint32_t ctuCount = sym.ctuCount();
    const bool wavefronts = pps.entropyCodingSyncEnabledFlag && sym.frameHeightInCtus() > 1;
    const uint32_t startTs = slice->addresses.sliceSegmentStart;
    m_verdict.segments++;
    if (slice->sliceIndex == 0 || m_ctuDecoded.size() != ctuCount)
        m_ctuDecoded.assign(ctuCount, 0);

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
        substream->payload().resize(state.size + kGuardBytes, 0);
        m_substreams.push_back(state);
    }

    const bool swapInit = pps.cabacInitPresentFlag && slice->cabacInitFlag;
    m_sbac->setBitstream(m_substreams[0].bitstream);
    m_sbac->resetContexts(uint32_t(slice->sliceType), slice->sliceQp, swapInit);

    if (startTs >= ctuCount)
        return;
    const uint32_t startRs = sym.ctuTsToRs(startTs);
    const uint32_t firstSubstream = substreamOfCtu(pic, startRs);
    if (pps.dependentSliceSegmentsEnabledFlag && slice->dependentSliceSegmentFlag) {
        const TComTile& tile = sym.tile(sym.tileIdx(startRs));
        if (startRs != tile.firstCtuRsAddr && (tile.widthInCtus >= 2 || !wavefronts))
            m_sbac->copyContextsFrom(m_segmentEndStore);
    }

    bool ended = false;
    uint32_t ts = startTs;
    for (; !ended && ts < ctuCount; ts++) {
        const uint32_t rs = sym.ctuTsToRs(ts);
        const TComTile& tile = sym.tile(sym.tileIdx(rs));
        const uint32_t x0 = tile.rightEdgeCol + 1 - tile.widthInCtus;
        const uint32_t x = rs % width;
        const uint32_t y = rs / width;
        TComDataCU& ctu = *pic.getCtu(rs);
        ctu.initForCtu(&pic, rs);

        uint32_t substreamIdx = substreamOfCtu(pic, rs);
        substreamIdx = substreamIdx >= firstSubstream ? substreamIdx - firstSubstream : 0;
        if (substreamIdx >= m_substreams.size()) {
            xFault(m_verdict.substreamMismatches, int32_t(rs), "the CTU's substream does not exist (entry points)");
            break;
        }
        const SubstreamState& substream = m_substreams[substreamIdx];
        m_sbac->setBitstream(substream.bitstream);

        if (rs == tile.firstCtuRsAddr) {
            if (ts != startTs)
                m_sbac->resetContexts(uint32_t(slice->sliceType), slice->sliceQp, swapInit);
        } else if (x == x0 && wavefronts) {
            if (ts != startTs)
                m_sbac->resetContexts(uint32_t(slice->sliceType), slice->sliceQp, swapInit);
            if (y > 0 && x + 1 < width) {
                const TComDataCU* aboveRight = pic.getCtu(rs - width + 1);
                if (aboveRight && aboveRight->slice() && aboveRight->sliceStartCtuTs() == slice->addresses.sliceStart
                    && sym.tileIdx(rs - width + 1) == sym.tileIdx(rs)
                    && sym.ctuRsToTs(rs - width + 1) < ts)
                    m_sbac->copyContextsFrom(m_wavefrontStore);
            }
        }

        if (const char* fault = cabacStateFault(*m_sbac)) {
            xFault(m_verdict.syntaxRangeFaults, int32_t(rs), fault);
            break;
        }
        if (sps.useSAO)
            xParseSao(pic, *slice, rs);

        bool isLast = false;
        if (m_report)
            m_report->setCtu(int32_t(rs));
        m_cuDecoder->parseCtu(ctu, isLast);
        if (const char* fault = m_sbac->rangeFaults.take()) {
            xFault(m_verdict.syntaxRangeFaults, int32_t(rs), fault);
            break;
        }
        if (substream.bitstream->bytePosition() > substream.size) {
            // The data ran out inside this CTU: what was parsed is not to be trusted.
            xFault(m_verdict.substreamOverReads, int32_t(rs), "slice data runs past the end of its NAL unit");
            break;
        }
        m_cuDecoder->reconstructCtu(ctu);
        m_verdict.ctusParsed++;
        m_ctuDecoded[rs] = 1;

        if (wavefronts && x == x0 + 1)
            m_wavefrontStore.copyContextsFrom(*m_sbac);

        if (isLast) {
            if (!xCheckSubstreamEnd(substream, true))
                m_ctuDecoded[rs] = 0;
            if (!slice->dependentSliceSegmentFlag)
                slice->addresses.sliceEnd = ts + 1;
            slice->addresses.sliceSegmentEnd = ts + 1;
            ended = true;
        } else if (x == tile.rightEdgeCol && (y == tile.bottomEdgeRow || wavefronts)) {
            uint32_t bit = 0;
            m_sbac->engine()->decodeTerminatingBin(bit);
            if (bit) {
                m_sbac->engine()->finish();
            } else {
                xFault(m_verdict.missingSubsetEndBits, int32_t(rs), "end_of_subset_one_bit is 0");
                break;
            }
            if (ts + 1 < ctuCount && !xCheckSubstreamEnd(substream, false))
                break;
        }
    }

    if (ended) {
        m_lastSegmentEnded = true;
        m_lastSegmentEndTs = ts;
    } else if (ts >= ctuCount) {
        xFault(m_verdict.missingSegmentEnds, -1, "slice data reaches the end of the picture without its end flag");
    }
    if (m_report)
        m_report->clearCtu();
    if (pps.dependentSliceSegmentsEnabledFlag)
        m_segmentEndStore.copyContextsFrom(*m_sbac);
}

void TDecSlice::xFault(uint64_t& counter, int32_t ctuRsAddr, const char* message)
{
    counter++;
    if (!m_report)
        return;
    if (ctuRsAddr >= 0)
        m_report->setCtu(ctuRsAddr);
    else
        m_report->clearCtu();
    m_report->error(message);
}

bool TDecSlice::xCheckSubstreamEnd(const SubstreamState& substream, bool segmentEnd)
{
    TComInputBitstream& bitstream = *substream.bitstream;
    const std::vector<uint8_t>& bytes = bitstream.payload();
    uint32_t position = bitstream.bytePosition();
    if (position > substream.size) {
        xFault(m_verdict.substreamOverReads, -1, "slice data runs past the end of its NAL unit");
        return false;
    }
    bool unread = false;
    for (; position < substream.size; position++) {
        if (!bytes[position])
            continue;
        unread = true;
        if (segmentEnd) {
            if (m_report)
                m_report->log(LogChannel::Note, "Trailing byte should be 0, but has value %02x\n", bytes[position]);
            m_verdict.trailingByteMessages++;
        }
    }
    if (segmentEnd) {
        // Leave the reader at the end of its data.
        while (bitstream.bytePosition() < substream.size && bitstream.bitsLeft() >= 8)
            bitstream.readBits(8);
    }
    if (unread) {
        m_verdict.substreamsWithUnreadData++;
        if (m_report)
            m_report->error(segmentEnd ? "slice data continues after end_of_slice_segment_flag"
                                       : "substream data continues after its end");
    }
    return !unread;
}

void TDecSlice::xParseSao(TComPic& pic, const TComSlice& slice, uint32_t ctuRsAddr)
{
    TComPicSym& sym = pic.picSym();
    SaoCtuParams* params = sym.saoParams(ctuRsAddr);
    if (!params)
        return;
    const ChromaFormat format = ChromaFormat(pic.sps().chromaFormatIdc);
    const bool enabled[3] = {slice.saoEnabled[0], slice.saoEnabled[1] && format != CHROMA_400,
                             slice.saoEnabled[1] && format != CHROMA_400};
    for (auto& component : params->components)
        component.mode = 0;
    if (!enabled[0] && !enabled[1])
        return;

    const uint32_t width = sym.frameWidthInCtus();
    const uint32_t x = ctuRsAddr % width;
    const uint32_t y = ctuRsAddr / width;
    const uint32_t sliceStartRs = sym.ctuTsToRs(slice.addresses.sliceStart);
    const uint32_t tileIdx = sym.tileIdx(ctuRsAddr);
    const bool leftAvailable = x > 0 && sym.tileIdx(ctuRsAddr - 1) == tileIdx && ctuRsAddr - 1 >= sliceStartRs;
    const bool aboveAvailable = y > 0 && sym.tileIdx(ctuRsAddr - width) == tileIdx && ctuRsAddr - width >= sliceStartRs;
    const int bitDepths[2] = {pic.sps().bitDepths[0], pic.sps().bitDepths[1]};
    m_sbac->parseSaoCtu(*params, leftAvailable, aboveAvailable, enabled, bitDepths);
}
