/*
 * Snapshots a decoded picture into a cache entry (its RGB image, overlay layers, statistics and
 * parameter set syntax records) and estimates the memory the entry holds. buildCachedPicture fills
 * an entry from a TComPic and an OverlayCollector; bytes() adds up what that entry owns.
 */
#include "navigation/CachedPicture.h"

#include "common/TComPPS.h"
#include "common/TComPic.h"
#include "common/TComSPS.h"
#include "common/TComSlice.h"
#include "view/RgbImagePool.h"
#include "view/collect/OverlayCollector.h"
#include "view/collect/PictureToRgb.h"

namespace {

// Capacity is counted rather than size, because reserved space is held too.
template <typename T> size_t vectorBytes(const std::vector<T>& v) { return v.capacity() * sizeof(T); }

size_t stringsBytes(const std::vector<std::string>& v)
{
    size_t n = vectorBytes(v);
    for (const std::string& s : v)
        n += s.capacity() > 15 ? s.capacity() : 0;
    return n;
}

// Estimated at 48 bytes per record entry rather than measured.
size_t recordBytes(const SyntaxRecord& record) { return record.size() * 48; }

} // namespace

size_t CachedPicture::bytes() const
{
    // sizeof(*this) covers the members themselves; the loops add the heap storage behind the
    // overlay vectors.
    size_t n = sizeof(*this) + size_t(rgb.sizeInBytes());
    const OverlayLayers& l = layers;
    for (const auto* lines : { &l.ctuGridLines, &l.cuSplitLines, &l.tuSplitLines, &l.tuInferredLines,
             &l.puLines, &l.intraTuLines, &l.intraLines, &l.mvLinesL0, &l.mvLinesL1 })
        n += vectorBytes(*lines);
    for (const auto* rects : { &l.intraRects, &l.puRects, &l.qpRects })
        n += vectorBytes(*rects);
    for (const auto* texts : { &l.intraTexts, &l.interTexts, &l.mvTexts, &l.qpTexts })
        n += stringsBytes(*texts);
    n += vectorBytes(records);
    return n + recordBytes(vps) + recordBytes(sps) + recordBytes(pps);
}

std::shared_ptr<CachedPicture> buildCachedPicture(const TComPic& picture, const SyntaxRecord& vps,
    OverlayCollector& collector, int32_t index, int32_t period)
{
    auto entry = std::make_shared<CachedPicture>();
    entry->index = index;
    entry->period = period;
    entry->poc = picture.poc();
    entry->concealed = picture.isConcealed();
    entry->vps = vps;
    const TComSlice* slice = picture.slice(0);
    // Uses the SPS of the first slice when there is one and the picture's own otherwise; its luma
    // bit depth drives the RGB conversion below.
    const TComSPS& sps = (slice && slice->sps) ? *slice->sps : picture.sps();
    entry->sps = sps.record;
    if (slice && slice->pps)
        entry->pps = slice->pps->record;
    // A picture without a reconstruction leaves rgb null and the size text empty.
    if (const TComPicYuv* yuv = picture.reconstruction()) {
        const int w = yuv->width(COMPONENT_Y);
        const int h = yuv->height(COMPONENT_Y);
        QImage rgb = RgbImagePool::take(w, h);
        // A null image from the pool is stored without conversion; bytesPerLine / 4 turns the byte
        // stride into a stride in 32-bit pixels.
        if (!rgb.isNull())
            convertPictureToRgb(
                *yuv, sps.bitDepths[0], reinterpret_cast<uint32_t*>(rgb.bits()), rgb.bytesPerLine() / 4);
        entry->rgb = std::move(rgb);
        entry->pictureSizeText = std::to_string(w) + "x" + std::to_string(h);
    }
    // The CTU grid is built into the layers first; collect then fills the same layers using an
    // empty SelectionProbe and writes the statistics.
    OverlayCollector::buildCtuGrid(&picture, entry->layers);
    SelectionInfo selection;
    collector.collect(&picture, SelectionProbe {}, entry->layers, selection, &entry->statistics);
    return entry;
}
