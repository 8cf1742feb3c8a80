// Inter prediction units: merge and AMVP motion, written to both motion
// fields of the CTU.

#include "common/TComMotionDerivation.h"
#include "dec/TDecEntropyFront.h"
#include "dec/TDecParseHelpers.h"

namespace {

bool listHasReferences(const TComSlice& slice, int list)
{
    return slice.numRefIdx[list] > 0;
}

} // namespace

// A skipped CU codes only a merge index. Both list views are attached at the CU position first so
// that merge derivation reads neighbours through view. absPartIdx is then passed as both the CU
// and the PU start, with puIdx 0 and no shared list.
void TDecEntropyFront::parseSkippedCu(TComDataCU& ctu, TComDataCU& view, uint32_t absPartIdx, uint32_t depth)
{
    view.attachInterView(ctu, absPartIdx, REF_PIC_LIST_0);
    view.attachInterView(ctu, absPartIdx, REF_PIC_LIST_1);
    const uint32_t mergeIndex = parseMergeIndex(ctu, absPartIdx, depth, 0);
    xApplyMerge(ctu, view, absPartIdx, absPartIdx, depth, 0, mergeIndex, false);
}

void TDecEntropyFront::parseInterPus(TComDataCU& ctu, TComDataCU& view, uint32_t absPartIdx, uint32_t depth)
{
    const TComSlice& slice = ctuSlice(ctu);
    const TComPPS& pps = ctuPps(ctu);
    view.attachInterView(ctu, absPartIdx, REF_PIC_LIST_0);
    view.attachInterView(ctu, absPartIdx, REF_PIC_LIST_1);

    const int partMode = ctu.partSize(absPartIdx);
    const uint32_t cuUnits = ctu.cuUnitsAtDepth(depth);
    // puOffsetEntry is scaled in sixteenths of the CU's unit count, and the multiplication comes
    // before the division so small CUs keep their precision. For example, an entry of 8 with 64
    // units gives 8*64/16 = 32, so PU 1 starts 32 units after absPartIdx.
    const uint32_t offsetStep = puOffsetEntry(partMode) * cuUnits / 16;
    const int puCount = ctu.puCount(absPartIdx);
    // When the PPS raises the parallel merge level, a partitioned CU at most 8 samples wide builds
    // one merge list for all its PUs. For example, a 64-wide CTU at depth 3 gives 64 >> 3 = 8.
    const bool sharedMergeList = pps.log2ParallelMergeLevelMinus2 > 0 && partMode != PART_2Nx2N
        && (ctu.ctuWidth() >> depth) <= 8;

    for (int pu = 0; pu < puCount; pu++) {
        const uint32_t puIdx = uint32_t(pu);
        const uint32_t puFirst = absPartIdx + puIdx * offsetStep;

        // A merged PU takes its whole motion from a candidate, so the inter direction, reference
        // index and MVD syntax are not read; continue skips the AMVP path.
        if (m_sbac->parseMergeFlag(ctu, puFirst, depth, puIdx)) {
            const uint32_t mergeIndex = parseMergeIndex(ctu, puFirst, depth, puIdx);
            xApplyMerge(ctu, view, absPartIdx, puFirst, depth, puIdx, mergeIndex, sharedMergeList);
            xRestrictSmallBiPrediction(ctu, puFirst, depth, puIdx);
            continue;
        }

        // interDir uses bit 0 for list 0 and bit 1 for list 1, so 3 means both lists. P slices
        // have no inter_pred_idc and always use list 0 alone.
        const int interDir = slice.isInterB() ? int(m_sbac->parseInterPredIdc(ctu, absPartIdx, depth)) : 1;
        ctu.setInterDir(interDir, puFirst, depth, puIdx);

        for (int list = 0; list < NUM_REF_PIC_LIST_01; list++) {
            // A list with no references reads no syntax and has no motion written for it.
            if (!listHasReferences(slice, list))
                continue;
            const bool used = (interDir & (1 << list)) != 0;
            int refIdx = -1;
            // refIdx stays -1 for a list the PU does not use. With a single reference the index is
            // not coded and is 0.
            if (used)
                refIdx = slice.numRefIdx[list] > 1 ? m_sbac->parseRefIdx(slice.numRefIdx[list]) : 0;

            MotionVector mvd;
            // For a bi-predicted PU with mvd_l1_zero set, the list 1 MVD is not parsed and keeps
            // the default MotionVector.
            if (used && !(list == REF_PIC_LIST_1 && slice.mvdL1ZeroFlag && interDir == 3))
                mvd = m_sbac->parseMvd(ctu, puFirst, depth, puIdx, list);

            MotionEntry entry;
            entry.refIdx = refIdx;
            // The entry is written here with the reference index and MVD but no vector. It is
            // written again below once the predictor has been added.
            ctu.setPuMotion(list, entry, mvd, puFirst, depth, puIdx);

            TComMvStore::AmvpCandidates candidates;
            // Candidates are derived through view for this list and refIdx, using the PU's offset
            // inside the CU.
            fillMvpCand(view, puIdx, puFirst - absPartIdx, RefPicList(list), refIdx, candidates);
            ctu.setMvpNum(list, candidates.count, puFirst, depth, puIdx);
            int mvpIdx = -1;
            if (used) {
                mvpIdx = int(m_sbac->parseMvpFlag());
                // The vector is the chosen predictor plus the MVD with wrap-around. An unused list
                // keeps mvpIdx -1 and the default vector.
                if (refIdx >= 0)
                    entry.mv = candidates.candidates[mvpIdx].addWrapped(mvd);
            }
            ctu.setMvpIdx(list, mvpIdx, puFirst, depth, puIdx);
            ctu.setPuMotion(list, entry, mvd, puFirst, depth, puIdx);
        }
        // This runs after every PU, merged or not, so a bi-predicted small PU ends up using list 0
        // only.
        xRestrictSmallBiPrediction(ctu, puFirst, depth, puIdx);
    }
}

