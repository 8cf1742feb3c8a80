#pragma once
// Context-model side of the slice-data parser: the pool of context models
// with its per-syntax-element sets, the Rice statistics, and the
// binarisations shared by the syntax-element parsers. The parsers themselves
// live in their own source files and reach the engine and the contexts
// through the accessors below.

#include <cstdint>

#include "common/CabacContext.h"
#include "common/ContextTables.h"
#include "common/TComMv.h"
#include "dec/TComInputBitstream.h"
#include "dec/SyntaxRangeChecks.h"
#include "dec/TDecBinCABAC.h"

class TComDataCU;
struct SaoCtuParams;

class TDecSbac {
public:
    TDecSbac();
    TDecSbac(const TDecSbac&) = delete;
    TDecSbac& operator=(const TDecSbac&) = delete;

    void setEngine(TDecBinCABAC* engine) { m_engine = engine; }
    TDecBinCABAC* engine() const { return m_engine; }
    RangeFaults rangeFaults; // CU/TU values out of range in the current CTU
    // Remembers the bitstream and attaches it to the engine.
    void setBitstream(TComInputBitstream* bitstream);
    TComInputBitstream* bitstream() const { return m_bitstream; }

    // Initialises every context for a slice of the given slice_type (0 B,
    // 1 P, 2 I; other values as I) at SliceQpY, zeroes the Rice statistics
    // and starts the engine if one is set. swapInitTables is cabac_init_flag
    // when the PPS allows it: B and P slices then use each other's rows.
    void resetContexts(uint32_t sliceType, int sliceQpY, bool swapInitTables);
    // Contexts and Rice statistics of another parser (wavefront and
    // dependent slice segment state).
    void copyContextsFrom(const TDecSbac& other);

    const CabacContextSet& contextSet(ContextSetId id) const { return m_sets[id]; }
    CabacContext* contexts() { return m_contexts; }
    uint32_t& riceStatistic(int index) { return m_riceStatistics[index]; }
    uint32_t riceStatistic(int index) const { return m_riceStatistics[index]; }

    uint32_t decodeBin(CabacContext& context)
    {
        uint32_t bin;
        m_engine->decodeRegularBin(bin, context);
        return bin;
    }
    uint32_t decodeBypassBin()
    {
        uint32_t bin;
        m_engine->decodeBypassBin(bin);
        return bin;
    }
    uint32_t decodeBypassBins(int count)
    {
        uint32_t bins;
        m_engine->decodeBypassBins(bins, count);
        return bins;
    }

    // 0..cMax: the first bin with firstContext[0], all later ones with
    // firstContext[offset].
    void readTruncatedUnary(uint32_t& value, CabacContext* firstContext, int offset, uint32_t cMax);
    // k-th order Exp-Golomb code in bypass bins.
    void readExpGolombBypass(uint32_t& value, uint32_t k);

    // ---- coding-unit syntax (TDecSbacCu.cpp) --------------------------
    // Every parser takes the CTU object, the CU's first unit (z-scan index
    // within the CTU) and the CU depth, writes the decoding arrays and the
    // capture arrays of the element over the CU region.
    void parseSplitCuFlag(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parseCuTransquantBypassFlag(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parseCuSkipFlag(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parsePredModeFlag(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parsePartMode(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    // pcm_flag and, when it is 1, the PCM samples; true for a PCM CU.
    bool parsePcmFlagAndSamples(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parsePrevIntraLumaPredFlags(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parseIntraChromaPredMode(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parseCuQpDelta(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    void parseCuChromaQpOffset(TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    // A terminating bin; a 1 finishes the engine.
    uint32_t parseTerminatingBit();

    // ---- prediction-unit syntax (TDecSbacPu.cpp) ----------------------
    // puAbsPartIdx is the PU's first unit, depth the CU depth.
    bool parseMergeFlag(TComDataCU& ctu, uint32_t puAbsPartIdx, uint32_t depth, uint32_t puIdx);
    uint32_t parseMergeIdx(const TComDataCU& ctu);
    // 1 list 0, 2 list 1, 3 both.
    uint32_t parseInterPredIdc(const TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth);
    int parseRefIdx(int numRefIdx);
    // Reads the MVD of the list and writes it (both motion stores) and its
    // captures over the PU.
    MotionVector parseMvd(TComDataCU& ctu, uint32_t puAbsPartIdx, uint32_t depth, uint32_t puIdx, int list);
    uint32_t parseMvpFlag();

    // ---- transform-tree syntax (TDecSbacTu.cpp) -----------------------
    uint32_t parseSplitTransformFlag(uint32_t log2TrafoSize);
    uint32_t parseRqtRootCbf();
    // cbf of component comp of the TU at absPartIdx (units of the TU) and
    // transform depth trDepth. The flag is ORed into every depth from trDepth
    // to lowestDepth; with twoHalves (4:2:2 chroma) two flags are read and
    // each half also gets bit lowestDepth + 1.
    void parseCbf(TComDataCU& ctu, int comp, uint32_t absPartIdx, uint32_t units, uint32_t trDepth,
        uint32_t lowestDepth, bool twoHalves);

    // ---- SAO syntax (TDecSbacSao.cpp) ---------------------------------
    // enabled: per component; bitDepths: luma, chroma.
    void parseSaoCtu(SaoCtuParams& params, bool leftMergeAvailable, bool aboveMergeAvailable,
        const bool enabled[3], const int bitDepths[2]);

private:
    TDecBinCABAC* m_engine = nullptr;
    TComInputBitstream* m_bitstream = nullptr;
    CabacContext m_contexts[kContextPoolSize];
    CabacContextSet m_sets[kNumContextSets];
    uint32_t m_riceStatistics[4] = { 0, 0, 0, 0 };
};
