// Slice segment header and pred_weight_table() parsing.

#include <algorithm>
#include <cstdint>

#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComSlice.h"
#include "dec/ParameterSetManager.h"
#include "dec/TDecCavlc.h"

namespace {

int32_t clampInt64(int64_t value, int64_t low, int64_t high)
{
    // The result is narrowed to int32_t, so the bounds passed need to lie within that type for the
    // cast to keep the value.
    return int32_t(std::min(high, std::max(low, value)));
}

// Picture order count from its LSBs and the previous TemporalId-0 picture.
int32_t derivePoc(int32_t prevTid0POC, uint32_t lsb, uint32_t bitsForPOC, bool isBLA)
{
    const int64_t maxPocLsb = int64_t(1) << bitsForPOC;
    // The mask also works for a negative POC. With 8 bits, prevTid0POC = -3 gives prevLsb 253 and
    // prevMsb -256, so prevMsb stays a multiple of maxPocLsb.
    const int64_t prevLsb = int64_t(prevTid0POC) & (maxPocLsb - 1);
    const int64_t prevMsb = int64_t(prevTid0POC) - prevLsb;
    int64_t msb = prevMsb;
    // Picks the MSB closest to the previous POC. With 8 bits (maxPocLsb 256), prev 250 and lsb 3
    // differ by 247 >= 128, giving msb 256 and POC 259. With prev 260 (lsb 4, msb 256) and lsb
    // 250, the gap 246 > 128 gives msb 0 and POC 250.
    if (lsb < prevLsb && prevLsb - lsb >= maxPocLsb / 2)
        msb = prevMsb + maxPocLsb;
    else if (lsb > prevLsb && lsb - prevLsb > maxPocLsb / 2)
        msb = prevMsb - maxPocLsb;
    // For BLA pictures the POC is just the coded LSB.
    if (isBLA)
        msb = 0;
    return int32_t(msb + lsb);
}

uint32_t picSizeInCtbs(const TComSPS& sps)
{
    // Sizes are forced to at least 1 so the ceiling divisions below never divide by zero.
    const uint32_t ctuWidth = std::max<uint32_t>(1, sps.maxCUWidth);
    const uint32_t ctuHeight = std::max<uint32_t>(1, sps.maxCUHeight);
    // Ceiling division. For 1920x1080 with 64x64 CTUs this gives 30 columns and 17 rows, so 510
    // CTBs.
    const uint64_t columns = (uint64_t(sps.picWidthInLumaSamples) + ctuWidth - 1) / ctuWidth;
    const uint64_t rows = (uint64_t(sps.picHeightInLumaSamples) + ctuHeight - 1) / ctuHeight;
    // The product is taken in 64 bits and capped at UINT32_MAX before narrowing.
    return uint32_t(std::min<uint64_t>(columns * rows, UINT32_MAX));
}

int32_t countUsedPictures(const TComReferencePictureSet& rps)
{
    // numberOfPictures is clamped to 0..MAX_NUM_REF_PICS before it indexes used[].
    const int total = std::min(std::max(rps.numberOfPictures, 0), MAX_NUM_REF_PICS);
    int32_t used = 0;
    for (int i = 0; i < total; i++)
        used += rps.used[i] ? 1 : 0;
    return used;
}

} // namespace

namespace {

// Reads elements through the public parser and records them.
struct RecordingReader {
    // The parser is held by reference and the record by pointer. Unlike the member readers, rec is
    // appended to unconditionally, so it must not be null.
    SyntaxElementParser& parser;
    SyntaxRecord* rec;

