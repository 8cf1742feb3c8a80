#pragma once
// Context-model side of the slice-data parser: the pool of context models
// with its per-syntax-element sets, the Rice statistics, and the
// binarisations shared by the syntax-element parsers. The parsers themselves
// live in their own source files and reach the engine and the contexts
// through the accessors below.

#include <cstdint>

#include "common/CabacContext.h"
#include "common/ContextTables.h"
#include "dec/TComInputBitstream.h"
#include "dec/TDecBinCABAC.h"

class TDecSbac {
public:
    TDecSbac();
    TDecSbac(const TDecSbac&) = delete;
    TDecSbac& operator=(const TDecSbac&) = delete;

    void setEngine(TDecBinIf* engine) { m_engine = engine; }
    TDecBinIf* engine() const { return m_engine; }
    // Remembers the bitstream and attaches it to the engine.
    void setBitstream(TComInputBitstream* bitstream);
    TComInputBitstream* bitstream() const { return m_bitstream; }

    // Initialises every context for a slice of the given slice_type (0 B,
    // 1 P, 2 I) at SliceQpY, zeroes the Rice statistics and starts the
    // engine. swapInitTables is cabac_init_flag when the PPS allows it: B and
    // P slices then use each other's initialisation rows.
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

private:
    TDecBinIf* m_engine = nullptr;
    TComInputBitstream* m_bitstream = nullptr;
    CabacContext m_contexts[kContextPoolSize];
    CabacContextSet m_sets[kNumContextSets];
    uint32_t m_riceStatistics[4] = {0, 0, 0, 0};
};
