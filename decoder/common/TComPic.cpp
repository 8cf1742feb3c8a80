/*
 * Builds and tears down a picture and tracks how much of it later pictures may read. create sets
 * up the symbol part first, then the reconstruction planes, and ends by publishing the whole
 * picture. beginPublishing, publishRows and publishAll move the reference-plane pointer and the
 * count of final rows, which other threads load atomically, and notify the pool on each step.
 */
#include "common/TComPic.h"

#include "common/TComPicSliceAccess.h"
#include "threading/ThreadPool.h"

TComPic::~TComPic() { destroy(); }

void TComPic::destroy()
{
    m_picSym.destroy();
    m_reconstruction.reset();
}

bool TComPic::create(const TComSPS& sps, const TComPPS& pps, const SliceAccess* sliceAccess,
    bool captureSyntax, UnitStoragePool* pool)
{
    m_currentSliceIdx = 0;
    const uint32_t depth = sps.maxTotalCUDepth;
    if (!m_picSym.create(sps, pps, depth, this, sliceAccess, captureSyntax, pool)) {
        destroy();
        return false;
    }
    if (!m_reconstruction)
        m_reconstruction.reset(new TComPicYuv());
    if (!m_reconstruction->create(static_cast<int>(sps.picWidthInLumaSamples),
            static_cast<int>(sps.picHeightInLumaSamples), static_cast<ChromaFormat>(sps.chromaFormatIdc),
            sps.maxCUWidth, sps.maxCUHeight, depth, true)) {
        destroy();
        return false;
    }
    // TComPicYuv::create returns early on an unchanged geometry without touching its border flag,
    // so reused planes would otherwise keep a stale "extended" state.
    m_reconstruction->setBorderExtended(false);
    publishAll();
    return true;
}

void TComPic::beginPublishing(const TComPicYuv* planes, ThreadPool* wake)
{
    // The count is zeroed before the new planes are stored with release, so a reader that acquires
    // these planes never pairs them with the previous picture's all-rows count.
    m_publishedRows.store(0);
    m_wake.store(wake);
    m_referencePlanes.store(planes, std::memory_order_release);
}

void TComPic::publishRows(uint32_t rows)
{
    m_publishedRows.store(rows);
    if (ThreadPool* pool = m_wake.load())
        pool->notifyProgress();
}

void TComPic::publishAll()
{
    // The planes switch to the reconstruction before the count reaches kAllRows, and the wake
    // pointer is cleared only after that last notification.
    m_referencePlanes.store(m_reconstruction.get(), std::memory_order_release);
    publishRows(kAllRows);
    m_wake.store(nullptr);
}

void TComPic::compressMotion()
{
    // Released arrays keep the first unit of each 16x16 block, which is what
    // compression would spread over the block.
    if (m_picSym.releaseUnitArrays())
        return;
    for (uint32_t addr = 0; addr < m_picSym.ctuCount(); ++addr)
        m_picSym.ctu(addr)->compressMotionField();
}

int TComPic::poc() const
{
    const TComSlice* slice = currentSlice();
    const SliceAccess* access = sliceAccess();
    return slice && access ? access->poc(*slice) : 0;
}