    uint32_t code(uint32_t length, const char* name)
    {
        const uint32_t value = parser.readFixedLength(length);
        rec->append(name, value, parser.lastElementBits());
        return value;
    }
    // A flag is read as a 1-bit fixed-length code and recorded in the same way.
    uint32_t flag(const char* name) { return code(1, name); }
    uint32_t uvlc(const char* name)
    {
        const uint32_t value = parser.readUnsignedExpGolomb();
        rec->append(name, value, parser.lastElementBits());
        return value;
    }
};

// Long-term entries of the slice's set, filled from the highest position down.
void parseLongTermEntries(
    SyntaxElementParser& parser, TComSlice* slice, const TComSPS& sps, uint32_t bitsForPOC)
{
    RecordingReader read { parser, &slice->record };
    TComReferencePictureSet* rps = &slice->localRPS;
    // Long-term entries go after the short-term (negative then positive) entries of the set.
    const int32_t offset = rps->numberOfNegativePictures + rps->numberOfPositivePictures;
    // Free slots left in the set, and zero when the short-term entries already fill it.
    const uint32_t room = uint32_t(std::max(0, MAX_NUM_REF_PICS - offset));
    const uint32_t numLtSpsCandidates
        = std::min<uint32_t>(sps.numLongTermRefPicSPS, MAX_NUM_LONG_TERM_REF_PICS_SPS);

    uint32_t numLtSps = 0;
    // num_long_term_sps is coded only when the SPS offers candidates; otherwise it is 0.
    if (numLtSpsCandidates > 0)
        numLtSps = read.uvlc("num_long_term_sps");
    uint32_t numLtPics = read.uvlc("num_long_term_pics");
    // Entries beyond the room a set has are neither read nor stored.
    numLtSps = std::min(numLtSps, room);
    // For example, with room 3, a coded 2 SPS entries and 4 explicit entries become 2 and 1.
    numLtPics = std::min(numLtPics, room - numLtSps);
    const int32_t count = int32_t(numLtSps + numLtPics);
    rps->numberOfLongtermPictures = count;

    const int64_t maxPocLsb = int64_t(1) << bitsForPOC;
    // The index width covers all candidates. When the width is 0, no bits are read and index 0 is
    // used.
    const uint32_t ltIdxBits = ceilLog2(numLtSpsCandidates);
    // j runs from firstPosition down, so the k-th entry read goes to slot firstPosition - k.
    // firstCodedPosition is the slot of the first explicit entry (k == numLtSps). For example,
    // with offset 2, numLtSps 1 and numLtPics 2, the slots are 4, 3 and 2, and firstCodedPosition
    // is 3.
    const int32_t firstPosition = offset + count - 1;
    const int32_t firstCodedPosition = offset + count - int32_t(numLtSps) - 1;
    int64_t cycle = 0;
    for (int32_t k = 0, j = firstPosition; k < count; k++, j--) {
        int32_t pocLsbLt;
        bool used;
        if (uint32_t(k) < numLtSps) {
            uint32_t idx = ltIdxBits > 0 ? read.code(ltIdxBits, "lt_idx_sps[i]") : 0;
            // An out-of-range index is clamped to the last SPS candidate.
            idx = std::min(idx, numLtSpsCandidates - 1);
            pocLsbLt = int32_t(sps.ltRefPicPocLsbSps[idx]);
            used = sps.usedByCurrPicLtSPSFlag[idx];
        } else {
            pocLsbLt = int32_t(read.code(bitsForPOC, "poc_lsb_lt"));
            used = read.flag("used_by_curr_pic_lt_flag");
        }
        rps->pocLSBLT[j] = pocLsbLt;
        rps->used[j] = used;

        const bool msbPresent = read.flag("delta_poc_msb_present_flag");
        if (msbPresent) {
            const uint32_t coded = read.uvlc("delta_poc_msb_cycle_lt");
            // The MSB cycle is coded as a delta from the previous entry, except at the first SPS
            // entry and the first explicit entry, where it restarts. For example, coded 1 then 2
            // gives cycles 1 and 3.
            cycle = (j == firstPosition || j == firstCodedPosition) ? int64_t(coded) : int64_t(coded) + cycle;
            // Example: slice POC 259, slice LSB 3, maxPocLsb 256, pocLsbLt 10 and cycle 1 give 259
            // - 256 - 3 + 10 = 10.
            const int64_t poc = int64_t(slice->poc) - cycle * maxPocLsb - slice->pocLsb + pocLsbLt;
            rps->POC[j] = int32_t(poc);
            rps->deltaPOC[j] = int32_t(poc - slice->poc);
        } else {
            // Without an MSB, POC holds only the LSB value, and checkLTMSB records that no MSB was
            // given.
            rps->POC[j] = pocLsbLt;
            rps->deltaPOC[j] = int32_t(int64_t(pocLsbLt) - slice->poc);
            // Starts the explicit group with cycle 0 so that later explicit entries do not add the
            // SPS group's cycle.
            if (j == firstCodedPosition)
                cycle = 0;
        }
        rps->checkLTMSB[j] = msbPresent;
        rps->deltaPocMSBPresentFlag[j] = msbPresent;
        rps->deltaPocMSBCycleLT[j] = int32_t(cycle);
    }
    // The picture count now includes the long-term entries.
    rps->numberOfPictures = offset + count;
}

// Substream sizes: each entry point offset less the emulation prevention
// bytes inside its substream.
void correctEntryPoints(
    const TComInputBitstream& bitstream, const std::vector<uint32_t>& entryPointOffsets, TComSlice* slice)
{
    const std::vector<uint32_t>& epb = bitstream.epbPositions();
    // Header end in the bytes as they were before emulation prevention removal.
    uint64_t start = bitstream.bytePosition();
    for (uint32_t position : epb)
        if (position < start)
            start++;

    slice->substreamSizes.reserve(entryPointOffsets.size());
    // Offsets count raw bytes. Each substream spans [start, end) and loses the removed bytes
    // inside it. For example, offset 100 from start 12, with removed bytes at 50 and 200, gives
    // size 99, and the next substream starts at 112.
    for (uint32_t offset : entryPointOffsets) {
        const uint64_t end = start + offset;
        uint32_t inside = 0;
        for (uint32_t position : epb)
            if (position >= start && position < end)
                inside++;
        slice->substreamSizes.push_back(offset - inside);
        start = end;
    }
}

} // namespace

