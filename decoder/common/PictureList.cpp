/*
 * Manages the list's buffers. obtainBuffer decides between growing and reusing. appendNew supplies
 * a kept spare or a newly allocated picture. xResetKept brings a kept buffer back to the state of
 * a fresh picture. The callbacks let the owner act before a buffer is taken over and veto spares
 * still read elsewhere. A buffer from appendNew is created for the SPS and PPS only afterwards, in
 * obtainBuffer.
 */
#include "common/PictureList.h"

#include <algorithm>

#include "common/TComPicSliceAccess.h"

namespace {

bool sameGeometry(const TComPic& pic, const TComSPS& sps)
{
    const TComSPS& held = pic.sps();
    return held.picWidthInLumaSamples == sps.picWidthInLumaSamples
        && held.picHeightInLumaSamples == sps.picHeightInLumaSamples
        && held.chromaFormatIdc == sps.chromaFormatIdc && held.maxCUWidth == sps.maxCUWidth
        && held.maxCUHeight == sps.maxCUHeight && held.maxTotalCUDepth == sps.maxTotalCUDepth;
}

} // namespace

TComPic* PictureList::appendNew(const TComSPS& sps)
{
    // Kept buffers still decoding, waiting for output or read by pictures
    // decoding stay kept.
    auto busy = [this](const TComPic& pic) {
        return pic.inFlight() || pic.outputDeferred() || pic.isNeededForOutput() || (m_inUse && m_inUse(pic));
    };
    // Spares of another geometry are freed first unless busy. Busy ones stay until a later call
    // finds them idle.
    m_spare.erase(
        std::remove_if(m_spare.begin(), m_spare.end(),
            [&](const std::unique_ptr<TComPic>& pic) { return !sameGeometry(*pic, sps) && !busy(*pic); }),
        m_spare.end());
    // Walks from the back, so the spare added last is reused first.
    for (size_t i = m_spare.size(); i-- > 0;) {
        TComPic& pic = *m_spare[i];
        if (!sameGeometry(pic, sps) || busy(pic))
            continue;
        if (m_beforeReuse)
            m_beforeReuse(pic);
        xResetKept(pic);
        m_pictures.push_back(std::move(m_spare[i]));
        m_spare.erase(m_spare.begin() + ptrdiff_t(i));
        return m_pictures.back().get();
    }
    m_pictures.emplace_back(new TComPic());
    return m_pictures.back().get();
}

void PictureList::xResetKept(TComPic& pic)
{
    pic.setReconstructed(false);
    pic.setNeededForOutput(false);
    pic.setUsedByCurrent(false);
    pic.seiMessages().clear();
    if (pic.reconstruction())
        pic.reconstruction()->setBorderExtended(false);
}

TComPic* PictureList::obtainBuffer(const TComSPS& sps, const TComPPS& pps, uint32_t temporalLayer)
{
    // A geometry no picture can hold leaves the list as it was.
    if (!TComPic::canHold(sps))
        return nullptr;
    // TemporalId is clamped to the last slot of maxDecPicBuffering, so any larger layer uses slot
    // 6.
    const uint32_t layer = std::min<uint32_t>(temporalLayer, MAX_TLAYER - 1);
    // For example, maxDecPicBuffering 5 with two extra buffers gives a limit of 7, so a list of 6
    // still grows.
    m_bufferLimit = sps.maxDecPicBuffering[layer] + m_extraBuffers;

    TComPic* chosen = nullptr;
    if (m_pictures.size() < m_bufferLimit) {
        chosen = appendNew(sps);
    } else {
        for (const std::unique_ptr<TComPic>& pic : m_pictures) {
            if (pic->inFlight())
                continue;
            // A picture never reconstructed and not waiting for output is taken without the
            // reference check.
            if (!pic->isReconstructed() && !pic->isNeededForOutput()) {
                if (m_beforeReuse)
                    m_beforeReuse(*pic);
                chosen = pic.get();
                chosen->setNeededForOutput(false);
                break;
            }
            const TComSlice* first = pic->slice(0);
            // Without a first slice or a slice access, the picture counts as unreferenced.
            const bool referenced = first && pic->sliceAccess() && pic->sliceAccess()->isReferenced(*first);
            if (!referenced && !pic->isNeededForOutput()) {
                if (m_beforeReuse)
                    m_beforeReuse(*pic);
                chosen = pic.get();
                chosen->setReconstructed(false);
                chosen->setNeededForOutput(false);
                if (chosen->reconstruction())
                    chosen->reconstruction()->setBorderExtended(false);
                break;
            }
        }
        if (!chosen) {
            // More pictures are needed than the SPS allows: grow for good.
            ++m_extraBuffers;
            ++m_bufferLimit;
            chosen = appendNew(sps);
        }
    }

    // Done on both paths, so a reused picture starts without the previous picture's SEI messages.
    chosen->seiMessages().clear();
    chosen->setUsedByCurrent(false);
    if (!chosen->create(sps, pps, m_sliceAccess, m_captureSyntax, &m_unitStorage))
        return nullptr;
    return chosen;
}

uint32_t PictureList::buffersToCome(const TComSPS& sps, uint32_t temporalLayer) const
{
    const uint32_t layer = std::min<uint32_t>(temporalLayer, MAX_TLAYER - 1);
    const size_t limit = size_t(sps.maxDecPicBuffering[layer]) + m_extraBuffers;
    size_t made = m_pictures.size();
    for (const std::unique_ptr<TComPic>& pic : m_spare)
        made += sameGeometry(*pic, sps) ? 1 : 0;
    // For example, a limit of 6 with four listed pictures and one spare of this geometry gives 1.
    // Spares of other geometries are not counted, since appendNew frees them.
    return made < limit ? uint32_t(limit - made) : 0;
}

void PictureList::clear()
{
    for (std::unique_ptr<TComPic>& pic : m_pictures) {
        // Busy pictures move to the spares with their state intact, and appendNew skips them while
        // they stay busy.
        if (!pic->inFlight() && !pic->outputDeferred())
            xResetKept(*pic);
        m_spare.push_back(std::move(pic));
    }
    m_pictures.clear();
    m_extraBuffers = 0;
    m_bufferLimit = 0;
}

void PictureList::release()
{
    m_pictures.clear();
    m_spare.clear();
    // Cleared after the pictures, which may hand unit blocks back to it as they are destroyed.
    m_unitStorage.clear();
    m_extraBuffers = 0;
    m_bufferLimit = 0;
}

TComPic* PictureList::findByPoc(int poc) const
{
    for (const std::unique_ptr<TComPic>& pic : m_pictures) {
        if (pic->poc() == poc)
            return pic.get();
    }
    return nullptr;
}

void PictureList::sortByPoc()
{
    // The sort is stable, so pictures with equal POC keep their relative order for findByPoc.
    std::stable_sort(m_pictures.begin(), m_pictures.end(),
        [](const std::unique_ptr<TComPic>& a, const std::unique_ptr<TComPic>& b) {
            return a->poc() < b->poc();
        });
}
