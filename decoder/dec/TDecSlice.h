#pragma once
// Slice data decoding: cuts a slice segment into lanes, one per substream
// (a wavefront row of a tile, a tile, or the whole segment), and decodes
// each lane's CTUs in tile scan: context state at slice, tile and wavefront
// row starts and for dependent slice segments, SAO syntax, the coding-unit
// parse and reconstruction. With a thread pool the wavefront rows run on
// several threads in steps: a row goes on while the one above is two CTUs
// ahead and the reference rows it reads are final, and is otherwise put
// back while its thread takes other work (another row, of this picture or
// of the next one, or the loop filters).
// Every lane keeps its own faults and counters; they are merged in decoding
// order afterwards, so the report, the counters and the decoded CTUs are the
// ones a single thread gives.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/TypeDef.h"
#include "dec/TComInputBitstream.h"
#include "dec/TDecCu.h"
#include "dec/TDecSbac.h"
#include "report/DecodeReport.h"
#include "threading/ThreadPool.h"

class RowLoopFilters;
class TComPic;
class TComSlice;

// How exactly the slice segments parsed so far ended. Counters only grow;
// readers compare snapshots.
struct ParseVerdict {
    uint64_t segments = 0;
    uint64_t ctusParsed = 0;
    // The segment ran to the end of the picture without end_of_slice_segment_flag.
    uint64_t missingSegmentEnds = 0;
    // end_of_slice_segment_flag was 1 before the CTU that ends the segment
    // (the next segment does not start where this one stopped).
    uint64_t earlySegmentEnds = 0;
    uint64_t missingSubsetEndBits = 0; // end_of_subset_one_bit read as 0
    uint64_t substreamsWithUnreadData = 0; // non-zero bytes left after the end
    uint64_t substreamOverReads = 0; // the engine read past a substream's end
    uint64_t substreamMismatches = 0; // a CTU's substream does not exist
    uint64_t trailingByteMessages = 0;
    uint64_t syntaxRangeFaults = 0; // a CU/TU value or the CABAC state out of range

    ParseVerdict& operator+=(const ParseVerdict& other);

    uint64_t faults() const
    {
        return missingSegmentEnds + earlySegmentEnds + missingSubsetEndBits + substreamsWithUnreadData
            + substreamOverReads + substreamMismatches + trailingByteMessages + syntaxRangeFaults;
    }
};

class TDecSlice {
public:
    TDecSlice();
    TDecSlice(const TDecSlice&) = delete;
    TDecSlice& operator=(const TDecSlice&) = delete;

    ~TDecSlice();

    // The parsers of the calling thread.
    void setDecoders(TDecSbac* sbac, TDecCu* cuDecoder);
    // Threads for wavefront rows (none: one thread).
    void setThreadPool(ThreadPool* pool) { m_pool = pool; }
    // Loop filters that follow the rows of a picture decoded on several
    // threads in one wavefront segment (none: filters after the picture).
    void setRowFilters(RowLoopFilters* filters) { m_rowFilters = filters; }
    // Finishes the pictures still decoding in the background; called before
    // a segment that is not left running itself predicts from them.
    void setFinishEarlier(std::function<void()> finish) { m_finishEarlier = std::move(finish); }

    // Parses (and reconstructs) the CTUs of the picture's current slice
    // segment from its substreams. background: a segment whose rows run on
    // the pool from the picture's first CTU with the row filters following
    // them is left running there (the substreams are kept); join() ends it.
    // Its rows are then published for later pictures.
    void decompressSlice(
        std::vector<std::unique_ptr<TComInputBitstream>>& substreams, TComPic& pic, bool background = false);
    // Waits for a segment left running and merges what its lanes found.
    void join();
    bool running() const { return m_job != nullptr; }

    const ParseVerdict& verdict() const { return m_verdict; }
    // Receives one record per fault, located at its CTU.
    void setReport(DecodeReport* report) { m_report = report; }

    // Whether each CTU (raster address) of the picture whose segments were
    // decoded last was parsed without a fault; sized to its CTU count.
    const std::vector<uint8_t>& ctusDecoded() const { return m_ctuDecoded; }

