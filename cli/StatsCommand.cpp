// zentrave-cli stats FILE [--json] [--start POC] [--frames N]: the coding
// statistics of every picture in output order, as CSV (one row per picture, a count and an area column per
// entry) or as JSON.

#include <string>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "ErrorOutput.h"
#include "InputFile.h"
#include "PictureSelection.h"
#include "ResultStream.h"
#include "StreamDecoder.h"
#include "stats/gather/FrameStatistics.h"
#include "stats/gather/StatisticsWalker.h"
#include "stats/gather/StatsLabels.h"

namespace {

using nlohmann::json;

void printCsvHeader(FILE* out)
{
    fprintf(out, "index,poc");
    for (int i = 0; i < StatsEntry::kCount; i++)
        fprintf(out, ",%s", statsEntryName(i).c_str());
    for (int i = 0; i < StatsEntry::kCount; i++)
        fprintf(out, ",%s_area", statsEntryName(i).c_str());
    fprintf(out, "\n");
}

void printCsvRow(FILE* out, int index, int poc, const FrameStatistics& statistics)
{
    fprintf(out, "%d,%d", index, poc);
    for (int32_t count : statistics.counts)
        fprintf(out, ",%d", count);
    for (int32_t area : statistics.areas)
        fprintf(out, ",%d", area);
    fprintf(out, "\n");
}

json pictureJson(int index, int poc, const FrameStatistics& statistics)
{
    json counts = json::array();
    json areas = json::array();
    for (int i = 0; i < StatsEntry::kCount; i++) {
        counts.push_back(statistics.counts[i]);
        areas.push_back(statistics.areas[i]);
    }
    return json { { "index", index }, { "poc", poc }, { "counts", counts }, { "areas", areas } };
}

} // namespace

int runStats(const StatsOptions& options)
{
    const bool asJson = options.json;
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;
    PictureSelection selection(options.range);

    FILE* out = results();
    FrameStatistics statistics;
    json pictures = json::array();
    int index = 0;
    if (!asJson)
        printCsvHeader(out);

    StreamDecoder decoder;
    decoder.driver().decoder.setSyntaxCapture(true); // the statistics read parsedPredMode
    decoder.onPictureOutput = [&](TComPic& picture) {
        if (!selection.take(picture.poc()))
            return;
        gatherStatistics(picture, statistics);
        if (asJson)
            pictures.push_back(pictureJson(index, picture.poc(), statistics));
        else
            printCsvRow(out, index, picture.poc(), statistics);
        index++;
        // The decoder stops where its input ends.
        if (selection.complete())
            stream->setstate(std::ios::eofbit);
    };
    const bool decodable = decoder.decode(*stream);

    if (asJson) {
        json entries = json::array();
        for (int i = 0; i < StatsEntry::kCount; i++)
            entries.push_back(statsEntryName(i));
        const json document { { "entries", entries }, { "pictures", pictures },
            { "errors", recordsJson(decoder.driver().decoder.report()) } };
        fprintf(out, "%s\n", document.dump(2).c_str());
    }
    fflush(out);
    if (!selection.startFound())
        fprintf(stderr, "zentrave-cli stats: no output picture has POC %d\n", options.range.start);
    const DecodeReport& report = decoder.driver().decoder.report();
    printRecords(report, stderr);
    return decodable && selection.startFound() && !statusOf(report) ? 0 : 1;
}
