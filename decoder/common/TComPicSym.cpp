/*
 * Sets up and releases the symbol part of a picture: geometry, CTU objects with their SAO records,
 * the block of per-unit arrays those CTUs point into, the shared coefficient buffer, the tile
 * layout and the slices. create checks the geometry with canHold, derives the sizes, and keeps
 * records and unit storage whose size and pool are unchanged. It then binds each CTU to its
 * picture and appends the first slice. makeRecords and dropRecords construct and destroy the CTU
 * and SAO objects in place in one allocation. releaseUnitArrays later trades the unit storage for
 * a compact copy of colocated motion.
 */
#include "common/TComPicSym.h"

#include "common/TComPicSliceAccess.h"

#include <algorithm>
#include <new>

TComPicSym::~TComPicSym() { destroy(); }

bool TComPicSym::canHold(const TComSPS& sps, uint32_t totalDepth)
{
    const uint32_t ctuWidth = sps.maxCUWidth;
    const uint32_t ctuHeight = sps.maxCUHeight;
    const bool ctuSizeOk = (ctuWidth == 16 || ctuWidth == 32 || ctuWidth == 64) && ctuHeight == ctuWidth;
    const bool sizeOk = sps.picWidthInLumaSamples > 0 && sps.picHeightInLumaSamples > 0
        && sps.picWidthInLumaSamples <= MAX_PICTURE_DIMENSION
        && sps.picHeightInLumaSamples <= MAX_PICTURE_DIMENSION;
    const bool formatOk = sps.chromaFormatIdc >= CHROMA_400 && sps.chromaFormatIdc <= CHROMA_444;
    // The smallest unit must be at least 4 samples wide: a 64 CTU allows depth 4 (64 >> 4 = 4), a
    // 16 CTU only depth 2.
    return ctuSizeOk && sizeOk && formatOk && totalDepth <= CodingTables::kMaxDepth
        && (ctuWidth >> totalDepth) >= 4;
}

bool TComPicSym::create(const TComSPS& sps, const TComPPS& pps, uint32_t totalDepth, TComPic* owner,
    const SliceAccess* sliceAccess, bool captureSyntax, UnitStoragePool* pool)
{
    // Slices go back through the access that created them, before the new sliceAccess is stored.
    clearSlices();
    if (!canHold(sps, totalDepth)) {
        destroy();
        return false;
    }
    const uint32_t ctuWidth = sps.maxCUWidth;
    const uint32_t ctuHeight = sps.maxCUHeight;

    m_sps = sps;
    m_pps = pps;
    m_sliceAccess = sliceAccess;
    m_chromaFormat = static_cast<ChromaFormat>(sps.chromaFormatIdc);
    m_ctuWidth = ctuWidth;
    m_ctuHeight = ctuHeight;
    m_totalDepth = totalDepth;
    // Example: 64x64 CTU at depth 4 gives 4x4 units, 16 per row, 256 per CTU.
    m_minUnitWidth = ctuWidth >> totalDepth;
    m_minUnitHeight = ctuHeight >> totalDepth;
    m_unitsPerCtuRow = 1u << totalDepth;
    m_unitsPerCtuColumn = 1u << totalDepth;
    m_unitsPerCtu = m_unitsPerCtuRow * m_unitsPerCtuColumn;
    // Rounded up so partial CTUs count: 1920x1080 with 64 CTUs gives 30 x 17 = 510.
    m_frameWidthInCtus = (sps.picWidthInLumaSamples + ctuWidth - 1) / ctuWidth;
    m_frameHeightInCtus = (sps.picHeightInLumaSamples + ctuHeight - 1) / ctuHeight;
    m_ctuCount = m_frameWidthInCtus * m_frameHeightInCtus;
    m_tables.init(ctuWidth, ctuHeight, totalDepth);

    // One coefficient buffer serves all CTUs; PCM sample buffers only where
    // PCM or bypassed coding units can occur.
    uint32_t coeffPerCtu = 0;
    // Each component adds the CTU area shifted by its subsampling: 4:2:0 with 64 CTUs gives 4096 +
    // 1024 + 1024 = 6144.
    for (int c = 0; c < validComponentCount(m_chromaFormat); ++c) {
        const int shift = componentShiftX(m_chromaFormat, c) + componentShiftY(m_chromaFormat, c);
        coeffPerCtu += (ctuWidth * ctuHeight) >> shift;
    }
    // Kept as is when the size matches, so its contents are not zeroed on re-creation.
    if (m_coeffBuffer.size() != coeffPerCtu)
        m_coeffBuffer.assign(coeffPerCtu, 0);
    const bool pcmNeeded = sps.pcmEnabledFlag || pps.transquantBypassEnabledFlag;

    // All CTUs' arrays in one block, cache-line aligned per CTU.
    m_bytesPerCtu = (TComDataCU::storageBytes(m_unitsPerCtu, captureSyntax) + 63) / 64 * 64;
    const size_t storageBytes = m_bytesPerCtu * m_ctuCount + 64;
    // Storage of another size or from another pool is given back to its pool, or freed when owned.
    if (m_unitStorage && (m_unitStorageBytes != storageBytes || m_pool != pool)) {
        if (m_pool)
            m_pool->give(std::move(m_unitStorage));
        m_unitStorage.reset();
    }
    m_pool = pool;
    m_captureSyntax = captureSyntax;
    if (!m_unitStorage) {
        m_unitStorage = pool ? pool->take(storageBytes) : UnitStoragePool::Block(storageBytes, true);
        m_unitStorageBytes = storageBytes;
    }
    uint8_t* base = m_unitStorage.data();
    // Rounds up to the next 64-byte boundary; the outer modulo makes an already aligned address
    // move by 0 rather than 64.
    base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;

    // Read before makeRecords, which changes m_recordCount.
    const bool fresh = m_recordCount != m_ctuCount;
    const bool resetLater = !captureSyntax;
    makeRecords(m_ctuCount);
    for (uint32_t addr = 0; addr < m_ctuCount; ++addr) {
        TComDataCU& ctu = m_ctus[addr];
        ctu.create(m_chromaFormat, m_unitsPerCtu, ctuWidth, ctuHeight, false, m_minUnitWidth, captureSyntax,
            base + addr * m_bytesPerCtu, addr > 0 ? m_ctus : nullptr, resetLater);
        ctu.shareCoefficientBuffer(m_coeffBuffer.data());
        ctu.setPcmBuffersNeeded(pcmNeeded);
    }
    for (uint32_t addr = 0; addr < m_ctuCount; ++addr)
        m_ctus[addr].bindPicture(owner, addr);

    m_tileLayout.build(pps, m_frameWidthInCtus, m_frameHeightInCtus);
    // New records were made with their initial values.
    if (!fresh && !resetLater)
        std::fill(m_sao, m_sao + m_ctuCount, SaoCtuParams());
    // The slice list is empty here, so initSlice gets no previous slice.
    allocateNewSlice();
    return true;
}