    // Substream index of a CTU (raster address) of a picture.
    static uint32_t substreamOfCtu(const TComPic& pic, uint32_t ctuRsAddr);

private:
    struct Lane;
    struct Worker;
    struct Segment;
    struct SubstreamState {
        TComInputBitstream* bitstream = nullptr;
        uint32_t size = 0; // bytes before the guard bytes
    };

    // Lays out the lanes from the segment's first CTU to the picture's end.
    void xLayOutLanes(const TComPic& pic, uint32_t startTs, uint32_t firstSubstream);
    // After the lanes: records, where the segment ended, contexts kept.
    void xEndSegment(Segment& segment);
    // Notes the rows of pictures still being decoded that the motion of a
    // parsed CTU reaches.
    void xNoteReferenceRows(const Segment& segment, Lane& lane, const TComDataCU& ctu) const;
    Worker& xWorker(int member, const TComPic& pic);
    // A worker with a CU decoder of its own, for lanes with their own parsers.
    Worker& xParallelWorker(int member, const TComPic& pic);
    // Runs the lane until it ends (true) or, on several threads, until it
    // would have to wait (false: it is put back where it stands).
    bool xStepLane(Segment& segment, uint32_t laneIdx, Worker& worker, int member);
    // Whether the lane can go on from where it stands.
    bool xLaneReady(const Segment& segment, uint32_t laneIdx) const;
    // Whether the CTUs lane laneIdx needs before CTU ts are decoded (and the
    // collocated row); also true once the lane is to stop there.
    bool xCanStartCtu(const Segment& segment, uint32_t laneIdx, uint32_t ts) const;
    void xPublish(Segment& segment, Lane& lane, uint32_t doneTs);
    // Rows of the picture decoded for good: the leading lanes that ran to
    // their end, or without wavefronts the rows the picture's lane has passed.
    uint32_t xDecodedRows(const Segment& segment) const;
    // Steps of the row filters while any are due (once: one at most);
    // whether one ran.
    bool xRunRowFilters(Segment& segment, bool once = false);
    void xStopAt(Segment& segment, uint32_t ts);
    // Replays the lanes' records in decoding order; returns the index of the
    // last lane that ran in a single thread's decoding.
    uint32_t xMerge(TComPic& pic, uint32_t& endTs, bool& ended);
    // Puts back CTUs a lane decoded past the segment's end as they were.
    void xDiscardLane(TComPic& pic, Lane& lane);

    void xParseSao(TDecSbac& sbac, TComPic& pic, const TComSlice& slice, uint32_t ctuRsAddr);
    // Bytes left in a substream whose arithmetic coding has ended.
    // False when a fault was found there.
    bool xCheckSubstreamEnd(Lane& lane, const SubstreamState& substream, bool segmentEnd, int32_t ctuRsAddr);
    void xFault(Lane& lane, uint64_t& counter, int32_t ctuRsAddr, const char* message);
    void xFault(uint64_t& counter, int32_t ctuRsAddr, const char* message);

    TDecSbac* m_sbac = nullptr;
    TDecCu* m_cuDecoder = nullptr;
    ThreadPool* m_pool = nullptr;
    RowLoopFilters* m_rowFilters = nullptr;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::unique_ptr<Worker>> m_parallelWorkers;
    std::function<void()> m_finishEarlier;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    uint32_t m_laneCount = 0;
    TDecSbac m_wavefrontStore;
    TDecSbac m_segmentEndStore;
    ParseVerdict m_verdict;
    DecodeReport* m_report = nullptr;
    std::vector<uint8_t> m_ctuDecoded;
    std::vector<SubstreamState> m_substreams;
    // The segment being decoded; one left running in the background and
    // the substreams it reads.
    std::unique_ptr<Segment> m_segment;
    std::shared_ptr<ThreadPool::Job> m_job;
    std::vector<std::unique_ptr<TComInputBitstream>> m_keptSubstreams;

    // Where the previous slice segment of the current picture ended.
    const TComPic* m_lastPicture = nullptr;
    uint32_t m_lastSegmentEndTs = 0;
    bool m_lastSegmentEnded = false;
    // One past the last CTU (tile scan) of the picture any segment has bound
    // to its slice; rows run in parallel only beyond it.
    uint32_t m_touchedEndTs = 0;
};
