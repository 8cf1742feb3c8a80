// SAO syntax of one CTU into the picture's SAO parameter records.

#include <algorithm>

#include "common/TComPicSym.h"
#include "dec/TDecSbac.h"

namespace {

// Values stored in SaoComponentParams.mode; type 4 marks band offset.
constexpr int kSaoModeOff = 0;
constexpr int kSaoModeNew = 1;
constexpr int kSaoModeMerge = 2;
constexpr int kSaoTypeBandOffset = 4;

} // namespace

void TDecSbac::parseSaoCtu(SaoCtuParams& params, bool leftMergeAvailable, bool aboveMergeAvailable,
                           const bool enabled[3], const int bitDepths[2])
{
    const CabacContextSet& mergeCtx = contextSet(kCtxSaoMergeFlag);
    bool mergeLeft = false, mergeUp = false;
    // merge-left is read only when it is available, and merge-up only when merge-left was not set.
    if (leftMergeAvailable)
        mergeLeft = decodeBin(mergeCtx.at(0, 0)) != 0;
    if (!mergeLeft && aboveMergeAvailable)
        mergeUp = decodeBin(mergeCtx.at(0, 0)) != 0;

    if (mergeLeft || mergeUp) {
        for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++) {
            SaoComponentParams& p = params.components[comp];
            // For a merged CTU, type records the merge source: 0 for left, 1 for above. Disabled
            // components are set to off.
            p.mode = enabled[comp] ? kSaoModeMerge : kSaoModeOff;
            p.type = mergeLeft ? 0 : 1;
        }
        return;
    }

    for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++) {
        SaoComponentParams& p = params.components[comp];
        if (!enabled[comp]) {
            p.mode = kSaoModeOff;
            continue;
        }
        // Only components 0 and 1 code a type. Component 2 copies the mode and type of component
        // 1.
        if (comp < 2) {
            if (!decodeBin(contextSet(kCtxSaoTypeIdx).at(0, 0))) {
                p.mode = kSaoModeOff;
            } else {
                p.mode = kSaoModeNew;
                // A bypass 1 gives type 0, which the edge branch below replaces with the class it
                // reads; a 0 gives band offset.
                p.type = decodeBypassBin() ? 0 : kSaoTypeBandOffset;
            }
        } else {
            p.mode = params.components[1].mode;
            p.type = params.components[1].type;
        }
        if (p.mode != kSaoModeNew)
            continue;

        // Offset magnitudes are truncated unary bypass bins with cMax (1 << (min(bitDepth,10) -
        // 5)) - 1: 7 at 8 bits and 31 at 10 bits or more.
        const int bitDepth = std::min(bitDepths[comp == 0 ? 0 : 1], 10);
        const uint32_t cMax = (1u << (bitDepth - 5)) - 1;
        int offsets[4];
        for (int i = 0; i < 4; i++) {
            uint32_t value = 0;
            while (value < cMax && decodeBypassBin())
                value++;
            offsets[i] = int(value);
        }
        std::fill(std::begin(p.offsets), std::end(p.offsets), 0);

        if (p.type == kSaoTypeBandOffset) {
            // Signs are coded only for non-zero magnitudes. The four offsets fill consecutive
            // bands from the 5-bit position and wrap mod 32, so position 30 fills bands 30, 31, 0
            // and 1. All other bands stay zero from the fill.
            for (int i = 0; i < 4; i++) {
                if (offsets[i] && decodeBypassBin())
                    offsets[i] = -offsets[i];
            }
            const uint32_t bandPosition = decodeBypassBins(5);
            p.auxiliary = int32_t(bandPosition);
            for (int i = 0; i < 4; i++)
                p.offsets[(bandPosition + uint32_t(i)) % 32] = offsets[i];
        } else {
            // Edge offset: components 0 and 1 read a 2-bin class and component 2 reuses the class
            // of component 1. The first two offsets stay positive, the last two are negated, and
            // slot 2 stays 0.
            if (comp < 2)
                p.type = int32_t(decodeBypassBins(2));
            else
                p.type = params.components[1].type;
            p.auxiliary = 0;
            p.offsets[0] = offsets[0];
            p.offsets[1] = offsets[1];
            p.offsets[2] = 0;
            p.offsets[3] = -offsets[2];
            p.offsets[4] = -offsets[3];
        }
    }
}
