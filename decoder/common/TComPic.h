#pragma once
// A decoded picture: its reconstruction planes, its symbol part (CTU stores,
// slices, maps, SPS/PPS copies) and its state flags.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/TComPicSym.h"
#include "common/TComPicYuv.h"

class PictureAnalysis;
class SEI;
class SliceAccess;
class TComSlice;
class ThreadPool;

// SEI messages owned by a picture. Shared pointers let the picture hold them
// without knowing the message classes.
using PictureSeiList = std::vector<std::shared_ptr<SEI>>;

class TComPic {
public:
    TComPic() = default;
    TComPic(const TComPic&) = delete;
    TComPic& operator=(const TComPic&) = delete;
    virtual ~TComPic();
    // Releases the planes and the symbol part.
    virtual void destroy();

    // Creates (or re-creates, reusing memory of an unchanged geometry) the
    // symbol part and the reconstruction for the SPS and PPS. Returns false
    // for a geometry that cannot be held. captureSyntax: the CTU stores keep
    // the arrays only the window reads (see TComDataCU::create). pool: see
    // TComPicSym::create.
    bool create(const TComSPS& sps, const TComPPS& pps, const SliceAccess* sliceAccess,
        bool captureSyntax = true, UnitStoragePool* pool = nullptr);
    // Whether create accepts the geometry of the SPS.
    static bool canHold(const TComSPS& sps) { return TComPicSym::canHold(sps, sps.maxTotalCUDepth); }

    // Motion compression of every CTU. A picture from a pool that records no
    // syntax then keeps only its compressed motion: its per-unit arrays go
    // back to the pool (TComPicSym::releaseUnitArrays).
    void compressMotion();

    TComDataCU* getCtu(uint32_t addr) { return m_picSym.ctu(addr); }
    const TComDataCU* getCtu(uint32_t addr) const { return m_picSym.ctu(addr); }
    TComPicSym& picSym() { return m_picSym; }
    const TComPicSym& picSym() const { return m_picSym; }
    const CodingTables& codingTables() const { return m_picSym.codingTables(); }
    const TComSPS& sps() const { return m_picSym.sps(); }
    const TComPPS& pps() const { return m_picSym.pps(); }
    uint32_t picWidth() const { return m_picSym.sps().picWidthInLumaSamples; }
    uint32_t picHeight() const { return m_picSym.sps().picHeightInLumaSamples; }

    TComPicYuv* reconstruction() { return m_reconstruction.get(); }
    // Puts other planes of the same geometry in place of the reconstruction;
    // planes receives the previous ones.
    void swapReconstruction(std::unique_ptr<TComPicYuv>& planes)
    {
        m_reconstruction.swap(planes);
        m_referencePlanes.store(m_reconstruction.get(), std::memory_order_release);
    }
    const TComPicYuv* reconstruction() const { return m_reconstruction.get(); }

    // The planes later pictures predict from: the reconstruction, or while
    // the picture is decoded alongside them the filtered planes its rows are
    // published in.
    const TComPicYuv* referencePlanes() const { return m_referencePlanes.load(std::memory_order_acquire); }
    // Rows are published one by one in planes from now on (none yet);
    // each publication wakes the pool's sleeping members (may be null).
    void beginPublishing(const TComPicYuv* planes, ThreadPool* wake);
    // Rows [0, rows) are final in the reference planes.
    void publishRows(uint32_t rows);
    // The picture is finished: every row final in its reconstruction.
    void publishAll();
    bool publishing() const { return m_publishedRows.load() != kAllRows; }
    // Rows [0, rowsPublished()) are final (all of them unless publishing).
    uint32_t rowsPublished() const { return m_publishedRows.load(); }
    // Its slice data is still being decoded while the decoder goes on with
    // later units: its buffer is not to be reused.
    bool inFlight() const { return m_inFlight; }
    void setInFlight(bool inFlight) { m_inFlight = inFlight; }
    // Taken off the output queue, its output held back by the driver until
    // it and the pictures before it are finished: its buffer is not to be
    // reused, even after the list was emptied.
    bool outputDeferred() const { return m_outputDeferred; }
    void setOutputDeferred(bool deferred) { m_outputDeferred = deferred; }

    TComSlice* slice(uint32_t idx) const { return m_picSym.slice(idx); }
    uint32_t sliceCount() const { return m_picSym.sliceCount(); }
    TComSlice* currentSlice() const { return m_picSym.slice(m_currentSliceIdx); }
    TComSlice* allocateNewSlice() { return m_picSym.allocateNewSlice(); }
    void clearSlices() { m_picSym.clearSlices(); }
    TComSlice* exchangeSlice(uint32_t idx, TComSlice* replacement)
    {
        return m_picSym.exchangeSlice(idx, replacement);
    }
    const SliceAccess* sliceAccess() const { return m_picSym.sliceAccess(); }

    // POC of the slice at the current slice index (0 without slices).
    int poc() const;

    uint32_t temporalLayer() const { return m_temporalLayer; }
    void setTemporalLayer(uint32_t layer) { m_temporalLayer = layer; }
    bool usedByCurrent() const { return m_usedByCurrent; }
    void setUsedByCurrent(bool used) { m_usedByCurrent = used; }
    bool isLongTerm() const { return m_longTerm; }
    void setLongTerm(bool longTerm) { m_longTerm = longTerm; }
    bool isReconstructed() const { return m_reconstructed; }
    void setReconstructed(bool done) { m_reconstructed = done; }
    bool isNeededForOutput() const { return m_neededForOutput; }
    void setNeededForOutput(bool needed) { m_neededForOutput = needed; }
    uint32_t currentSliceIdx() const { return m_currentSliceIdx; }
    void setCurrentSliceIdx(uint32_t idx) { m_currentSliceIdx = idx; }
    bool checkLtMsb() const { return m_checkLtMsb; }
    void setCheckLtMsb(bool check) { m_checkLtMsb = check; }
    bool isTopField() const { return m_topField; }
    void setTopField(bool top) { m_topField = top; }
    bool isField() const { return m_field; }
    void setField(bool field) { m_field = field; }
    // Some of its samples were concealed after an error, not decoded.
    bool isConcealed() const { return m_concealed; }
    void setConcealed(bool concealed) { m_concealed = concealed; }

    // What the analysis views record of this picture while it decodes (null: nothing).
    PictureAnalysis* analysis() const { return m_analysis; }
    void setAnalysis(PictureAnalysis* analysis) { m_analysis = analysis; }

    PictureSeiList& seiMessages() { return m_seiMessages; }
    const PictureSeiList& seiMessages() const { return m_seiMessages; }

private:
    uint32_t m_temporalLayer = 0;
    bool m_usedByCurrent = false;
    bool m_longTerm = false;
    TComPicSym m_picSym;
    std::unique_ptr<TComPicYuv> m_reconstruction;
    bool m_reconstructed = false;
    bool m_neededForOutput = false;
    uint32_t m_currentSliceIdx = 0;
    bool m_checkLtMsb = false;
    bool m_topField = false;
    bool m_field = false;
    bool m_concealed = false;
    PictureSeiList m_seiMessages;
    PictureAnalysis* m_analysis = nullptr;

    static constexpr uint32_t kAllRows = UINT32_MAX;
    std::atomic<const TComPicYuv*> m_referencePlanes { nullptr };
    // Its own cache line: read by the threads of later pictures at every CTU.
    alignas(64) std::atomic<uint32_t> m_publishedRows { kAllRows };
    std::atomic<ThreadPool*> m_wake { nullptr };
    bool m_inFlight = false;
    bool m_outputDeferred = false;
};
