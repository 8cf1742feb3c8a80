#pragma once
// Writers of small parameter set payloads for tests, and record helpers.

#include <functional>
#include <string>
#include <vector>

#include "common/SyntaxRecord.h"
#include "support/BitWriter.h"

// profile_tier_level() with a general Main profile (or the given profile and
// compatibility flags) and, per sub-layer, only a level.
void writeProfileTierLevel(
    BitWriter& w, int maxSubLayersMinus1, int profileIdc = 1, uint32_t compatibility = 1u << 1);

// An SPS; each optional section is written by its callback in place of the
// default (absent) section.
struct SpsFixture {
    int maxSubLayersMinus1 = 0;
    int spsId = 0;
    uint32_t chromaFormatIdc = 1;
    uint32_t width = 416;
    uint32_t height = 240;
    bool conformanceWindow = false;
    uint32_t confWin[4] = {}; // left, right, top, bottom as coded
    uint32_t bitDepthLumaMinus8 = 0;
    uint32_t bitDepthChromaMinus8 = 0;
    uint32_t log2MaxPocLsbMinus4 = 4;
    bool orderingInfoPresent = true;
    uint32_t log2MinCbMinus3 = 0;
    uint32_t log2DiffCb = 3;
    uint32_t log2MinTbMinus2 = 0;
    uint32_t log2DiffTb = 3;
    std::function<void(BitWriter&)> scalingList; // writes sps_scaling_list_data_present_flag's data
    uint32_t numShortTermSets = 0;
    std::function<void(BitWriter&)> shortTermSets; // all st_ref_pic_set() structures
    std::function<void(BitWriter&)> longTermPictures; // num_long_term_ref_pics_sps and its entries
    std::function<void(BitWriter&)> vui;
    std::function<void(BitWriter&)> extension; // everything after sps_extension_present_flag = 1

    std::vector<uint8_t> write() const;
};

// The row names of a record, and the names from the first row named first.
std::vector<std::string> rowNames(const SyntaxRecord& record);
std::vector<std::string> rowNamesFrom(const SyntaxRecord& record, const std::string& first, size_t count);
// Index of the first row with the name, or -1.
int findRow(const SyntaxRecord& record, const std::string& name);
// Number of rows with the name.
int countRows(const SyntaxRecord& record, const std::string& name);

#include <memory>

#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComVPS.h"

// Parses an RBSP payload; withinModel is the parser's result and exactEnd
// tells that nothing but zero bits followed the trailing bits.
template <class T> struct ParseResult {
    std::unique_ptr<T> object = std::make_unique<T>();
    bool withinModel = false;
    bool exactEnd = false;
};
ParseResult<TComVPS> parseVpsPayload(const std::vector<uint8_t>& bytes);
ParseResult<TComSPS> parseSpsPayload(const std::vector<uint8_t>& bytes);
ParseResult<TComPPS> parsePpsPayload(const std::vector<uint8_t>& bytes);
