// zentrave-cli stats FILE [--json] [--start POC] [--frames N] [--aggregate all|gop|type|tid]: the coding
// statistics of every picture in output order, as CSV (one row per picture, a count and an area column per
// entry) or as JSON; with --aggregate, one row per group of the reported pictures instead.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "ErrorOutput.h"
#include "InputFile.h"
#include "PictureSelection.h"
#include "ResultStream.h"
#include "StreamDecoder.h"
#include "stats/gather/FrameStatistics.h"
#include "stats/gather/StatisticsAggregate.h"
#include "stats/gather/StatisticsWalker.h"
#include "stats/gather/StatsLabels.h"

namespace {

using nlohmann::json;

// The count columns come first, then the area columns with the "_area" suffix, both in entry index
// order as printCsvRow writes the values.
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
    // Values are printed in container order, so they line up with the header only while counts and
    // areas hold one value per entry in index order.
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

// JSON holds the entry names plus one object per group. CSV holds one row per group: its label,
// its picture count, and the 64-bit totals in the same column order as the per-picture CSV.
void printAggregate(FILE* out, bool asJson, const StatisticsAggregate& aggregate)
{
    const auto groups = aggregate.groups();
    if (asJson) {
        json entries = json::array();
        for (int i = 0; i < StatsEntry::kCount; i++)
            entries.push_back(statsEntryName(i));
        json list = json::array();
        for (const auto& [label, totals] : groups) {
            json counts = json::array(), areas = json::array();
            for (int i = 0; i < StatsEntry::kCount; i++) {
                counts.push_back(totals.counts[i]);
                areas.push_back(totals.areas[i]);
            }
            list.push_back(json { { "group", label }, { "pictures", totals.pictures }, { "counts", counts },
                { "areas", areas } });
        }
        // This JSON is indented by 2, while the per-picture JSON of other subcommands uses
        // dump(1).
        fprintf(out, "%s\n", json { { "entries", entries }, { "groups", list } }.dump(2).c_str());
        return;
    }
    fprintf(out, "group,pictures");
    for (int i = 0; i < StatsEntry::kCount; i++)
        fprintf(out, ",%s", statsEntryName(i).c_str());
    for (int i = 0; i < StatsEntry::kCount; i++)
        fprintf(out, ",%s_area", statsEntryName(i).c_str());
    fprintf(out, "\n");
    for (const auto& [label, totals] : groups) {
        fprintf(out, "%s,%d", label.c_str(), totals.pictures);
        for (int64_t count : totals.counts)
            fprintf(out, ",%lld", static_cast<long long>(count));
        for (int64_t area : totals.areas)
            fprintf(out, ",%lld", static_cast<long long>(area));
        fprintf(out, "\n");
    }
}

} // namespace

int runStats(const StatsOptions& options)
{
    const bool asJson = options.json;
    StatsGrouping grouping = StatsGrouping::All;
    const bool aggregated = !options.aggregate.empty();
    // grouping stays All when --aggregate is absent. An unknown name exits with 2 before the input
    // is opened.
    if (aggregated && !parseStatsGrouping(options.aggregate, grouping)) {
        fprintf(stderr, "zentrave-cli stats: --aggregate takes all, gop, type or tid\n");
        return 2;
    }
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;
    PictureSelection selection(options.range);
    StatisticsAggregate aggregate(grouping);
    // GOP of each picture between its decoding and its output.
    std::map<const TComPic*, int> gopOf;
    // Starting at -1 makes the first finished picture, whether IRAP or not, open GOP 0.
    int gop = -1;

    FILE* out = results();
    FrameStatistics statistics;
    json pictures = json::array();
    int index = 0;
    if (!asJson && !aggregated)
        printCsvHeader(out);

    StreamDecoder decoder;
    // The thread count is set on the driver before decoding starts.
    decoder.driver().threads = decodingThreads(options.threads);
    decoder.driver().decoder.setSyntaxCapture(true); // the statistics read parsedPredMode
    decoder.onPictureFinished = [&](TComPic& picture) {
        // Each IRAP picture in decoding order starts a new GOP; e.g. IRAP, B, B, IRAP get GOPs 0,
        // 0, 0 and 1.
        if (isIrapPicture(picture) || gop < 0)
            gop++;
        gopOf[&picture] = gop;
    };
    decoder.onPictureOutput = [&](TComPic& picture) {
        PictureGroupKey key = pictureKey(picture);
        // The GOP is looked up before selection, so every output picture's entry is erased whether
        // or not it is reported. This keeps the map limited to pictures still waiting for output.
        const auto at = gopOf.find(&picture);
        if (at != gopOf.end()) {
            key.gop = at->second;
            gopOf.erase(at);
        }
        // Pictures before the --start POC and after --frames are reached are skipped; take counts
        // only the pictures it accepts.
        if (!selection.take(picture.poc()))
            return;
        gatherStatistics(picture, statistics);
        if (aggregated)
            aggregate.add(key, statistics);
        else if (asJson)
            pictures.push_back(pictureJson(index, picture.poc(), statistics));
        else
            printCsvRow(out, index, picture.poc(), statistics);
        // index counts reported pictures only, so the first picture from --start gets index 0.
        index++;
        // The decoder stops where its input ends.
        if (selection.complete())
            stream->setstate(std::ios::eofbit);
    };
    // Whatever was gathered before an undecodable point is still printed below.
    const bool decodable = decoder.decode(*stream);

    // CSV rows were already written during decoding; only aggregates and JSON are written at the
    // end.
    if (aggregated) {
        printAggregate(out, asJson, aggregate);
    } else if (asJson) {
        json entries = json::array();
        for (int i = 0; i < StatsEntry::kCount; i++)
            entries.push_back(statsEntryName(i));
        const json document { { "entries", entries }, { "pictures", pictures },
            { "errors", recordsJson(decoder.driver().decoder.report()) } };
        fprintf(out, "%s\n", document.dump(2).c_str());
    }
    fflush(out);
    // If --start never matched an output picture, a message is printed and the exit status becomes
    // 1.
    if (!selection.startFound())
        fprintf(stderr, "zentrave-cli stats: no output picture has POC %d\n", options.range.start);
    const DecodeReport& report = decoder.driver().decoder.report();
    printRecords(report, stderr);
    // Exit 0 requires a decodable stream, a start POC that was found, and no error records.
    return decodable && selection.startFound() && !statusOf(report) ? 0 : 1;
}
