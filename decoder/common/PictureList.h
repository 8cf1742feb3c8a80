#pragma once
// All pictures of the decoder in allocation order. Pictures are never
// removed while a bitstream is decoded; buffers that are no longer needed are
// reused for new pictures. Clearing the list (at an IDR or BLA picture, or a
// seek) keeps the buffers aside for the next pictures of the same geometry.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/TComPic.h"

class SliceAccess;

class PictureList {
public:
    explicit PictureList(const SliceAccess* sliceAccess = nullptr)
        : m_sliceAccess(sliceAccess)
    {
    }

    void setSliceAccess(const SliceAccess* sliceAccess) { m_sliceAccess = sliceAccess; }
    // Whether pictures record the syntax captures and display motion the
    // window reads (off by default: whole-stream decoding needs none of it).
    // Applies to pictures obtained from then on.
    void setSyntaxCapture(bool on) { m_captureSyntax = on; }
    bool syntaxCapture() const { return m_captureSyntax; }

    // A picture buffer for a new picture of the given TemporalId, created for
    // the SPS and PPS: a new one while the list holds fewer pictures than the
    // SPS allows, else the first reusable one, else a new one beyond the
    // limit. Null when the SPS geometry cannot be held; the list and its
    // pictures are then left as they were.
    // Pictures still being decoded are never chosen; beforeReuse, when set,
    // is called before a picture's buffer is taken over.
    TComPic* obtainBuffer(const TComSPS& sps, const TComPPS& pps, uint32_t temporalLayer);
    void setBeforeReuse(std::function<void(const TComPic&)> beforeReuse)
    {
        m_beforeReuse = std::move(beforeReuse);
    }
    // Whether pictures still being decoded read a kept buffer (as a
    // reference, its motion or a concealment source): such a buffer is not
    // taken for a new picture.
    void setInUse(std::function<bool(const TComPic&)> inUse) { m_inUse = std::move(inUse); }

    // New buffers obtainBuffer would still make for pictures of this SPS and
    // TemporalId before the list reaches its limit, the next picture's
    // included (kept buffers of the geometry count as made).
    uint32_t buffersToCome(const TComSPS& sps, uint32_t temporalLayer) const;
    // A buffer made ahead (elsewhere), kept for the next new picture.
    void addSpare(std::unique_ptr<TComPic> pic) { m_spare.push_back(std::move(pic)); }

    // Empties the list; the pictures' buffers are kept for reuse. A picture
    // still being decoded or whose output is deferred keeps its state (it
    // is finished and output later) and its buffer is reused only after that.
    void clear();
    // Empties the list and frees every buffer, kept ones included.
    void release();
    // Where pictures' per-unit arrays come from and go back to.
    UnitStoragePool& unitStorage() { return m_unitStorage; }
    // Buffers kept aside by clear and not yet reused.
    size_t spareCount() const { return m_spare.size(); }
    // Blocks of per-unit CTU arrays finished pictures gave back, not yet reused.
    size_t spareUnitStorage() const { return m_unitStorage.keptCount(); }

    size_t size() const { return m_pictures.size(); }
    bool empty() const { return m_pictures.empty(); }
    TComPic* at(size_t i) const { return m_pictures[i].get(); }
    // First picture whose POC is the given one, or null.
    TComPic* findByPoc(int poc) const;
    // Stable sort by POC.
    void sortByPoc();
    // Buffer limit in force after the last obtainBuffer.
    uint32_t bufferLimit() const { return m_bufferLimit; }

    auto begin() const { return m_pictures.begin(); }
    auto end() const { return m_pictures.end(); }

private:
    // A kept buffer (one of the SPS geometry when there is one) or a new one,
    // appended to the list. Kept buffers of another geometry are freed.
    TComPic* appendNew(const TComSPS& sps);
    // The state a kept buffer starts from.
    static void xResetKept(TComPic& pic);

    // Declared first: outlives the pictures that hand blocks back to it.
    UnitStoragePool m_unitStorage;
    std::vector<std::unique_ptr<TComPic>> m_pictures;
    std::vector<std::unique_ptr<TComPic>> m_spare;
    const SliceAccess* m_sliceAccess = nullptr;
    uint32_t m_bufferLimit = 0;
    uint32_t m_extraBuffers = 0;
    bool m_captureSyntax = false;
    std::function<void(const TComPic&)> m_beforeReuse;
    std::function<bool(const TComPic&)> m_inUse;
};
