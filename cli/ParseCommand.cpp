// zentrave-cli parse FILE: parses every slice segment and lists, per picture
// in decoding order, its coding units by prediction mode and size and whether
// every segment ended exactly where its data ends.

#include <string>

#include "Commands.h"
#include "ErrorOutput.h"
#include "InputFile.h"
#include "ResultStream.h"
#include "StreamDecoder.h"

namespace {

// Per-picture tallies of coding units. Each CU is counted once as skip, intra or inter, and once
// more in bySize if its width is 8, 16, 32 or 64.
struct CuCounts {
    uint64_t intra = 0;
    uint64_t inter = 0;
    uint64_t skip = 0;
    uint64_t bySize[4] = {}; // 8, 16, 32, 64
};

// Walks each CTU's minimum units in order, jumping by the number of units the CU at that position
// covers. Each CU is therefore visited only at its first unit.
CuCounts countCodingUnits(const TComPic& picture)
{
    CuCounts counts;
    const TComPicSym& sym = picture.picSym();
    for (uint32_t addr = 0; addr < sym.ctuCount(); addr++) {
        const TComDataCU* ctu = sym.ctu(addr);
        if (!ctu)
            continue;
        const uint32_t units = ctu->unitsPerCtu();
        uint32_t z = 0;
        while (z < units) {
            const uint32_t step = ctu->cuUnitsAtDepth(ctu->cuDepth(z));
            // Units whose partition size is PART_NOT_SET are stepped over without being counted.
            if (ctu->partSize(z) != PART_NOT_SET) {
                if (ctu->skipFlag(z))
                    counts.skip++;
                else if (ctu->parsedPredMode(z) == MODE_INTRA)
                    counts.intra++;
                else
                    counts.inter++;
                const uint32_t size = ctu->cuWidth(z);
                // bySize[i] counts width 8<<i: 8 goes to 0, 16 to 1, 32 to 2 and 64 to 3. Any
                // other width lands in no size column.
                for (int i = 0; i < 4; i++) {
                    if (size == (8u << i))
                        counts.bySize[i]++;
                }
            }
            // A step of 0 would revisit the same unit forever, so the walk then advances by one
            // unit.
            z += step ? step : 1;
        }
    }
    return counts;
}

// Faults between two snapshots of the verdict, as "name=count" items.
std::string describeFaults(const ParseVerdict& before, const ParseVerdict& after, uint64_t ctusMissing)
{
    std::string text;
    // Zero counts are left out and the remaining items are joined by commas, e.g.
    // "early-segment-end=1,ctus-not-parsed=3". An empty result means no fault.
    auto add = [&](const char* name, uint64_t count) {
        if (!count)
            return;
        if (!text.empty())
            text += ",";
        text += std::string(name) + "=" + std::to_string(count);
    };
    add("missing-segment-end", after.missingSegmentEnds - before.missingSegmentEnds);
    add("early-segment-end", after.earlySegmentEnds - before.earlySegmentEnds);
    add("missing-subset-end-bit", after.missingSubsetEndBits - before.missingSubsetEndBits);
    add("unread-data", after.substreamsWithUnreadData - before.substreamsWithUnreadData);
    add("over-read", after.substreamOverReads - before.substreamOverReads);
    add("substream-mismatch", after.substreamMismatches - before.substreamMismatches);
    add("trailing-byte", after.trailingByteMessages - before.trailingByteMessages);
    add("ctus-not-parsed", ctusMissing);
    return text;
}

} // namespace

int runParse(const ParseOptions& options)
{
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;

    FILE* out = results();
    StreamDecoder decoder;
    // Capture has to be on before decoding starts, or countCodingUnits would read parsedPredMode
    // values that were never filled.
    decoder.driver().decoder.setSyntaxCapture(true); // parsedPredMode
    const TDecTop& core = decoder.driver().decoder;
    // The verdict's counters are cumulative. previous is the snapshot taken at the end of the last
    // finished picture; each callback diffs against it and then moves it forward.
    ParseVerdict previous = core.parseVerdict();
    int index = 0;
    int faultyPictures = 0;

    decoder.onPictureFinished = [&](TComPic& picture) {
        const ParseVerdict& now = core.parseVerdict();
        // These are the CTUs parsed since the previous picture. A shortfall is reported as a
        // fault, e.g. 120 expected and 118 parsed gives ctus-not-parsed=2.
        const uint64_t ctus = now.ctusParsed - previous.ctusParsed;
        const uint64_t expected = picture.picSym().ctuCount();
        const std::string faults = describeFaults(previous, now, ctus < expected ? expected - ctus : 0);
        const CuCounts counts = countCodingUnits(picture);
        fprintf(out, "picture\t%d\t%d\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%s\n", index++,
            picture.poc(), (unsigned long long)counts.intra, (unsigned long long)counts.inter,
            (unsigned long long)counts.skip, (unsigned long long)counts.bySize[0],
            (unsigned long long)counts.bySize[1], (unsigned long long)counts.bySize[2],
            (unsigned long long)counts.bySize[3], (unsigned long long)ctus,
            faults.empty() ? "exact" : faults.c_str());
        if (!faults.empty())
            faultyPictures++;
        previous = now;
    };

    fprintf(out, "# picture\tindex\tpoc\tintra\tinter\tskip\tcu8\tcu16\tcu32\tcu64\tctus\tverdict\n");
    const bool decodable = decoder.decode(*stream);
    const ParseVerdict& total = core.parseVerdict();
    // Faults of segments after the last finished picture.
    const std::string rest = describeFaults(previous, total, 0);
    // Faults in segments after the last finished picture count as one more faulty picture.
    if (!rest.empty())
        faultyPictures++;
    // A stream is exact only if it decodes and no picture, nor the tail after the last picture,
    // has a fault.
    const bool exact = decodable && faultyPictures == 0;
    fprintf(out, "summary\t%d\t%llu\t%s\n", index, (unsigned long long)total.segments,
        exact           ? "exact"
            : decodable ? "inexact"
                        : "undecodable");
    // Flushing here puts the results out before the error records are written to standard error.
    fflush(out);
    const DecodeReport& report = core.report();
    printRecords(report, stderr);
    // Exit 0 requires an exact parse and no error records; warnings alone do not change the
    // status.
    return exact && !statusOf(report) ? 0 : 1;
}
