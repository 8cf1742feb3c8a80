#pragma once
// Parses parameter sets (and, in its own source file, slice segment headers)
// from the bit reader set with setBitstream, recording every element it reads
// into the syntax record of the structure being parsed.
//
// The parse entry points return false when the parameter set lies outside the
// data model (ParameterSetLimits.h): counts are then clamped so nothing is
// written out of bounds, the record holds the rows actually read, and the
// caller should not store the object.

#include <cstdint>
#include <string>

#include "common/SyntaxRecord.h"
#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComVPS.h"
#include "dec/SyntaxElementParser.h"

class ParameterSetManager;
class TComSlice;

class TDecCavlc : public SyntaxElementParser {
public:
    bool parseVideoParameterSet(TComVPS* vps);
    bool parseSequenceParameterSet(TComSPS* sps);
    bool parsePictureParameterSet(TComPPS* pps);

    // Substructures. A null record reads without recording.
    void parseProfileTierLevel(ProfileLevelSet* ptl, bool profilePresentFlag, int maxNumSubLayersMinus1,
        SyntaxRecord* record, bool spsForm);
    void parseProfileFields(ProfileLevelEntry* entry, bool subLayer, SyntaxRecord* record);
    void parseHrdParametersVPS(TComHRD* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1);
    void parseHrdParametersSPS(
        TComSPS* sps, TComHRD* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1);
    void parseVUI(TComVUI* vui, TComSPS* sps);
    void parseScalingList(TComScalingList* scalingList, TComSPS* sps);
    void parseScalingList(TComScalingList* scalingList, TComPPS* pps);
    // st_ref_pic_set(idx); idx is the set's position in the SPS list, or the
    // list's count for a set coded in a slice segment header. Rows go to record.
    void parseShortTermRefPicSet(
        const TComSPS* sps, TComReferencePictureSet* rps, int idx, SyntaxRecord* record);

    // Slice segment header and pred_weight_table(), in TDecCavlcSliceHeader.cpp.
    // Fills the slice pilot and its record; false (nothing read past
    // slice_pic_parameter_set_id, SPS and PPS pointers null) when the PPS or
    // its SPS is not stored.
    bool parseSliceSegmentHeader(
        TComSlice* slice, ParameterSetManager* parameterSetManager, int32_t prevTid0POC);
    void readPredWeightTable(TComSlice* slice, const TComSPS* sps);

protected:
    uint32_t xReadCode(uint32_t length, const std::string& name, SyntaxRecord* record);
    uint32_t xReadFlag(const std::string& name, SyntaxRecord* record);
    uint32_t xReadUvlc(const std::string& name, SyntaxRecord* record);
    int32_t xReadSvlc(const std::string& name, SyntaxRecord* record);
    static void xMarker(const std::string& name, SyntaxRecord* record);
    // Clamps a coded count to its data-model bound, noting the violation.
    uint32_t xBoundCount(uint64_t count, uint32_t bound);
    void xOutsideModel() { m_withinModel = false; }

    void xParseHrdParameters(
        TComHRD* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1, SyntaxRecord* record);
    void xParseScalingList(TComScalingList* scalingList, SyntaxRecord* record, const char* decodeMarker);

    bool m_withinModel = true;
};
