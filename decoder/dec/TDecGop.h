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

    void init() { m_errorCount = 0; }
    void completePicture(TComPic& picture);
    // Cuts the slice segment data (the reader positioned after the header)
    // into its substreams at the entry points, runs the slice decoder over
    // them and adds the processor time to the picture's decoding time.
    void decodeSliceSegmentData(TComInputBitstream& bitstream, TComPic& picture, TDecSlice& sliceDecoder);

    // Processor time of one slice segment's data, in seconds.
    void addDecodeTime(double seconds) { m_decodeTime += seconds; }
    void setHashCheck(int setting) { m_hashCheck = setting; }
    int errorCount() const { return m_errorCount; }
    // Receives the per-picture log line.
    void setReport(DecodeReport* report) { m_report = report; }
    // Threads the loop filters split a picture across (none: one thread).
    void setThreadPool(ThreadPool* pool) { m_pool = pool; }

private:
    double m_decodeTime = 0;
    int m_hashCheck = 0;
    int m_errorCount = 0;
    DecodeReport* m_report = nullptr;
    ThreadPool* m_pool = nullptr;
    // In-loop filters, their buffers kept from picture to picture.
    TComLoopFilter m_loopFilter;
    TComSampleAdaptiveOffset m_sao;
    // The same filters following the rows of a picture decoded on threads.
    RowLoopFilters m_rowFilters { m_loopFilter, m_sao };
};
