#pragma once
// Slice data decoding loop: walks the CTUs of a slice segment in tile scan,
// selects the substream of each CTU, sets up the context state (slice, tile
// and wavefront row starts, dependent slice segments), parses SAO syntax and
// hands each CTU to the coding-unit decoder.

#include <cstdint>
#include <memory>
#include <vector>

#include "dec/TComInputBitstream.h"
#include "dec/TDecCu.h"
#include "dec/TDecSbac.h"
#include "report/DecodeReport.h"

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
    uint64_t missingSubsetEndBits = 0;   // end_of_subset_one_bit read as 0
    uint64_t substreamsWithUnreadData = 0; // non-zero bytes left after the end
    uint64_t substreamOverReads = 0;     // the engine read past a substream's end
    uint64_t substreamMismatches = 0;    // a CTU's substream does not exist
    uint64_t trailingByteMessages = 0;
    uint64_t syntaxRangeFaults = 0;      // a CU/TU value or the CABAC state out of range

    uint64_t faults() const
    {
        return missingSegmentEnds + earlySegmentEnds + missingSubsetEndBits + substreamsWithUnreadData
            + substreamOverReads + substreamMismatches + trailingByteMessages + syntaxRangeFaults;
    }
};

class TDecSlice {
public:
    TDecSlice();
    virtual ~TDecSlice() = default;
    TDecSlice(const TDecSlice&) = delete;
    TDecSlice& operator=(const TDecSlice&) = delete;

    void setDecoders(TDecSbac* sbac, TDecCu* cuDecoder)
    {
        m_sbac = sbac;
        m_cuDecoder = cuDecoder;
    }

    // Parses (and reconstructs) the CTUs of the picture's current slice
    // segment from its substreams.
    void decompressSlice(std::vector<std::unique_ptr<TComInputBitstream>>& substreams, TComPic& pic);

    const ParseVerdict& verdict() const { return m_verdict; }
    // Receives one record per fault, located at its CTU.
    void setReport(DecodeReport* report) { m_report = report; }

    // Whether each CTU (raster address) of the picture whose segments were
    // decoded last was parsed without a fault; sized to its CTU count.
    const std::vector<uint8_t>& ctusDecoded() const { return m_ctuDecoded; }

    // Substream index of a CTU (raster address) of a picture.
    static uint32_t substreamOfCtu(const TComPic& pic, uint32_t ctuRsAddr);

private:
    struct SubstreamState {
        TComInputBitstream* bitstream = nullptr;
        uint32_t size = 0; // bytes before the guard bytes
    };

    void xParseSao(TComPic& pic, const TComSlice& slice, uint32_t ctuRsAddr);
    // Bytes left in a substream whose arithmetic coding has ended.
    // False when a fault was found there.
    bool xCheckSubstreamEnd(const SubstreamState& substream, bool segmentEnd);
    void xFault(uint64_t& counter, int32_t ctuRsAddr, const char* message);

    TDecSbac* m_sbac = nullptr;
    TDecCu* m_cuDecoder = nullptr;
    TDecSbac m_wavefrontStore;
    TDecSbac m_segmentEndStore;
    ParseVerdict m_verdict;
    DecodeReport* m_report = nullptr;
    std::vector<uint8_t> m_ctuDecoded;
    std::vector<SubstreamState> m_substreams;

    // Where the previous slice segment of the current picture ended.
    const TComPic* m_lastPicture = nullptr;
    uint32_t m_lastSegmentEndTs = 0;
    bool m_lastSegmentEnded = false;
};