void TComPicSym::resetStaleCtus()
{
    for (uint32_t addr = 0; addr < m_ctuCount; ++addr) {
        if (!m_ctus[addr].stale())
            continue;
        // SAO is cleared together with the CTU, as initCtu does for a stale CTU.
        m_sao[addr] = SaoCtuParams();
        m_ctus[addr].resetIfStale();
    }
}

void TComPicSym::makeRecords(uint32_t count)
{
    // An unchanged count keeps the existing objects and their state, which create's fresh flag
    // relies on.
    if (count == m_recordCount)
        return;
    dropRecords();
    if (count == 0)
        return;
    // The CTU part is rounded to 64 bytes so the SAO array that follows starts on a cache line.
    const size_t ctuBytes = (sizeof(TComDataCU) * count + 63) / 64 * 64;
    m_records.allocate(ctuBytes + sizeof(SaoCtuParams) * count, true, true);
    m_ctus = reinterpret_cast<TComDataCU*>(m_records.data());
    m_sao = reinterpret_cast<SaoCtuParams*>(m_records.data() + ctuBytes);
    // The objects live in raw storage, so they are built with placement new and must be destroyed
    // explicitly by dropRecords.
    for (uint32_t i = 0; i < count; ++i) {
        new (m_ctus + i) TComDataCU();
        new (m_sao + i) SaoCtuParams();
    }
    m_recordCount = count;
}

void TComPicSym::dropRecords()
{
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        m_ctus[i].~TComDataCU();
        m_sao[i].~SaoCtuParams();
    }
    m_records.reset();
    m_ctus = nullptr;
    m_sao = nullptr;
    m_recordCount = 0;
}

bool TComPicSym::releaseUnitArrays()
{
    // Releases only with a pool, without syntax capture, with storage still held and with records
    // present; a second call therefore returns false.
    if (!m_pool || m_captureSyntax || !m_unitStorage || m_recordCount == 0)
        return false;
    const uint32_t run = m_ctus[0].colocatedRun();
    // Ceiling division: 256 units with a run of 16 keep 16 entries per CTU.
    m_colocatedPerCtu = (m_unitsPerCtu + run - 1) / run;
    m_colocated.resize(size_t(m_colocatedPerCtu) * m_ctuCount);
    // Every CTU is repointed to its own part of m_colocated before the block leaves, so no CTU
    // still refers to it.
    for (uint32_t addr = 0; addr < m_ctuCount; ++addr)
        m_ctus[addr].keepColocatedOnly(m_colocated.data() + size_t(addr) * m_colocatedPerCtu);
    m_pool->give(std::move(m_unitStorage));
    m_unitStorage.reset();
    return true;
}

void TComPicSym::destroy()
{
    clearSlices();
    // CTU destructors run before the unit storage they point into is freed.
    dropRecords();
    m_unitStorage.reset();
    m_unitStorageBytes = 0;
    m_colocated.clear();
    m_colocated.shrink_to_fit();
    m_coeffBuffer.clear();
    m_coeffBuffer.shrink_to_fit();
    m_tileLayout = TileLayout();
    m_ctuCount = 0;
    m_frameWidthInCtus = m_frameHeightInCtus = 0;
}

TComSlice* TComPicSym::allocateNewSlice()
{
    // Without an access, or when createSlice fails, nothing is appended.
    if (!m_sliceAccess)
        return nullptr;
    TComSlice* slice = m_sliceAccess->createSlice();
    if (!slice)
        return nullptr;
    m_sliceAccess->initSlice(*slice, m_sps, m_pps, m_slices.empty() ? nullptr : m_slices.back());
    m_slices.push_back(slice);
    return slice;
}

void TComPicSym::clearSlices()
{
    if (m_sliceAccess) {
        for (TComSlice* slice : m_slices)
            m_sliceAccess->destroySlice(slice);
    }
    m_slices.clear();
}

TComSlice* TComPicSym::exchangeSlice(uint32_t idx, TComSlice* replacement)
{
    // A null replacement is refused, so a slot never holds null.
    if (idx >= m_slices.size() || !replacement)
        return nullptr;
    TComSlice* previous = m_slices[idx];
    m_slices[idx] = replacement;
    return previous;
}
