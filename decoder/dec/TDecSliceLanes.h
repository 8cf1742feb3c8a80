#pragma once
// Inside the slice data decoder: a lane (one substream's CTUs with what its
// decoding found), a worker (the parsers and scratch of one thread) and the
// facts and stop signal of the segment being decoded.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/TComSlice.h"
#include "common/TypeDef.h"
#include "dec/TDecBinCABAC.h"
#include "dec/TDecCu.h"
#include "dec/TDecEntropyFront.h"
#include "dec/TDecSbac.h"
#include "dec/TDecSlice.h"

class TComPicSym;
class TComPPS;
class TComSPS;

// A record a lane made, replayed into the report in decoding order.
struct LaneRecord {
    bool note = false; // a log line rather than an error
    int32_t ctuRsAddr = -1;
    std::string text;
};

struct TDecSlice::Lane {
    enum class Stop : uint8_t { None, Ended, Fault };

    uint32_t firstTs = 0;
    uint32_t endTs = 0; // one past the lane's last CTU
    uint32_t substream = 0; // index into the segment's substreams
    bool exists = true; // false: the segment has no such substream
    // The lane must wait for the previous lane: the row above in the same
    // tile (wavefronts), or the whole previous tile.
    bool followsRowAbove = false;
    bool followsTile = false;

    // What decoding found.
    Stop stop = Stop::None;
    uint32_t stopTs = 0;
    bool ran = false;
    uint32_t boundEndTs = 0; // CTUs [firstTs, boundEndTs) were bound to the slice
    ParseVerdict counts;
    std::vector<LaneRecord> records;
    bool handoverWritten = false;
    TDecSbac handover; // contexts after the row's second CTU
    TDecSbac endContexts; // contexts where the lane stopped
    std::atomic<uint32_t> doneTs { 0 }; // CTUs before this one are decoded
    std::atomic<bool> complete { false }; // ran to its end without a stop

    void reset(uint32_t first, uint32_t end, uint32_t substreamIdx, bool present)
    {
        firstTs = first;
        endTs = end;
        substream = substreamIdx;
        exists = present;
        followsRowAbove = followsTile = false;
        stop = Stop::None;
        stopTs = 0;
        ran = false;
        boundEndTs = first;
        counts = ParseVerdict();
        records.clear();
        handoverWritten = false;
        doneTs.store(first);
        complete.store(false);
    }
};

struct TDecSlice::Worker {
    TDecBinCABAC engine;
    TDecSbac ownSbac;
    TDecEntropyFront front;
    TDecCu ownCu;
    TDecSbac* sbac = nullptr;
    TDecCu* cu = nullptr;
    // Coefficients of the CTU this worker decodes (empty: the picture's own buffer).
    std::vector<TCoeff> coefficients;
};

struct TDecSlice::Segment {
    TComPic* pic = nullptr;
    TComSlice* slice = nullptr;
    uint32_t width = 0; // in CTUs
    uint32_t ctuCount = 0;
    bool wavefronts = false;
    uint32_t startTs = 0;
    bool swapInit = false;
    bool copySegmentEnd = false; // the first CTU continues a dependent segment's contexts
    bool keepEndContexts = false;
    bool parallel = false;
    // Row filters following this segment's rows (lane i is CTU row i).
    RowLoopFilters* rowFilters = nullptr;
    // Reference pictures (per list and index) still publishing their rows,
    // and the collocated picture when it is one of them.
    const TComPic* publishingRefs[2][MAX_REF_LIST_SIZE] = {};
    bool anyPublishingRef = false;
    const TComPic* publishingColPic = nullptr;

    // Lanes stop before CTUs after this one (an earlier lane ended or failed).
    std::atomic<uint32_t> stopTs { UINT32_MAX };
    std::mutex mutex;
    std::condition_variable progress;
    std::atomic<int> waiters { 0 };
};
