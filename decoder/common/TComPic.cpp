#include "common/TComPic.h"

#include "common/TComPicSliceAccess.h"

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
    return true;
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
