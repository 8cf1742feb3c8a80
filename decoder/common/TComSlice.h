#pragma once
// One slice segment: the values of its header, the values derived from it,
// its reference picture lists and the header's syntax record.

#include <cstdint>
#include <vector>

#include "common/SyntaxRecord.h"
#include "common/TComReferencePictureSet.h"

class TComPic;
class TComPPS;
class TComSPS;

enum SliceType : int32_t { B_SLICE = 0, P_SLICE = 1, I_SLICE = 2 };
enum RefPicList : int { REF_PIC_LIST_0 = 0, REF_PIC_LIST_1 = 1, NUM_REF_PIC_LIST_01 = 2 };

constexpr int MAX_NUM_REF = 16; // active references per list
constexpr int MAX_REF_LIST_SIZE = MAX_NUM_REF + 1; // entries of a reference picture list
constexpr int MAX_LIST_MODIFICATION_ENTRIES = 32;
constexpr int NUM_WEIGHT_COMPONENTS = 3; // Y, Cb, Cr
constexpr int NO_IRAP_TYPE = 64; // associated IRAP type before any IRAP picture

// Weighted prediction parameters of one list / reference / component.
struct WeightEntry {
    bool present = false;
    uint32_t log2WeightDenom = 0;
    int32_t weight = 0; // as coded: 2^denominator + delta
    int32_t offset = 0; // as coded (chroma: after its derivation)
    // Derived for prediction: w = weight, o = offset scaled to the bit depth,
    // shift = denominator, round = 2^(shift - 1) or 0.
    int32_t w = 0;
    int32_t o = 0;
    int32_t shift = 0;
    int32_t round = 0;
};

// ref_pic_lists_modification(): per list the flag and list_entry_lX[i].
struct TComRefPicListModification {
    bool refPicListModificationFlag[NUM_REF_PIC_LIST_01] = {};
    uint32_t refPicSetIdx[NUM_REF_PIC_LIST_01][MAX_LIST_MODIFICATION_ENTRIES] = {};
};

// CTU addresses of the segment and of the slice it belongs to. Raster scan
// after the header parse; the decoder top converts them to tile scan.
struct SliceAddresses {
    uint32_t sliceSegmentStart = 0;
    uint32_t sliceSegmentEnd = 0;
    uint32_t sliceStart = 0;
    uint32_t sliceEnd = 0;
};

struct DeblockingParams {
    bool overrideFlag = false;
    bool disabled = false;
    int32_t betaOffsetDiv2 = 0;
    int32_t tcOffsetDiv2 = 0;
};

// Everything of a slice except its record, so that copying the values never
// copies the record.
struct TComSliceValues {
    // Decoder-top bookkeeping.
    uint32_t sliceIndex = 0;
    uint32_t nalUnitType = 0;
    bool temporalIdNonReference = false; // TRAIL_N, TSA_N, STSA_N, RADL_N, RASL_N
    bool referenced = false;
    int32_t irapPoc = 0;
    uint32_t associatedIrapType = NO_IRAP_TYPE;

    // Header values.
    int32_t ppsId = 0;
    bool noOutputOfPriorPicsFlag = false;
    bool dependentSliceSegmentFlag = false;
    uint32_t sliceSegmentAddress = 0; // as coded (raster scan)
    SliceAddresses addresses;
    SliceType sliceType = I_SLICE;
    bool picOutputFlag = true;
    int32_t poc = 0;
    int32_t pocLsb = 0; // slice_pic_order_cnt_lsb, 0 for IDR
    TComReferencePictureSet localRPS; // the slice's current set
    uint32_t shortTermRefPicSetIdx = 0; // SPS set copied into localRPS
    bool enableTMVPFlag = false;
    bool saoEnabled[2] = {}; // luma, chroma
    int32_t numRefIdx[NUM_REF_PIC_LIST_01] = {};
    TComRefPicListModification refPicListModification;
    bool mvdL1ZeroFlag = false;
    bool cabacInitFlag = false;
    bool colFromL0Flag = true;
    uint32_t colRefIdx = 0;
    WeightEntry weightPredTable[NUM_REF_PIC_LIST_01][MAX_NUM_REF][NUM_WEIGHT_COMPONENTS];
    int32_t maxNumMergeCand = 5;
    int32_t sliceQp = 26;
    int32_t sliceChromaQpDelta[2] = {}; // Cb, Cr
    bool cuChromaQpOffsetEnabledFlag = false;
    DeblockingParams deblocking;
    bool loopFilterAcrossSlicesEnabledFlag = false;
    int32_t numPicTotalCurr = 0;
    std::vector<uint32_t> substreamSizes; // entry points after emulation prevention correction

    // Reference picture lists.
    TComPic* refPicList[NUM_REF_PIC_LIST_01][MAX_REF_LIST_SIZE] = {};
    bool isUsedAsLongTerm[NUM_REF_PIC_LIST_01][MAX_REF_LIST_SIZE] = {};
    int32_t refPOCList[NUM_REF_PIC_LIST_01][MAX_REF_LIST_SIZE] = {};
    bool checkLDC = false; // every reference precedes the picture

    // Parameter sets the slice was parsed or decoded with (not owned).
    const TComSPS* sps = nullptr;
    const TComPPS* pps = nullptr;
};

class TComSlice : public TComSliceValues {
public:
    virtual ~TComSlice() = default;

    SyntaxRecord record;

    // Prepares for a new header: every value back to its initial state; the
    // record is kept (the header parse empties it).
    void initSlice() { static_cast<TComSliceValues&>(*this) = TComSliceValues(); }
    // Takes over every value of another slice segment (a dependent segment
    // inherits the header values this way); the record is not copied.
    void copySliceInfo(const TComSlice& source) { static_cast<TComSliceValues&>(*this) = source; }

    bool isIntra() const { return sliceType == I_SLICE; }
    bool isInterP() const { return sliceType == P_SLICE; }
    bool isInterB() const { return sliceType == B_SLICE; }
    bool isIRAP() const { return nalUnitType >= 16 && nalUnitType <= 23; }
    bool isIDR() const { return nalUnitType == 19 || nalUnitType == 20; }
    bool isBLA() const { return nalUnitType >= 16 && nalUnitType <= 18; }
    bool isCRA() const { return nalUnitType == 21; }
    bool isRASL() const { return nalUnitType == 8 || nalUnitType == 9; }

    const TComReferencePictureSet* rps() const { return &localRPS; }
    TComReferencePictureSet* rps() { return &localRPS; }

    TComPic* refPic(RefPicList list, int refIdx) const
    {
        return refIdx >= 0 && refIdx < MAX_REF_LIST_SIZE ? refPicList[list][refIdx] : nullptr;
    }
    int32_t refPOC(RefPicList list, int refIdx) const
    {
        return refIdx >= 0 && refIdx < MAX_REF_LIST_SIZE ? refPOCList[list][refIdx] : 0;
    }
    const WeightEntry& weight(RefPicList list, int refIdx, int component) const
    {
        return weightPredTable[list][refIdx & (MAX_NUM_REF - 1)][component % NUM_WEIGHT_COMPONENTS];
    }
};

// Ceil(Log2(n)): the smallest k with 2^k >= n (0 for n <= 1).
uint32_t ceilLog2(uint32_t n);
