#pragma once
// Parse of the residual of one transform block (residual_coding with its
// transform-skip and explicit RDPCM flags) into signed coefficient levels,
// and of the cross-component prediction scale of a chroma block.

#include <cstdint>

#include "common/TypeDef.h"
#include "dec/TDecSbac.h"

struct ResidualCodingParams {
    int log2Size = 2; // 2..5, square block
    int log2MaxTransformSize = 5; // SPS maximum transform size
    bool isChroma = false;
    int scanType = 0; // CoeffScanType, see coefficientScanType
    bool isIntra = true;
    int intraMode = 0; // final intra mode of the block (36 and 4:2:2 already resolved)
    bool cuTransquantBypass = false;
    bool transformSkipEnabled = false; // PPS transform_skip_enabled_flag
    int log2MaxTransformSkipSize = 2; // log2_max_transform_skip_block_size_minus2 + 2
    bool signDataHidingEnabled = false;
    bool implicitRdpcmEnabled = false;
    bool explicitRdpcmEnabled = false;
    bool transformSkipContextEnabled = false;
    bool extendedPrecision = false;
    bool persistentRiceAdaptation = false;
    bool cabacBypassAlignment = false;
    int bitDepth = 8; // of the block's channel
};

struct ResidualCodingResult {
    bool transformSkip = false;
    int rdpcmMode = 0; // explicit RDPCM: 0 off, 1 horizontal, 2 vertical
    // Columns and rows holding the non-zero levels (as nonZeroExtent finds).
    int width = 0;
    int height = 0;
};

// Reads the block's syntax and writes its levels to coefficients (raster
// order, (1 << log2Size)^2 entries, all of them written).
ResidualCodingResult parseResidualCoding(
    TDecSbac& sbac, const ResidualCodingParams& params, TCoeff* coefficients);

// coeff_abs_level_remaining with Rice parameter k. With limitedPrefix the
// prefix is at most 32 - dynamicRange bins.
uint64_t readCoeffAbsLevelRemaining(TDecSbac& sbac, uint32_t k, bool limitedPrefix, int dynamicRange);

// Scan of a transform block: intra blocks of 4x4 or 8x8 (8x8 only for luma
// or 4:4:4 chroma) follow their intra mode, everything else is diagonal.
int coefficientScanType(bool isIntra, int log2Size, bool isChroma, int chromaFormatIdc, int intraMode);

// log2_res_scale_abs_plus1 and res_scale_sign_flag of a Cb (isCr false) or
// Cr block, returned as the scale: 0 or +-(1 << (log2_res_scale_abs_plus1 - 1)).
int parseCrossComponentPrediction(TDecSbac& sbac, bool isCr);