bool TDecCavlc::parseSliceSegmentHeader(
    TComSlice* slice, ParameterSetManager* parameterSetManager, int32_t prevTid0POC)
{
    SyntaxRecord* rec = &slice->record;
    // Cleared first, so the record holds only this header's rows, including on a false return.
    rec->clear();
    const uint32_t nalUnitType = slice->nalUnitType;

    const bool firstSliceSegmentInPic = xReadFlag("first_slice_segment_in_pic_flag", rec);
    // no_output_of_prior_pics_flag is read only for nal_unit_type 16 to 21; otherwise the field is
    // left as it was.
    if (nalUnitType >= 16 && nalUnitType <= 21)
        slice->noOutputOfPriorPicsFlag = xReadFlag("no_output_of_prior_pics_flag", rec);

    slice->ppsId = int32_t(xReadUvlc("slice_pic_parameter_set_id", rec));
    // Nulled before the lookups, so a false return leaves no pointer from an earlier slice.
    slice->pps = nullptr;
    slice->sps = nullptr;
    const TComPPS* pps = parameterSetManager->findPictureParameterSet(slice->ppsId);
    if (!pps)
        return false;
    const TComSPS* sps = parameterSetManager->findSequenceParameterSet(pps->spsId);
    if (!sps)
        return false;
    slice->pps = pps;
    slice->sps = sps;

    const bool chromaPresent = sps->chromaFormatIdc != 0;
    // Capped at MAX_LOG2_POC_LSB so the shifts in derivePoc and parseLongTermEntries stay in
    // range.
    const uint32_t bitsForPOC = std::min<uint32_t>(sps->bitsForPOC, MAX_LOG2_POC_LSB);
    const uint32_t picSize = picSizeInCtbs(*sps);

    slice->dependentSliceSegmentFlag = false;
    if (!firstSliceSegmentInPic && pps->dependentSliceSegmentsEnabledFlag)
        slice->dependentSliceSegmentFlag = xReadFlag("dependent_slice_segment_flag", rec);
    uint32_t address = 0;
    if (!firstSliceSegmentInPic)
        address = xReadCode(ceilLog2(picSize), "slice_segment_address", rec);
    slice->sliceSegmentAddress = address;
    slice->addresses.sliceSegmentStart = address;
    // The segment is taken to run to the end of the picture.
    slice->addresses.sliceSegmentEnd = picSize;

    // A dependent segment reads none of the slice fields below, so the slice values and slice
    // start and end already held in the object are kept.
    if (!slice->dependentSliceSegmentFlag) {
        slice->addresses.sliceStart = address;
        slice->addresses.sliceEnd = picSize;

        for (int i = 0; i < pps->numExtraSliceHeaderBits; i++)
            xReadFlag(formatName("slice_reserved_flag[%d]", i), rec);

        // Values other than B, P and I are decoded as I.
        const uint32_t sliceType = xReadUvlc("slice_type", rec);
        slice->sliceType = sliceType <= uint32_t(I_SLICE) ? SliceType(sliceType) : I_SLICE;
        slice->picOutputFlag = pps->outputFlagPresentFlag ? xReadFlag("pic_output_flag", rec) != 0 : true;

        TComReferencePictureSet* rps = &slice->localRPS;
        *rps = TComReferencePictureSet();
        slice->shortTermRefPicSetIdx = 0;
        slice->enableTMVPFlag = false;
        if (slice->isIDR()) {
            slice->pocLsb = 0;
            slice->poc = 0;
        } else {
            const uint32_t lsb = xReadCode(bitsForPOC, "slice_pic_order_cnt_lsb", rec);
            slice->pocLsb = int32_t(lsb);
            slice->poc = derivePoc(prevTid0POC, lsb, bitsForPOC, slice->isBLA());

            const int numSets = sps->rpsList.numberOfReferencePictureSets();
            if (!xReadFlag("short_term_ref_pic_set_sps_flag", rec)) {
                // A set coded in the header uses idx = numSets, which is the count of SPS sets.
                parseShortTermRefPicSet(sps, rps, numSets, rec);
            } else {
                // The index width is ceilLog2 of the SPS set count. When that width is 0, index 0
                // is used without reading.
                const uint32_t bits = ceilLog2(uint32_t(numSets));
                const uint32_t idx = bits > 0 ? xReadCode(bits, "short_term_ref_pic_set_idx", rec) : 0;
                slice->shortTermRefPicSetIdx = idx;
                // An index naming no SPS set leaves the set empty.
                if (idx < uint32_t(numSets))
                    *rps = *sps->rpsList.referencePictureSet(int(idx));
            }

            if (sps->longTermRefsPresent)
                parseLongTermEntries(*this, slice, *sps, bitsForPOC);
            // For BLA pictures the set is cleared only after its syntax has been read, so the bits
            // are still consumed but no references are kept.
            if (slice->isBLA())
                *rps = TComReferencePictureSet();

            if (sps->spsTemporalMvpEnabledFlag)
                slice->enableTMVPFlag = xReadFlag("slice_temporal_mvp_enabled_flag", rec);
        }

        slice->saoEnabled[CHANNEL_TYPE_LUMA] = false;
        slice->saoEnabled[CHANNEL_TYPE_CHROMA] = false;
        if (sps->useSAO) {
            slice->saoEnabled[CHANNEL_TYPE_LUMA] = xReadFlag("slice_sao_luma_flag", rec);
            if (chromaPresent)
                slice->saoEnabled[CHANNEL_TYPE_CHROMA] = xReadFlag("slice_sao_chroma_flag", rec);
        }

        slice->numRefIdx[REF_PIC_LIST_0] = 0;
        slice->numRefIdx[REF_PIC_LIST_1] = 0;
        if (!slice->isIntra()) {
            // Kept in 64 bits so that adding one to a coded 0xFFFFFFFF does not wrap before the
            // clamp to MAX_NUM_REF.
            uint64_t active[2] = { pps->numRefIdxL0DefaultActive, pps->numRefIdxL1DefaultActive };
            if (xReadFlag("num_ref_idx_active_override_flag", rec)) {
                active[0] = uint64_t(xReadUvlc("num_ref_idx_l0_active_minus1", rec)) + 1;
                if (slice->isInterB())
                    active[1] = uint64_t(xReadUvlc("num_ref_idx_l1_active_minus1", rec)) + 1;
            }
            slice->numRefIdx[REF_PIC_LIST_0] = int32_t(std::min<uint64_t>(active[0], MAX_NUM_REF));
            if (slice->isInterB())
                slice->numRefIdx[REF_PIC_LIST_1] = int32_t(std::min<uint64_t>(active[1], MAX_NUM_REF));
        }

        // Counts the used flags over all entries of the set, short-term and long-term.
        slice->numPicTotalCurr = slice->isIntra() ? 0 : countUsedPictures(*rps);

        TComRefPicListModification* modification = &slice->refPicListModification;
        modification->refPicListModificationFlag[REF_PIC_LIST_0] = false;
        modification->refPicListModificationFlag[REF_PIC_LIST_1] = false;
        // The modification syntax is read only when more than one picture is usable. Each entry
        // takes ceilLog2(numPicTotalCurr) bits; for example, 3 pictures gives 2 bits.
        if (!slice->isIntra() && pps->listsModificationPresentFlag && slice->numPicTotalCurr > 1) {
            const uint32_t bits = ceilLog2(uint32_t(slice->numPicTotalCurr));
            static const char* const flagNames[2]
                = { "ref_pic_list_modification_flag_l0", "ref_pic_list_modification_flag_l1" };
            static const char* const entryNames[2] = { "list_entry_l0", "list_entry_l1" };
            const int numLists = slice->isInterB() ? 2 : 1;
            for (int list = 0; list < numLists; list++) {
                const bool flag = xReadFlag(flagNames[list], rec);
                modification->refPicListModificationFlag[list] = flag;
                if (flag)
                    for (int i = 0; i < slice->numRefIdx[list]; i++)
                        modification->refPicSetIdx[list][i] = xReadCode(bits, entryNames[list], rec);
            }
        }

        slice->mvdL1ZeroFlag = slice->isInterB() ? xReadFlag("mvd_l1_zero_flag", rec) != 0 : false;
        slice->cabacInitFlag
            = pps->cabacInitPresentFlag && !slice->isIntra() ? xReadFlag("cabac_init_flag", rec) != 0 : false;

        if (slice->enableTMVPFlag) {
            // P slices always take the collocated picture from list 0.
            slice->colFromL0Flag = slice->isInterB() ? xReadFlag("collocated_from_l0_flag", rec) != 0 : true;
            const int32_t colActive
                = slice->numRefIdx[slice->colFromL0Flag ? REF_PIC_LIST_0 : REF_PIC_LIST_1];
            slice->colRefIdx = 0;
            // Clamped to the collocated list's active entries.
            if (!slice->isIntra() && colActive > 1)
                slice->colRefIdx
                    = std::min<uint32_t>(xReadUvlc("collocated_ref_idx", rec), uint32_t(colActive - 1));
        }

        if ((pps->useWP && slice->isInterP()) || (pps->useWPBiPred && slice->isInterB()))
            readPredWeightTable(slice, sps);

        if (!slice->isIntra()) {
            // Kept within 1..5, the sizes a merge candidate list can have.
            const int64_t maxMerge = 5 - int64_t(xReadUvlc("five_minus_max_num_merge_cand", rec));
            // For example, a coded 0 gives 5 candidates and a coded 7 gives -2, which is clamped
            // to 1.
            slice->maxNumMergeCand = clampInt64(maxMerge, 1, 5);
        }

        // Kept within the QP range of the luma bit depth.
        const int64_t qp = 26 + int64_t(pps->picInitQPMinus26) + xReadSvlc("slice_qp_delta", rec);
        // The lower bound is the negated luma QP bit-depth offset. For example, an offset of 12
        // allows -12..51.
        slice->sliceQp = clampInt64(qp, -int64_t(sps->qpBDOffset[CHANNEL_TYPE_LUMA]), 51);

        slice->sliceChromaQpDelta[0] = 0;
        slice->sliceChromaQpDelta[1] = 0;
        if (pps->sliceChromaQpFlag && chromaPresent) {
            slice->sliceChromaQpDelta[0] = xReadSvlc("slice_cb_qp_offset", rec);
            slice->sliceChromaQpDelta[1] = xReadSvlc("slice_cr_qp_offset", rec);
        }
        // The flag is present only when the PPS range extension has a nonempty chroma QP offset
        // list.
        slice->cuChromaQpOffsetEnabledFlag = pps->rangeExtension.chromaQpOffsetListLen > 0
            ? xReadFlag("cu_chroma_qp_offset_enabled_flag", rec) != 0
            : false;

        DeblockingParams* deblocking = &slice->deblocking;
        *deblocking = DeblockingParams();
        if (pps->deblockingFilterControlPresentFlag) {
            if (pps->deblockingFilterOverrideEnabledFlag)
                deblocking->overrideFlag = xReadFlag("deblocking_filter_override_flag", rec);
            deblocking->disabled = pps->ppsDeblockingFilterDisabledFlag;
            deblocking->betaOffsetDiv2 = pps->deblockingFilterBetaOffsetDiv2;
            deblocking->tcOffsetDiv2 = pps->deblockingFilterTcOffsetDiv2;
            if (deblocking->overrideFlag) {
                deblocking->disabled = xReadFlag("slice_disable_deblocking_filter_flag", rec);
                if (!deblocking->disabled) {
                    deblocking->betaOffsetDiv2 = xReadSvlc("slice_beta_offset_div2", rec);
                    deblocking->tcOffsetDiv2 = xReadSvlc("slice_tc_offset_div2", rec);
                }
            }
        }

        const bool saoUsed = sps->useSAO
            && (slice->saoEnabled[CHANNEL_TYPE_LUMA]
                || (chromaPresent && slice->saoEnabled[CHANNEL_TYPE_CHROMA]));
        // Read only when the PPS allows filtering across slices and SAO or deblocking is active
        // for this slice; otherwise the PPS value is used.
        if (pps->loopFilterAcrossSlicesEnabledFlag && (saoUsed || !deblocking->disabled))
            slice->loopFilterAcrossSlicesEnabledFlag
                = xReadFlag("slice_loop_filter_across_slices_enabled_flag", rec);
        else
            slice->loopFilterAcrossSlicesEnabledFlag = pps->loopFilterAcrossSlicesEnabledFlag;
    }

    // Cleared for every segment, dependent ones included, so no sizes from an earlier slice
    // remain.
    slice->substreamSizes.clear();
    std::vector<uint32_t> entryPointOffsets;
    if (pps->tilesEnabledFlag || pps->entropyCodingSyncEnabledFlag) {
        const uint32_t numEntryPoints = xReadUvlc("num_entry_point_offsets", rec);
        if (numEntryPoints > 0) {
            const uint32_t offsetLen
                = uint32_t(std::min<uint64_t>(uint64_t(xReadUvlc("offset_len_minus1", rec)) + 1, 32));
            // No segment has more substreams than the picture has CTUs, and
            // every offset needs offsetLen bits of the payload.
            const uint32_t count = std::min({ numEntryPoints, picSize, m_bitstream->bitsLeft() / offsetLen });
            entryPointOffsets.reserve(count);
            for (uint32_t i = 0; i < count; i++)
                entryPointOffsets.push_back(xReadCode(offsetLen, "entry_point_offset_minus1", rec) + 1);
        }
    }

    if (pps->sliceHeaderExtensionPresentFlag) {
        const uint32_t length = xReadUvlc("slice_segment_header_extension_length", rec);
        // No more extension bytes are read than whole bytes remain in the payload.
        const uint32_t bytes = std::min(length, m_bitstream->bitsLeft() / 8);
        for (uint32_t i = 0; i < bytes; i++)
            xReadCode(8, "slice_segment_header_extension_data_byte", rec);
    }

    // Alignment comes before the entry points are corrected, so bytePosition marks the end of the
    // header.
    m_bitstream->readAlignment();

    if (!entryPointOffsets.empty())
        correctEntryPoints(*m_bitstream, entryPointOffsets, slice);
    // Clamped values do not change the result; only a missing PPS or SPS makes this false.
    return true;
}

