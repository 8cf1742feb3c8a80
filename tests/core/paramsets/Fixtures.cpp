/*
 * Builds SPS and profile_tier_level payloads bit by bit with BitWriter, runs VPS, SPS and PPS
 * payloads through TDecCavlc, and looks up SyntaxRecord rows by name. SpsFixture::write emits the
 * syntax elements in SPS order, uses fixed values for the fields it has no member for, calls each
 * optional callback at its place, and ends with trailing bits. Each parse helper wraps the bytes
 * in a bitstream, keeps the parser's return value as withinModel, and stores whether the bitstream
 * was consumed to its end as exactEnd.
 */
#include "Fixtures.h"

void writeProfileTierLevel(BitWriter& w, int maxSubLayersMinus1, int profileIdc, uint32_t compatibility)
{
    // Two bits of profile space, the tier flag, then the five-bit profile; bit j of the mask
    // becomes compatibility flag j, so the default 1u << 1 sets only flag 1.
    w.u(0, 2).u(0, 1).u(uint32_t(profileIdc), 5);
    for (int j = 0; j < 32; j++)
        w.flag((compatibility >> j) & 1);
    w.u(0b1001, 4); // progressive, not interlaced, packed, frame only
    w.u(0, 16).u(0, 16).u(0, 11); // 43 reserved bits (or the range extension fields, all zero)
    w.u(0, 1); // inbld_flag
    w.u(93, 8); // level 3.1
    // Each sub-layer writes profile-present false, then level-present true.
    for (int i = 0; i < maxSubLayersMinus1; i++)
        w.flag(false).flag(true); // level only
    // With sub-layers, the flag pairs are padded with two zero bits up to eight entries; for
    // maxSubLayersMinus1 of 2 that makes six padding pairs.
    if (maxSubLayersMinus1 > 0) {
        for (int j = maxSubLayersMinus1; j < 8; j++)
            w.u(0, 2);
    }
    // The sub-layer levels are 60, 61 and so on, one byte each.
    for (int i = 0; i < maxSubLayersMinus1; i++)
        w.u(uint32_t(60 + i), 8);
}

std::vector<uint8_t> SpsFixture::write() const
{
    BitWriter w;
    // VPS id 0, max_sub_layers_minus1 in three bits, then temporal_id_nesting_flag set.
    w.u(0, 4).u(uint32_t(maxSubLayersMinus1), 3).flag(true);
    writeProfileTierLevel(w, maxSubLayersMinus1);
    w.ue(uint32_t(spsId)).ue(chromaFormatIdc);
    // For 4:4:4, separate_colour_plane_flag is written as 0.
    if (chromaFormatIdc == 3)
        w.flag(false);
    w.ue(width).ue(height);
    w.flag(conformanceWindow);
    if (conformanceWindow)
        w.ue(confWin[0]).ue(confWin[1]).ue(confWin[2]).ue(confWin[3]);
    w.ue(bitDepthLumaMinus8).ue(bitDepthChromaMinus8).ue(log2MaxPocLsbMinus4);
    w.flag(orderingInfoPresent);
    // Without ordering info, only the last sub-layer's triple is written; sub-layer i gets 4 + i,
    // 2 + i and 0, so sub-layer 1 gets 5, 3 and 0.
    for (int i = orderingInfoPresent ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; i++)
        w.ue(uint32_t(4 + i)).ue(uint32_t(2 + i)).ue(0);
    w.ue(log2MinCbMinus3).ue(log2DiffCb).ue(log2MinTbMinus2).ue(log2DiffTb);
    w.ue(1).ue(2); // transform hierarchy depths inter and intra
    w.flag(bool(scalingList));
    if (scalingList) {
        // This is the list-data present flag, so the callback writes only the list data.
        w.flag(true);
        scalingList(w);
    }
    w.flag(false).flag(true).flag(false); // amp, sao, pcm
    // The count is written even when there is no callback, so the parser then reads the fields
    // that follow as set data.
    w.ue(numShortTermSets);
    if (shortTermSets)
        shortTermSets(w);
    w.flag(bool(longTermPictures));
    if (longTermPictures)
        longTermPictures(w);
    w.flag(true).flag(true); // temporal MVP, strong intra smoothing
    w.flag(bool(vui));
    if (vui)
        vui(w);
    w.flag(bool(extension));
    if (extension)
        extension(w);
    w.trailingBits();
    return w.bytes();
}

std::vector<std::string> rowNames(const SyntaxRecord& record)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < record.size(); i++)
        names.push_back(record.name(i));
    return names;
}

std::vector<std::string> rowNamesFrom(const SyntaxRecord& record, const std::string& first, size_t count)
{
    std::vector<std::string> names;
    const int start = findRow(record, first);
    if (start < 0)
        return names;
    // Stops after count names or at the record's end, whichever comes first; an unknown first name
    // gives an empty list.
    for (size_t i = size_t(start); i < record.size() && names.size() < count; i++)
        names.push_back(record.name(i));
    return names;
}

int findRow(const SyntaxRecord& record, const std::string& name)
{
    for (size_t i = 0; i < record.size(); i++) {
        if (record.name(i) == name)
            return int(i);
    }
    return -1;
}

int countRows(const SyntaxRecord& record, const std::string& name)
{
    int count = 0;
    for (size_t i = 0; i < record.size(); i++)
        count += record.name(i) == name ? 1 : 0;
    return count;
}

#include "NalUnits.h"
#include "dec/TDecCavlc.h"

ParseResult<TComVPS> parseVpsPayload(const std::vector<uint8_t>& bytes)
{
    ParseResult<TComVPS> result;
    TComInputBitstream bitstream = bitstreamOf(bytes);
    TDecCavlc cavlc;
    cavlc.setBitstream(&bitstream);
    // ParseResult's initializer has already created the object, so the parser fills a fresh object
    // even when the parse fails, and callers can inspect it.
    result.withinModel = cavlc.parseVideoParameterSet(result.object.get());
    // Checked after the parse, so it reflects where this parse stopped.
    result.exactEnd = consumedToEnd(bitstream);
    return result;
}

ParseResult<TComSPS> parseSpsPayload(const std::vector<uint8_t>& bytes)
{
    ParseResult<TComSPS> result;
    TComInputBitstream bitstream = bitstreamOf(bytes);
    TDecCavlc cavlc;
    cavlc.setBitstream(&bitstream);
    result.withinModel = cavlc.parseSequenceParameterSet(result.object.get());
    result.exactEnd = consumedToEnd(bitstream);
    return result;
}

ParseResult<TComPPS> parsePpsPayload(const std::vector<uint8_t>& bytes)
{
    ParseResult<TComPPS> result;
    TComInputBitstream bitstream = bitstreamOf(bytes);
    TDecCavlc cavlc;
    cavlc.setBitstream(&bitstream);
    result.withinModel = cavlc.parsePictureParameterSet(result.object.get());
    result.exactEnd = consumedToEnd(bitstream);
    return result;
}
