#pragma once
// Symbol part of a picture: geometry, the CTU stores, the slices, tile and
// scan-order maps, SAO parameters and the SPS/PPS copies it was created with.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/CodingTables.h"
#include "common/TComDataCU.h"
#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComTile.h"
#include "common/UnitStoragePool.h"

class SliceAccess;
class TComPic;
class TComSlice;

// SAO parameters of one component of one CTU.
struct SaoComponentParams {
    int32_t mode = 0; // 0 off, 1 new, 2 merged
    int32_t type = -1;
    int32_t auxiliary = -1;
    int32_t offsets[32] = {};
};

struct SaoCtuParams {
    SaoComponentParams components[MAX_NUM_COMPONENT];
};

class TComPicSym {
public:
    TComPicSym() = default;
    TComPicSym(const TComPicSym&) = delete;
    TComPicSym& operator=(const TComPicSym&) = delete;
    ~TComPicSym();

    // Copies the parameter sets, derives the geometry, sizes the CTU stores
    // (kept when the geometry is unchanged), resets every CTU, builds tiles
    // and maps, clears SAO parameters and allocates the first slice. Returns
    // false for a geometry the store cannot hold.
    // captureSyntax: the CTU stores keep the arrays only the window reads.
    // Without it a CTU's arrays and SAO parameters are reset when the CTU is
    // started (initCtu) or by resetStaleCtus, on the thread decoding it,
    // rather than all here.
    // pool: where the per-unit arrays of all CTUs (one block) come from and
    // go back to once releaseUnitArrays runs; without one the block is owned.
    bool create(const TComSPS& sps, const TComPPS& pps, uint32_t totalDepth, TComPic* owner,
        const SliceAccess* sliceAccess, bool captureSyntax = true, UnitStoragePool* pool = nullptr);
    // For a finished picture taken from a pool and not recording syntax:
    // every CTU keeps only its compressed motion and the per-unit arrays go
    // back to the pool. Does nothing otherwise; returns whether it released.
    bool releaseUnitArrays();
    bool unitArraysReleased() const { return !m_unitStorage && !m_colocated.empty(); }
    // Whether create accepts the geometry of the SPS with this total depth.
    static bool canHold(const TComSPS& sps, uint32_t totalDepth);
    void destroy();

    uint32_t frameWidthInCtus() const { return m_frameWidthInCtus; }
    uint32_t frameHeightInCtus() const { return m_frameHeightInCtus; }
    uint32_t ctuWidth() const { return m_ctuWidth; }
    uint32_t ctuHeight() const { return m_ctuHeight; }
    uint32_t minUnitWidth() const { return m_minUnitWidth; }
    uint32_t minUnitHeight() const { return m_minUnitHeight; }
    uint32_t totalDepth() const { return m_totalDepth; }
    uint32_t unitsPerCtu() const { return m_unitsPerCtu; }
    uint32_t unitsPerCtuRow() const { return m_unitsPerCtuRow; }
    uint32_t unitsPerCtuColumn() const { return m_unitsPerCtuColumn; }
    uint32_t ctuCount() const { return m_ctuCount; }

    TComDataCU* ctu(uint32_t addr) { return addr < m_recordCount ? m_ctus + addr : nullptr; }
    const TComDataCU* ctu(uint32_t addr) const { return addr < m_recordCount ? m_ctus + addr : nullptr; }

    // Appends a slice prepared from the SPS/PPS copies and the previous slice.
    TComSlice* allocateNewSlice();
    void clearSlices();
    // Puts replacement at index idx and hands back the slice it replaces (the
    // caller owns that one from then on); null for an index out of range.
    TComSlice* exchangeSlice(uint32_t idx, TComSlice* replacement);
    uint32_t sliceCount() const { return static_cast<uint32_t>(m_slices.size()); }
    TComSlice* slice(uint32_t idx) const { return idx < m_slices.size() ? m_slices[idx] : nullptr; }

