#pragma once
// Constant tables of the arithmetic decoder: LPS ranges, state transitions,
// renormalisation shifts, and the layout and initValues of the context sets.

#include <cstdint>

extern const uint8_t kCabacRangeTabLps[64][4];
// Successor of a state byte ((pStateIdx << 1) | valMps): entry state after an
// LPS, entry 128 + state after an MPS.
extern const uint8_t kCabacNextState[256];
// Left shifts that renormalise an LPS range, indexed by range >> 3.
extern const uint8_t kCabacRenormTable[32];

// The context sets in pool order.
enum ContextSetId : int {
    kCtxSplitCuFlag,
    kCtxCuSkipFlag,
    kCtxMergeFlag,
    kCtxMergeIdx,
    kCtxPartMode,
    kCtxPredModeFlag,
    kCtxPrevIntraLumaPredFlag,
    kCtxIntraChromaPredMode,
    kCtxCuQpDeltaAbs,
    kCtxInterPredIdc,
    kCtxRefIdx,
    kCtxAbsMvd,
    kCtxCbf,
    kCtxSplitTransformFlag,
    kCtxRqtRootCbf,
    kCtxCodedSubBlockFlag,
    kCtxSigCoeffFlag,
    kCtxLastSigCoeffXPrefix,
    kCtxLastSigCoeffYPrefix,
    kCtxCoeffAbsLevelGreater1Flag,
    kCtxCoeffAbsLevelGreater2Flag,
    kCtxMvpFlag,
    kCtxSaoMergeFlag,
    kCtxSaoTypeIdx,
    kCtxTransformSkipFlag,
    kCtxCuTransquantBypassFlag,
    kCtxExplicitRdpcmFlag,
    kCtxExplicitRdpcmDirFlag,
    kCtxCrossComponentPrediction,
    kCtxCuChromaQpOffsetFlag,
    kCtxCuChromaQpOffsetIdx,
    kNumContextSets
};

constexpr int kNumContexts = 202;
constexpr int kContextPoolSize = 512;

// Rows of the initValue tables; cabac_init_flag swaps B and P.
enum CabacInitRow : int { kInitRowB = 0, kInitRowP = 1, kInitRowI = 2 };

struct ContextSetLayout {
    int ySize;
    int xSize;
    int offset;                // first context of the set in the pool
    const uint8_t* initValues; // three rows (B, P, I) of ySize * xSize values
};

const ContextSetLayout& contextSetLayout(ContextSetId id);
