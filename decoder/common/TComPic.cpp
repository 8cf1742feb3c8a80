#include "common/TComPic.h"

#include <chrono>

#include "common/TComPicSliceAccess.h"
#include "threading/SpinWait.h"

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
    m_reconstruction->setBorderExtended(false);
    publishAll();
    return true;
}

void TComPic::beginPublishing(const TComPicYuv* planes, RowProducer* producer)
{
    m_publishedRows.store(0, std::memory_order_release);
    m_producer.store(producer, std::memory_order_release);
    m_referencePlanes.store(planes, std::memory_order_release);
}

void TComPic::publishRows(uint32_t rows)
{
    m_publishedRows.store(rows, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
    }
    m_progress.notify_all();
}

void TComPic::publishAll()
{
    m_producer.store(nullptr, std::memory_order_release);
    m_referencePlanes.store(m_reconstruction.get(), std::memory_order_release);
    publishRows(kAllRows);
}

void TComPic::waitForRows(uint32_t rows) const
{
    auto ready = [&] { return m_publishedRows.load(std::memory_order_acquire) >= rows; };
    if (ready())
        return;
    while (!ready()) {
        // Steps of the filters that publish the rows, then a short sleep
        // when none is due (a step becomes due when a row is decoded).
        RowProducer* producer = m_producer.load(std::memory_order_acquire);
        if (producer && producer->helpStep())
            continue;
        if (spinUntil(ready, 256))
            return;
        std::unique_lock<std::mutex> lock(m_progressMutex);
        m_progress.wait_for(lock, std::chrono::microseconds(200), ready);
    }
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
