#pragma once
// Inside the slice data decoder: a lane (one substream's CTUs with what its
// decoding found, and where it stands between steps), a worker (the CU
// decoder and scratch of one thread) and the facts and stop signal of the
// segment being decoded.

#include <atomic>
#include <cstdint>
#include <memory>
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

// The parsing state a lane carries from step to step when its rows run on
// several threads: any thread may resume it.
struct LaneParser {
    LaneParser() { sbac.setEngine(&engine); }
    TDecBinCABAC engine;
    TDecSbac sbac;
    // Coefficients of the lane's current CTU, kept between its parse and
    // its reconstruction.
    std::vector<TCoeff> coefficients;
};

// Rows of a reference picture a parsed CTU waits for.
struct ReferenceRows {
    const TComPic* pic = nullptr;
    uint32_t rows = 0;
};

// Aligned: doneTs, which the thread of the row below reads at every CTU,
// shares no cache line with what another lane's thread writes.
struct alignas(64) TDecSlice::Lane {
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

    // Between steps: the next CTU, and whether it is parsed and waits for
    // the reference rows in needs before its reconstruction.
    bool started = false;
    uint32_t ts = 0;
    bool parsed = false;
    bool parsedIsLast = false;
    uint32_t needCount = 0;
    ReferenceRows needs[2 * MAX_REF_LIST_SIZE];
    std::unique_ptr<LaneParser> parser; // rows on several threads only

    alignas(64) std::atomic<uint32_t> doneTs { 0 }; // CTUs before this one are decoded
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
        started = parsed = parsedIsLast = false;
        ts = first;
        needCount = 0;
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
    // Coefficients of the CTU this worker decodes (empty: the picture's own
    // buffer; unused when the lane has a parser).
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
};
