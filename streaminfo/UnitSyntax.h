#pragma once
// Header-level reading of NAL units without decoding pictures: the syntax
// record of parameter sets and slice segment headers, the slice fields the
// stream views list, the reference lists by POC, and the SEI messages.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/SEIMessages.h"
#include "common/SyntaxRecord.h"
#include "common/TComSlice.h"
#include "dec/NALUnit.h"
#include "dec/ParameterSetManager.h"
#include "dec/SEIReader.h"
#include "dec/TDecCavlc.h"

// One SEI message as framed in its unit, with the parsed object when there is one.
struct SeiEntry {
    uint32_t payloadType = 0;
    uint32_t payloadSize = 0;
    std::shared_ptr<const SEI> message;
};

struct SliceFields {
    bool firstSliceSegmentInPic = false;
    bool dependent = false;
    int32_t poc = 0;
    SliceType sliceType = I_SLICE;
    uint32_t sliceSegmentAddress = 0;
    int32_t qp = 0;
    // POCs of the reference lists, built from the header alone.
    std::vector<int32_t> refs[2];
    // Every picture of the slice's reference picture set and whether the
    // slice may reference it.
    std::vector<int32_t> rpsPocs;
    std::vector<bool> rpsUsed;
};

struct UnitSyntax {
    bool parsed = false; // the unit is a parameter set, SEI or slice and its header was read
    bool withinModel = true; // the parse kept within the data model
    SyntaxRecord record; // parameter sets and slice segment headers
    bool isSlice = false;
    SliceFields slice;
    std::vector<SeiEntry> sei;
    std::vector<uint32_t> contentLightLevels; // MaxCLL, MaxFALL per content light level message
};

class UnitSyntaxReader {
public:
    UnitSyntaxReader();

    // Reads nal (header parsed, payload in RBSP form). Parameter sets are
    // stored for the slices that follow.
    UnitSyntax read(InputNALUnit& nal);

    const ParameterSetManager& parameterSets() const { return m_parameterSets; }
    // The SPS of the last slice read, or the last valid SPS when none.
    const TComSPS* currentSps() const { return m_currentSps; }
    const TComVPS* lastVps() const { return m_lastVps; }

private:
    void xReadSlice(InputNALUnit& nal, UnitSyntax& out);
    int32_t xLongTermPoc(const TComReferencePictureSet& rps, int index, const TComSPS& sps) const;

    TDecCavlc m_cavlc;
    SEIReader m_seiReader;
    ParameterSetManager m_parameterSets;
    const TComSPS* m_currentSps = nullptr;
    const TComVPS* m_lastVps = nullptr;
    TComSlice m_slice;
    int32_t m_prevTid0Poc = 0;
    std::vector<int32_t> m_recentPocs; // pictures since the last IRAP, for long-term LSB matches
};
