#include "common/PictureList.h"

#include <algorithm>

#include "common/TComPicSliceAccess.h"

TComPic* PictureList::appendNew()
{
    m_pictures.emplace_back(new TComPic());
    return m_pictures.back().get();
}

TComPic* PictureList::obtainBuffer(const TComSPS& sps, const TComPPS& pps, uint32_t temporalLayer)
{
    // A geometry no picture can hold leaves the list as it was.
    if (!TComPic::canHold(sps))
        return nullptr;
    const uint32_t layer = std::min<uint32_t>(temporalLayer, MAX_TLAYER - 1);
    m_bufferLimit = sps.maxDecPicBuffering[layer] + m_extraBuffers;

    TComPic* chosen = nullptr;
    if (m_pictures.size() < m_bufferLimit) {
        chosen = appendNew();
    } else {
        for (const std::unique_ptr<TComPic>& pic : m_pictures) {
            if (!pic->isReconstructed() && !pic->isNeededForOutput()) {
                chosen = pic.get();
                chosen->setNeededForOutput(false);
                break;
            }
            const TComSlice* first = pic->slice(0);
            const bool referenced = first && pic->sliceAccess() && pic->sliceAccess()->isReferenced(*first);
            if (!referenced && !pic->isNeededForOutput()) {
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
            chosen = appendNew();
        }
    }

    chosen->seiMessages().clear();
    chosen->setUsedByCurrent(false);
    if (!chosen->create(sps, pps, m_sliceAccess))
        return nullptr;
    return chosen;
}

void PictureList::clear()
{
    m_pictures.clear();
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
    std::stable_sort(m_pictures.begin(), m_pictures.end(),
        [](const std::unique_ptr<TComPic>& a, const std::unique_ptr<TComPic>& b) {
            return a->poc() < b->poc();
        });
}
