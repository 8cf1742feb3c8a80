// zentrave-cli cus FILE --picture POC [--json|--csv]: the CU, PU and TU rows
// of the first output picture with that POC (blocks/BlockTable): position and
// size, prediction and partition, QP, intra modes, motion, coded block flags,
// and the bits of each CU (prediction data, residual), counted for that POC.

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AnalysisCommands.h"
#include "ErrorOutput.h"
#include "InputFile.h"
#include "ResultStream.h"
#include "StreamDecoder.h"
#include "analysis/AnalysisCapture.h"
#include "blocks/BlockTable.h"

namespace {

using nlohmann::json;

// Numbers as numbers, names as strings, absent fields left out.
json rowJson(const std::vector<std::string>& names, const std::vector<std::string>& fields)
{
    // fields must hold one entry per name, in the same order, as blockFields gives for
    // blockColumns.
    json row = json::object();
    for (size_t i = 0; i < names.size(); i++) {
        const std::string& f = fields[i];
        if (f.empty())
            continue;
        // Only digits and minus signs give an integer, with a dot a double, anything else a
        // string: "-12" becomes -12, "31.5" becomes 31.5, "2Nx2N" stays a string.
        const bool numeric = f.find_first_not_of("-0123456789") == std::string::npos;
        const bool decimal = !numeric && f.find_first_not_of("-0123456789.") == std::string::npos;
        row[names[i]] = numeric ? json(std::stoi(f)) : decimal ? json(std::stod(f)) : json(f);
    }
    return row;
}

void printText(FILE* out, const std::vector<BlockRow>& rows)
{
    const std::vector<std::string>& names = blockColumns();
    std::vector<std::vector<std::string>> table { names };
    for (const BlockRow& r : rows)
        table.push_back(blockFields(r));
    // Widths start at 1 because an empty field prints as the one-character "-", so the padding
    // below never goes negative.
    std::vector<size_t> width(names.size(), 1);
    for (const auto& line : table)
        for (size_t i = 0; i < line.size(); i++)
            width[i] = std::max(width[i], line[i].size());
    for (const auto& line : table) {
        std::string text;
        for (size_t i = 0; i < line.size(); i++) {
            const std::string f = line[i].empty() ? "-" : line[i];
            // Each field is padded to its column width plus one separating space, none after the
            // last column: at width 4, "CU" becomes "CU" and three spaces.
            text += f + std::string(width[i] - f.size() + (i + 1 < line.size() ? 1 : 0), ' ');
        }
        // Padding on a last column that holds "-" or short fields leaves trailing spaces, which
        // are trimmed.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        std::fprintf(out, "%s\n", text.c_str());
    }
}

} // namespace

int runCus(const CusOptions& options)
{
    if (options.json && options.csv) {
        std::fprintf(stderr, "zentrave-cli cus: --json and --csv exclude each other\n");
        return 2;
    }
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;
    bool found = false;
    std::vector<BlockRow> rows;
    StreamDecoder decoder;
    // Capture is switched on before decoding starts, because listBlocks reads the display motion
    // and parsed modes from the picture.
    decoder.driver().decoder.setSyntaxCapture(true); // the display motion and parsed modes
    AnalysisCapture bits;
    // Bits are counted only for the asked POC, so the other pictures decode without that work.
    bits.captureOnly(options.poc);
    decoder.driver().decoder.setAnalysisCapture(&bits);
    decoder.onPictureOutput = [&](TComPic& picture) {
        // Only the first output picture with that POC is listed; later ones with the same POC are
        // ignored.
        if (found || picture.poc() != options.poc)
            return;
        found = true;
        rows = listBlocks(picture);
        // Setting eofbit ends decoding after this picture, since nothing later is needed.
        stream->setstate(std::ios::eofbit);
    };
    const bool decodable = decoder.decode(*stream);
    if (!found) {
        std::fprintf(stderr, "zentrave-cli cus: no output picture has POC %d\n", options.poc);
        // Without that picture nothing is printed, not even the decoding records, and the exit
        // status is 1.
        return 1;
    }
    FILE* out = results();
    if (options.csv) {
        std::fputs(blocksCsv(rows).c_str(), out);
    } else if (options.json) {
        json blocks = json::array();
        for (const BlockRow& r : rows)
            blocks.push_back(rowJson(blockColumns(), blockFields(r)));
        const json document { { "poc", options.poc }, { "blocks", blocks } };
        std::fprintf(out, "%s\n", document.dump(2).c_str());
    } else {
        printText(out, rows);
    }
    std::fflush(out);
    const DecodeReport& report = decoder.driver().decoder.report();
    printRecords(report, stderr);
    // 0 needs a stream that decoded and a report with no errors.
    return decodable && !statusOf(report) ? 0 : 1;
}