void TDecCavlc::readPredWeightTable(TComSlice* slice, const TComSPS* sps)
{
    SyntaxRecord* rec = &slice->record;
    const bool chromaPresent = sps->chromaFormatIdc != 0;
    const bool highPrecision = sps->rangeExtension.highPrecisionOffsetsEnabledFlag;

    // Denominators are kept within 0..7, the range weights are defined for.
    const uint32_t lumaDenom = std::min<uint32_t>(xReadUvlc("luma_log2_weight_denom", rec), 7);
    uint32_t chromaDenom = lumaDenom;
    if (chromaPresent)
        chromaDenom = uint32_t(
            clampInt64(int64_t(lumaDenom) + xReadSvlc("delta_chroma_log2_weight_denom", rec), 0, 7));

    // The chroma offset range is 128 by default. With high-precision offsets it is half of
    // 2^chromaBitDepth; for example, 10-bit gives 512.
    const int64_t range = highPrecision ? (int64_t(1) << sps->bitDepths[CHANNEL_TYPE_CHROMA]) / 2 : 128;
    static const char* const lumaFlagNames[2] = { "luma_weight_l0_flag[i]", "luma_weight_l1_flag[i]" };
    static const char* const chromaFlagNames[2] = { "chroma_weight_l0_flag[i]", "chroma_weight_l1_flag[i]" };
    static const char* const lumaWeightNames[2] = { "delta_luma_weight_l0[i]", "delta_luma_weight_l1[i]" };
    static const char* const lumaOffsetNames[2] = { "luma_offset_l0[i]", "luma_offset_l1[i]" };
    static const char* const chromaWeightNames[2]
        = { "delta_chroma_weight_l0[i]", "delta_chroma_weight_l1[i]" };
    static const char* const chromaOffsetNames[2]
        = { "delta_chroma_offset_l0[i]", "delta_chroma_offset_l1[i]" };

    const int numLists = slice->isInterB() ? 2 : 1;
    // Both lists are always visited. For P slices list 1 has no active entries, so only its
    // present flags are cleared.
    for (int list = 0; list < NUM_REF_PIC_LIST_01; list++) {
        // Clamped to MAX_NUM_REF so the table is never indexed past its rows.
        const int active = list < numLists ? std::min(slice->numRefIdx[list], MAX_NUM_REF) : 0;
        WeightEntry(*table)[NUM_WEIGHT_COMPONENTS] = slice->weightPredTable[list];

        for (int i = 0; i < active; i++) {
            table[i][0].log2WeightDenom = lumaDenom;
            table[i][1].log2WeightDenom = chromaDenom;
            table[i][2].log2WeightDenom = chromaDenom;
            // The separate loops follow the syntax order: all luma flags, then all chroma flags,
            // then the weights and offsets entry by entry.
            table[i][0].present = xReadFlag(lumaFlagNames[list], rec);
        }
        for (int i = 0; i < active; i++) {
            const bool present = chromaPresent ? xReadFlag(chromaFlagNames[list], rec) != 0 : false;
            table[i][1].present = present;
            table[i][2].present = present;
        }
        for (int i = 0; i < active; i++) {
            WeightEntry& luma = table[i][0];
            if (luma.present) {
                // The weight is 2^denom plus the coded delta. For example, denom 6 and delta -4
                // give 60.
                luma.weight = clampInt64(
                    (int64_t(1) << lumaDenom) + xReadSvlc(lumaWeightNames[list], rec), INT32_MIN, INT32_MAX);
                luma.offset = xReadSvlc(lumaOffsetNames[list], rec);
            } else {
                luma.weight = 1 << lumaDenom;
                luma.offset = 0;
            }
            for (int c = 1; c < NUM_WEIGHT_COMPONENTS; c++) {
                WeightEntry& chroma = table[i][c];
                if (chroma.present) {
                    const int64_t weight
                        = (int64_t(1) << chromaDenom) + xReadSvlc(chromaWeightNames[list], rec);
                    chroma.weight = clampInt64(weight, INT32_MIN, INT32_MAX);
                    const int64_t delta = xReadSvlc(chromaOffsetNames[list], rec);
                    // The offset is coded relative to a prediction from the weight. With range
                    // 128, denom 6 and weight 32, the prediction is 128 - 64 = 64, so a delta of
                    // -10 gives 54, clamped to -128..127.
                    const int64_t predicted = range - ((range * chroma.weight) >> chromaDenom);
                    chroma.offset = clampInt64(delta + predicted, -range, range - 1);
                } else {
                    chroma.weight = 1 << chromaDenom;
                    chroma.offset = 0;
                }
            }
        }
        // Rows past the active count are marked absent, so the loop below gives them default
        // weights.
        for (int i = active; i < MAX_NUM_REF; i++)
            for (int c = 0; c < NUM_WEIGHT_COMPONENTS; c++)
                table[i][c].present = false;
    }

    // Values used by weighted prediction.
    for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
        for (int i = 0; i < MAX_NUM_REF; i++)
            for (int c = 0; c < NUM_WEIGHT_COMPONENTS; c++) {
                WeightEntry& entry = slice->weightPredTable[list][i][c];
                // Clamped again because rows not filled in this call may hold any denominator.
                const uint32_t denom = std::min<uint32_t>(entry.log2WeightDenom, 7);
                if (!entry.present) {
                    entry.weight = 1 << denom;
                    entry.offset = 0;
                }
                const int bitDepth = sps->bitDepths[c == 0 ? CHANNEL_TYPE_LUMA : CHANNEL_TYPE_CHROMA];
                // Without high precision, offsets are scaled to the bit depth. For example, 10-bit
                // scales an offset of 5 to 20.
                const int scale = highPrecision ? 0 : std::min(std::max(bitDepth - 8, 0), 16);
                entry.w = entry.weight;
                entry.o = clampInt64(int64_t(entry.offset) * (int64_t(1) << scale), INT32_MIN, INT32_MAX);
                entry.shift = int32_t(denom);
                // The rounding term is half of 2^shift. Shift 6 gives 32, and shift 0 gives 0.
                entry.round = denom >= 1 ? 1 << (denom - 1) : 0;
            }
}
