#pragma once
// Turns a decoded picture into a finished one: in-loop filters, motion
// compression, the per-picture log line, output and reconstructed flags.

#include <cstdint>

#include "common/TComLoopFilter.h"
#include "common/TComSampleAdaptiveOffset.h"
#include "dec/RowLoopFilters.h"
#include "report/DecodeReport.h"

class TComInputBitstream;
class TComPic;
class TDecSlice;
class ThreadPool;

class TDecGop {
public:
    virtual ~TDecGop() = default;

    // Pictures decoded at the same time (one finishing while the next starts)
    // use different slots: filters and timing of their own.
    static constexpr int kSlots = 2;

    void init() { m_errorCount = 0; }
    // keepUnitArrays: a picture still being decoded may read the picture's
    // collocated motion, so its unit arrays stay where they are.
    void completePicture(TComPic& picture, int slot = 0, bool keepUnitArrays = false);
    // Cuts the slice segment data (the reader positioned after the header)
    // into its substreams at the entry points, runs the slice decoder over
    // them and adds the processor time to the picture's decoding time.
    // background: see TDecSlice::decompressSlice.
    void decodeSliceSegmentData(TComInputBitstream& bitstream, TComPic& picture, TDecSlice& sliceDecoder,
        int slot = 0, bool background = false);
    // The row filters' planes of a slot made ahead (see RowLoopFilters::prepare).
    void prepareRowFilters(int slot, const TComSPS& sps, const std::atomic<bool>* stop = nullptr)
    {
        m_slots[slot].rowFilters.prepare(sps, stop);
    }
    void setHashCheck(int setting) { m_hashCheck = setting; }
    int errorCount() const { return m_errorCount; }
    // Receives the per-picture log line.
    void setReport(DecodeReport* report) { m_report = report; }
    // Threads the loop filters split a picture across (none: one thread).
    void setThreadPool(ThreadPool* pool) { m_pool = pool; }

private:
    struct Slot {
        double decodeTime = 0;
        // In-loop filters, their buffers kept from picture to picture.
        TComLoopFilter loopFilter;
        TComSampleAdaptiveOffset sao;
        // The same filters following the rows of a picture decoded on threads.
        RowLoopFilters rowFilters { loopFilter, sao };
    };

    int m_hashCheck = 0;
    int m_errorCount = 0;
    DecodeReport* m_report = nullptr;
    ThreadPool* m_pool = nullptr;
    Slot m_slots[kSlots];
};