// Candidates are derived only up to the chosen index, which is passed as the limit. The chosen
// candidate's direction and per-list motion are then copied, with MVP index 0, MVP count 0 and a
// default MVD.
void TDecEntropyFront::xApplyMerge(TComDataCU& ctu, TComDataCU& view, uint32_t cuAbsPartIdx, uint32_t puAbsPartIdx,
                                   uint32_t depth, uint32_t puIdx, uint32_t mergeIndex, bool sharedList)
{
    const TComSlice& slice = ctuSlice(ctu);
    MotionEntry candidates[kMaxMergeCandidates][2];
    uint8_t interDirs[kMaxMergeCandidates] = {};
    int count = 0;
    // Any index at or beyond kMaxMergeCandidates is treated as the last slot, so the candidate
    // arrays are never read past their end.
    const uint32_t index = mergeIndex < uint32_t(kMaxMergeCandidates) ? mergeIndex : kMaxMergeCandidates - 1;

    if (sharedList) {
        const int partMode = ctu.partSize(cuAbsPartIdx);
        // The part size is switched to 2Nx2N so that derivation treats the CU as a single PU at
        // offset 0. The real part size is restored straight after, because later parsing of this
        // CU reads it.
        ctu.setPartSize(PART_2Nx2N, cuAbsPartIdx, depth);
        getInterMergeCandidates(view, 0, 0, candidates, interDirs, count, int(index));
        ctu.setPartSize(partMode, cuAbsPartIdx, depth);
    } else {
        getInterMergeCandidates(view, puAbsPartIdx - cuAbsPartIdx, puIdx, candidates, interDirs, count, int(index));
    }

    ctu.setInterDir(interDirs[index], puAbsPartIdx, depth, puIdx);
    for (int list = 0; list < NUM_REF_PIC_LIST_01; list++) {
        // Lists without references get nothing written, whatever the candidate holds for them.
        if (!listHasReferences(slice, list))
            continue;
        ctu.setMvpIdx(list, 0, puAbsPartIdx, depth, puIdx);
        ctu.setMvpNum(list, 0, puAbsPartIdx, depth, puIdx);
        ctu.setPuMotion(list, candidates[index][list], MotionVector(), puAbsPartIdx, depth, puIdx);
    }
}

void TDecEntropyFront::xRestrictSmallBiPrediction(TComDataCU& ctu, uint32_t puAbsPartIdx, uint32_t depth,
                                                  uint32_t puIdx)
{
    // Only bi-predicted PUs of 8-wide CUs are checked. For example, a 2NxN PU of an 8x8 CU is 8x4,
    // so its list 1 motion is cleared and it becomes list 0 only.
    if (ctu.interDir(puAbsPartIdx) != 3 || (ctu.ctuWidth() >> depth) != 8)
        return;
    const PuGeometry geometry = puGeometryOf(ctu.partSize(puAbsPartIdx), puIdx, 8, 8, ctu.cuUnitsAtDepth(depth));
    if (geometry.width >= 8 && geometry.height >= 8)
        return;
    MotionEntry unused;
    ctu.setPuMotion(REF_PIC_LIST_1, unused, MotionVector(), puAbsPartIdx, depth, puIdx);
    ctu.setInterDir(1, puAbsPartIdx, depth, puIdx);
}
