/*
 * Sets up, resets and copies the slice-data parser's context-model pool, and reads the two
 * binarisations that many syntax elements share. The constructor splits the flat m_contexts array
 * into per-element sets. resetContexts initialises every context from an init row chosen by slice
 * type and zeroes the Rice statistics. copyContextsFrom copies the pool and the statistics from
 * another parser. The readers get their bins through decodeBin and decodeBypassBin, so an engine
 * must be set before they are called.
 */
#include "dec/TDecSbac.h"

#include <algorithm>

TDecSbac::TDecSbac()
{
    for (int id = 0; id < kNumContextSets; id++) {
        const ContextSetLayout& layout = contextSetLayout(ContextSetId(id));
        // Each set is a view onto m_contexts that starts at layout.offset, so copying m_contexts
        // also copies what every set holds.
        m_sets[id] = CabacContextSet(m_contexts + layout.offset, layout.ySize, layout.xSize);
    }
}

void TDecSbac::setBitstream(TComInputBitstream* bitstream)
{
    m_bitstream = bitstream;
    if (m_engine)
        m_engine->attachBitstream(bitstream);
}

void TDecSbac::resetContexts(uint32_t sliceType, int sliceQpY, bool swapInitTables)
{
    int row = sliceType <= kInitRowI ? int(sliceType) : kInitRowI;
    if (swapInitTables && row != kInitRowI)
        row = row == kInitRowB ? kInitRowP : kInitRowB;

    for (int id = 0; id < kNumContextSets; id++) {
        const ContextSetLayout& layout = contextSetLayout(ContextSetId(id));
        const int count = layout.ySize * layout.xSize;
        // A set's init values hold one block of count values per row, stored one after another. A
        // 1x3 set on row 1 therefore reads initValues[3..5].
        const uint8_t* initValues = layout.initValues + row * count;
        for (int i = 0; i < count; i++)
            m_contexts[layout.offset + i].init(sliceQpY, initValues[i]);
    }
    std::fill(std::begin(m_riceStatistics), std::end(m_riceStatistics), 0u);
    if (m_engine) // context stores have no engine
        m_engine->start();
}

void TDecSbac::copyContextsFrom(const TDecSbac& other)
{
    std::copy(other.m_contexts, other.m_contexts + kNumContexts, m_contexts);
    std::copy(std::begin(other.m_riceStatistics), std::end(other.m_riceStatistics), m_riceStatistics);
}

void TDecSbac::readTruncatedUnary(uint32_t& value, CabacContext* firstContext, int offset, uint32_t cMax)
{
    // With cMax 0 no bin is coded at all.
    if (cMax == 0) {
        value = 0;
        return;
    }
    value = decodeBin(firstContext[0]);
    if (value == 0 || cMax == 1)
        return;

    uint32_t count = 0;
    uint32_t bin;
    do {
        // count includes the 0 bin that ends the run, so it equals the number of 1 bins including
        // the first one: bins 1,1,0 give 2.
        bin = decodeBin(firstContext[offset]);
        count++;
    } while (bin && count < cMax - 1);
    // When cMax-1 further bins are all 1, no 0 bin is coded, so the last 1 is added here: with
    // cMax 5, five 1 bins give 5.
    if (bin && count == cMax - 1)
        count++;
    value = count;
}

void TDecSbac::readExpGolombBypass(uint32_t& value, uint32_t k)
{
    // The prefix stops at 32 so that corrupt data cannot shift past the
    // register width.
    uint32_t result = 0;
    // Each prefix 1 adds 2^k and then raises k. With k 0, prefix 1,1,0 gives 3 and k 2, and a
    // 2-bin suffix 01 makes the result 4.
    while (k < 32 && decodeBypassBin()) {
        result += 1u << k;
        k++;
    }
    if (k > 0)
        result += decodeBypassBins(int(k));
    value = result;
}