    // Address maps; an address beyond the picture maps to the CTU count.
    uint32_t ctuRsToTs(uint32_t rs) const
    {
        return rs < m_tileLayout.ctuRsToTs.size() ? m_tileLayout.ctuRsToTs[rs] : m_ctuCount;
    }
    uint32_t ctuTsToRs(uint32_t ts) const
    {
        return ts < m_tileLayout.ctuTsToRs.size() ? m_tileLayout.ctuTsToRs[ts] : m_ctuCount;
    }
    uint32_t tileIdx(uint32_t rs) const
    {
        return rs < m_tileLayout.tileIdxMap.size() ? m_tileLayout.tileIdxMap[rs] : 0;
    }
    const TComTile& tile(uint32_t idx) const { return m_tileLayout.tiles[idx]; }
    uint32_t tileCount() const { return static_cast<uint32_t>(m_tileLayout.tiles.size()); }
    uint32_t tileColumns() const { return m_tileLayout.columns; }
    uint32_t tileRows() const { return m_tileLayout.rows; }

    SaoCtuParams* saoParams(uint32_t addr) { return addr < m_recordCount ? m_sao + addr : nullptr; }
    // Starts a CTU of the owner picture (TComDataCU::initForCtu), its SAO
    // parameters cleared first when left stale by create.
    void initCtu(TComPic& pic, uint32_t addr)
    {
        TComDataCU& ctu = m_ctus[addr];
        if (ctu.stale())
            m_sao[addr] = SaoCtuParams();
        ctu.initForCtu(&pic, addr);
    }
    // Resets the CTUs no one started since create, before the picture's
    // records are read as a whole (concealment, filters, motion).
    void resetStaleCtus();

    const TComSPS& sps() const { return m_sps; }
    const TComPPS& pps() const { return m_pps; }
    const CodingTables& codingTables() const { return m_tables; }
    const SliceAccess* sliceAccess() const { return m_sliceAccess; }

private:
    // Makes count CTU objects and SAO records in m_records (kept when the
    // count is unchanged).
    void makeRecords(uint32_t count);
    void dropRecords();

    uint32_t m_frameWidthInCtus = 0;
    uint32_t m_frameHeightInCtus = 0;
    uint32_t m_ctuWidth = 0;
    uint32_t m_ctuHeight = 0;
    uint32_t m_minUnitWidth = 0;
    uint32_t m_minUnitHeight = 0;
    uint32_t m_totalDepth = 0;
    uint32_t m_unitsPerCtu = 0;
    uint32_t m_unitsPerCtuRow = 0;
    uint32_t m_unitsPerCtuColumn = 0;
    uint32_t m_ctuCount = 0;
    std::vector<TComSlice*> m_slices;
    // The CTU objects, then the SAO parameters, in one block, mostly on huge
    // pages: a new picture's records fault a few times, not once per 4 KiB.
    LargeBlock m_records;
    TComDataCU* m_ctus = nullptr;
    SaoCtuParams* m_sao = nullptr;
    uint32_t m_recordCount = 0;
    // Per-unit arrays of every CTU, one stretch of m_bytesPerCtu each.
    UnitStoragePool::Block m_unitStorage;
    size_t m_unitStorageBytes = 0;
    size_t m_bytesPerCtu = 0;
    UnitStoragePool* m_pool = nullptr;
    bool m_captureSyntax = true;
    // Compressed motion kept by releaseUnitArrays, m_colocatedPerCtu per CTU.
    std::vector<ColocatedMotion> m_colocated;
    uint32_t m_colocatedPerCtu = 0;
    // Coefficients of the CTU being decoded, shared by all CTUs.
    std::vector<TCoeff> m_coeffBuffer;
    TileLayout m_tileLayout;
    TComSPS m_sps;
    TComPPS m_pps;

    CodingTables m_tables;
    ChromaFormat m_chromaFormat = CHROMA_420;
    const SliceAccess* m_sliceAccess = nullptr;
};
