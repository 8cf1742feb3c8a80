#pragma once
// The in-loop filters of a picture, run CTU row by CTU row while the rows
// below are still being decoded. Each decoded row is copied into a second
// set of planes and filtered there (deblocking, SAO, the restore of PCM and
// bypass samples), so the reconstruction the rows below predict from stays
// as decoded; the filtered planes take its place when the picture is
// finished, their margins filled row by row too unless the picture is a
// sub-layer non-reference one (filled when first needed, as before). One
// thread at a time runs a step (tryStep returns at once while
// another thread is in one); the steps come in a fixed order, so the result
// is that of the whole-picture filters. A picture decoded alongside later
// pictures publishes each row once it is final (filtered, margins filled),
// in the second set of planes, which later pictures then predict from.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/TComLoopFilter.h"
#include "common/TComPic.h"
#include "common/TComSampleAdaptiveOffset.h"

class TComPicYuv;
class ThreadPool;

class RowLoopFilters {
public:
    RowLoopFilters(TComLoopFilter& deblocking, TComSampleAdaptiveOffset& sao);
    ~RowLoopFilters();
    RowLoopFilters(const RowLoopFilters&) = delete;
    RowLoopFilters& operator=(const RowLoopFilters&) = delete;

    // Starts on a picture (null: none, its filters run as a whole at the end).
    // publish: the picture publishes its rows (see TComPic::beginPublishing;
    // wake: the pool woken at each) when its margins are filled here.
    void begin(TComPic* pic, bool publish = false, ThreadPool* wake = nullptr);
    // Makes the second set of planes for pictures of this SPS ahead of the
    // first begin, its pages faulted in (see TComPicYuv::touchPages); safe
    // from another thread while no picture is being filtered. None are kept
    // when stop is set before their pages are all in.
    void prepare(const TComSPS& sps, const std::atomic<bool>* stop = nullptr);
    // Whether the picture publishes its rows.
    bool publishes() const { return m_publish; }
    bool activeFor(const TComPic& pic) const { return m_pic == &pic; }
    // Rows [0, decodedRows) of the picture are decoded for good. Runs one
    // step if one is due and no other thread is running one; returns
    // whether it ran one.
    bool tryStep(uint32_t decodedRows);
    // Rows [0, rowsRead()) have been read by the filters.
    uint32_t rowsRead() const { return m_rowsRead.load(); }
    // The picture's rows changed after the filters read them: its filters
    // run as a whole at the end.
    void invalidate();
    // Runs the remaining steps on the decoded picture, spread over the pool
    // when one is given, and puts the filtered planes in it. False when the
    // picture is to be filtered as a whole.
    bool finish(TComPic& pic, ThreadPool* pool = nullptr);

private:
    bool xStep(uint32_t decodedRows);
    // The remaining rows pass by pass, each pass's rows on the pool's threads.
    void xFinishOnPool(ThreadPool& pool);
    void xCopyRow(uint32_t row);
    // Fills the margins beside the row, and above or below the picture at
    // its first or last row.
    void xExtendRow(uint32_t row);
    void xEnd();

    TComLoopFilter& m_deblocking;
    TComSampleAdaptiveOffset& m_sao;
    std::mutex m_mutex;
    TComPic* m_pic = nullptr;
    bool m_invalid = false;
    bool m_useSao = false;
    bool m_extend = false;
    bool m_publish = false;
    std::unique_ptr<TComPicYuv> m_planes;
    uint32_t m_rows = 0;
    uint32_t m_deblocked = 0; // rows copied and deblocked in both directions
    uint32_t m_filtered = 0; // rows through SAO and the restore
    std::atomic<uint32_t> m_rowsRead { 0 };
};
