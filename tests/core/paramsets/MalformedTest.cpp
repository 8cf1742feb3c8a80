// Parameter sets outside the data model, cut short or made of random bits:
// the parse clamps or rejects, stays inside its arrays and never stops.

#include <random>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "NalUnits.h"
#include "dec/SEIReader.h"
#include "dec/TDecCavlc.h"
#include "support/Corpus.h"

namespace {

// Feeds parameter sets and SEI payloads that break the data model to the parsers and checks that
// each result stays within the bounds of the decoder's arrays. The inputs are hand-built SPS
// payloads from SpsFixture, PPS and VPS payloads written field by field with BitWriter, corpus
// headers cut to every length below 300 bytes, random bytes, and corpus headers with a few flipped
// bits. All but the hand-built cases go through parseAs, which picks the parser by NAL unit type
// and applies the matching bound check. The hand-built cases also require withinModel to be false
// and, where a clamp value is known, check it.
void expectSpsWithinArrays(const TComSPS& sps)
{
    EXPECT_GE(sps.chromaFormatIdc, 0);
    EXPECT_LE(sps.chromaFormatIdc, 3);
    EXPECT_GE(sps.maxTLayers, 1u);
    EXPECT_LE(sps.maxTLayers, uint32_t(MAX_TLAYER));
    for (int channel = 0; channel < MAX_NUM_CHANNEL_TYPE; channel++) {
        EXPECT_GE(sps.bitDepths[channel], 8);
        EXPECT_LE(sps.bitDepths[channel], MAX_BIT_DEPTH);
        // A PCM depth may not exceed its channel's bit depth.
        EXPECT_LE(int32_t(sps.pcmBitDepths[channel]), sps.bitDepths[channel]);
    }
    EXPECT_LE(sps.bitsForPOC, uint32_t(MAX_LOG2_POC_LSB));
    EXPECT_LE(sps.maxCUWidth, 64u);
    EXPECT_GE(sps.maxCUWidth, 8u);
    EXPECT_LE(sps.maxTrSize, 32u);
    EXPECT_LE(sps.quadtreeTULog2MaxSize, MAX_LOG2_TB_SIZE);
    EXPECT_LE(sps.numLongTermRefPicSPS, uint32_t(MAX_NUM_LONG_TERM_REF_PICS_SPS));
    EXPECT_LE(sps.rpsList.numberOfReferencePictureSets(), MAX_NUM_SHORT_TERM_RPS);
    for (int i = 0; i < sps.rpsList.numberOfReferencePictureSets(); i++) {
        const TComReferencePictureSet& rps = *sps.rpsList.referencePictureSet(i);
        EXPECT_LE(rps.numberOfPictures, MAX_NUM_REF_PICS);
        // Negative and positive counts must add up to the total.
        EXPECT_EQ(rps.numberOfPictures, rps.numberOfNegativePictures + rps.numberOfPositivePictures);
        EXPECT_GE(rps.numberOfNegativePictures, 0);
        EXPECT_GE(rps.numberOfPositivePictures, 0);
    }
}

void expectPpsWithinArrays(const TComPPS& pps)
{
    EXPECT_LE(pps.rangeExtension.chromaQpOffsetListLen, MAX_CHROMA_QP_OFFSET_ENTRIES - 1);
    EXPECT_LE(pps.rangeExtension.log2MaxTransformSkipBlockSize, MAX_LOG2_TB_SIZE);
    EXPECT_LE(pps.tileColumnWidth.size(), size_t(pps.numTileColumnsMinus1));
    EXPECT_LE(pps.tileRowHeight.size(), size_t(pps.numTileRowsMinus1));
    EXPECT_GE(pps.numTileColumnsMinus1, 0);
    EXPECT_GE(pps.numTileRowsMinus1, 0);
}

void expectVpsWithinArrays(const TComVPS& vps)
{
    EXPECT_LE(vps.maxTLayers, uint32_t(MAX_TLAYER));
    EXPECT_LE(vps.numOpSets, uint32_t(MAX_VPS_LAYER_SETS));
    EXPECT_EQ(vps.hrdParameters.size(),
        vps.numHrdParameters == 0 ? vps.hrdParameters.size() : vps.numHrdParameters);
    for (const TComHRD& hrd : vps.hrdParameters)
        for (const HrdSubLayer& layer : hrd.subLayers)
            EXPECT_LT(layer.cpbCntMinus1, uint32_t(MAX_CPB_CNT));
}

// Parses the payload as a header of the given NAL unit type; only the data
// model's bounds are checked.
void parseAs(uint32_t nalUnitType, const std::vector<uint8_t>& bytes, const TComSPS* sps)
{
    // The object's bounds are checked whatever withinModel says, since a failed parse must still
    // leave the object within range.
    switch (nalUnitType) {
    case NAL_VPS:
        expectVpsWithinArrays(*parseVpsPayload(bytes).object);
        break;
    case NAL_SPS:
        expectSpsWithinArrays(*parseSpsPayload(bytes).object);
        break;
    case NAL_PPS:
        expectPpsWithinArrays(*parsePpsPayload(bytes).object);
        break;
    case NAL_PREFIX_SEI:
    case NAL_SUFFIX_SEI: {
        SEIReader reader;
        reader.setNoteStream(nullptr);
        TComInputBitstream bitstream = bitstreamOf(bytes);
        SEIMessages messages;
        reader.parseSeiMessages(&bitstream, messages, nalUnitType, sps, nullptr);
        // Every SEI payload size the reader framed must fit within the bytes given.
        for (const SeiFraming& framing : reader.framing())
            EXPECT_LE(framing.payloadSize, bytes.size());
        break;
    }
    default:
        break;
    }
}

// The random test picks an entry with round % 5, so each header type gets every fifth round.
const uint32_t kHeaderTypes[] = { NAL_VPS, NAL_SPS, NAL_PPS, NAL_PREFIX_SEI, NAL_SUFFIX_SEI };

} // namespace

TEST(MalformedParameterSets, SpsOutsideTheModelIsClampedAndRejected)
{
    struct Case {
        const char* name;
        std::function<void(SpsFixture&)> change;
        std::function<void(const TComSPS&)> check;
    };
    // Cases with a null check are still tested for rejection and array bounds.
    const Case cases[] = {
        { "chroma_format_idc 7", [](SpsFixture& f) { f.chromaFormatIdc = 7; }, nullptr },
        { "bit depth 48", [](SpsFixture& f) { f.bitDepthLumaMinus8 = 40; }, nullptr },
        { "POC LSB of 64 bits", [](SpsFixture& f) { f.log2MaxPocLsbMinus4 = 60; }, nullptr },
        { "zero width", [](SpsFixture& f) { f.width = 0; }, nullptr },
        { "huge height", [](SpsFixture& f) { f.height = 0xFFFFFFF0u; }, nullptr },
        { "huge minimum coding block", [](SpsFixture& f) { f.log2MinCbMinus3 = 1000; }, nullptr },
        { "huge coding block difference", [](SpsFixture& f) { f.log2DiffCb = 0xFFFFFFFEu; }, nullptr },
        { "transform blocks above 32", [](SpsFixture& f) { f.log2DiffTb = 9; }, nullptr },
        { "window wider than the picture",
            [](SpsFixture& f) {
                f.conformanceWindow = true;
                // Offsets near 2^32 on both sides make the window wider than the picture; the left
                // offset ends at 0.
                f.confWin[0] = 0xFFFFFFFEu;
                f.confWin[1] = 0xFFFFFFFEu;
            },
            [](const TComSPS& sps) { EXPECT_EQ(sps.conformanceWindow.leftOffset, 0); } },
        { "eight sub-layers", [](SpsFixture& f) { f.maxSubLayersMinus1 = 7; },
            [](const TComSPS& sps) { EXPECT_EQ(sps.maxTLayers, uint32_t(MAX_TLAYER)); } },
        { "100000 short-term sets", [](SpsFixture& f) { f.numShortTermSets = 100000; },
            [](const TComSPS& sps) {
                // 100000 is coded but no set data follows; the list is held at
                // MAX_NUM_SHORT_TERM_RPS.
                EXPECT_EQ(sps.rpsList.numberOfReferencePictureSets(), MAX_NUM_SHORT_TERM_RPS);
            } },
        { "a set of 4 billion pictures",
            [](SpsFixture& f) {
                f.numShortTermSets = 1;
                // Both num_negative_pics and num_positive_pics are near 2^32; the negative count
                // ends at 16.
                f.shortTermSets = [](BitWriter& w) { w.ue(0xFFFFFFF0u).ue(0xFFFFFFF0u); };
            },
            [](const TComSPS& sps) {
                EXPECT_EQ(sps.rpsList.referencePictureSet(0)->numberOfNegativePictures, 16);
            } },
        { "a thousand long-term pictures",
            [](SpsFixture& f) { f.longTermPictures = [](BitWriter& w) { w.ue(1000); }; },
            [](const TComSPS& sps) {
                EXPECT_EQ(sps.numLongTermRefPicSPS, uint32_t(MAX_NUM_LONG_TERM_REF_PICS_SPS));
            } },
        { "predicted set with seventeen pictures",
            [](SpsFixture& f) {
                f.numShortTermSets = 2;
                f.shortTermSets = [](BitWriter& w) {
                    // Set 0 has 16 negative pictures and no positive ones, each with
                    // delta_poc_s0_minus1 0 and marked used.
                    w.ue(16).ue(0);
                    for (int j = 0; j < 16; j++)
                        w.ue(0).flag(true);
                    w.flag(true).flag(false).ue(0); // +1 on every picture and the reference itself
                    // Set 1 predicts from set 0 with seventeen used flags, one for each picture
                    // plus the reference, which would give 17 pictures; the count stays at 16
                    // while numRefIdc keeps all 17.
                    for (int j = 0; j <= 16; j++)
                        w.flag(true);
                };
            },
            [](const TComSPS& sps) {
                const TComReferencePictureSet& rps = *sps.rpsList.referencePictureSet(1);
                EXPECT_EQ(rps.numberOfPictures, 16);
                EXPECT_EQ(rps.numRefIdc, 17);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpsFixture fixture;
        c.change(fixture);
        const auto parsed = parseSpsPayload(fixture.write());
        // Every case must be flagged as outside the model, and the clamped object must still be
        // within bounds.
        EXPECT_FALSE(parsed.withinModel);
        expectSpsWithinArrays(*parsed.object);
        if (c.check)
            c.check(*parsed.object);
    }
}

TEST(MalformedParameterSets, PpsAndVpsCountsAreBounded)
{
    {
        SCOPED_TRACE("a million tile columns");
        BitWriter w;
        w.ue(0).ue(0).u(0, 7).ue(0).ue(0).se(0).u(0, 3).se(0).se(0).u(0, 4);
        // tiles_enabled_flag set, entropy sync off, then a million for both the tile column and
        // row counts minus one, with non-uniform spacing, so explicit widths and heights would
        // follow.
        w.flag(true).flag(false).ue(1000000).ue(1000000).flag(false);
        w.trailingBits();
        const auto parsed = parsePpsPayload(w.bytes());
        EXPECT_FALSE(parsed.withinModel);
        expectPpsWithinArrays(*parsed.object);
    }
    {
        SCOPED_TRACE("chroma QP offset list of eleven entries");
        BitWriter w;
        // The fields before the extension are all zero or off, including both tile and sync flags.
        w.ue(0).ue(0).u(0, 7).ue(0).ue(0).se(0).u(0, 3).se(0).se(0).u(0, 4).flag(false).flag(false);
        w.flag(false).flag(false).flag(false).flag(false).ue(0).flag(false);
        // pps_extension_present_flag, then the extension byte with only the range-extension bit
        // set; in the range extension the chroma QP offset list is enabled with a length minus one
        // of 10, so eleven Cb and Cr pairs follow.
        w.flag(true).u(0x80, 8).flag(false).flag(true).ue(0).ue(10);
        for (int i = 0; i < 11; i++)
            w.se(1).se(-1);
        w.ue(0).ue(0).trailingBits();
        const auto parsed = parsePpsPayload(w.bytes());
        EXPECT_FALSE(parsed.withinModel);
        EXPECT_EQ(parsed.object->rangeExtension.chromaQpOffsetListLen, MAX_CHROMA_QP_OFFSET_ENTRIES - 1);
    }
    {
        SCOPED_TRACE("a billion layer sets and HRD parameter sets");
        BitWriter w;
        // VPS id 0, the two base-layer bits set, no extra layers or sub-layers, the nesting flag,
        // and the reserved 0xFFFF field.
        w.u(0, 4).u(3, 2).u(0, 6).u(0, 3).flag(true).u(0xFFFF, 16);
        writeProfileTierLevel(w, 0);
        // After one sub-layer's ordering info and vps_max_layer_id 0, vps_num_layer_sets_minus1 is
        // a billion, and the payload ends there without trailing bits.
        w.flag(true).ue(1).ue(0).ue(0).u(0, 6).ue(1000000000);
        const auto parsed = parseVpsPayload(w.bytes());
        EXPECT_FALSE(parsed.withinModel);
        EXPECT_EQ(parsed.object->numOpSets, uint32_t(MAX_VPS_LAYER_SETS));
        expectVpsWithinArrays(*parsed.object);
    }
}

TEST(MalformedParameterSets, SliceSetPredictedFromBeforeTheFirstSet)
{
    SpsFixture fixture;
    fixture.numShortTermSets = 1;
    // Set 0 holds one negative picture, and delta_poc_s0_minus1 of 3 places it at -4.
    fixture.shortTermSets = [](BitWriter& w) { w.ue(1).ue(0).ue(3).flag(true); }; // -4
    const auto sps = parseSpsPayload(fixture.write());
    ASSERT_TRUE(sps.withinModel);

    BitWriter w;
    w.flag(true).ue(40); // delta_idx_minus1 far before set 0
    w.flag(false).ue(0); // deltaRps = +1
    w.flag(true).flag(true);
    TComInputBitstream bitstream = w.bitstream();
    TDecCavlc cavlc;
    cavlc.setBitstream(&bitstream);
    TComReferencePictureSet rps;
    SyntaxRecord record;
    // Index 1 equals the SPS's set count, which makes this a slice-header set in which
    // delta_idx_minus1 is coded; 40 points 41 sets back from 1.
    cavlc.parseShortTermRefPicSet(sps.object.get(), &rps, 1, &record);
    // Row 1, after the prediction flag, names delta_idx_minus1, which shows that the element was
    // read.
    EXPECT_EQ(record.name(1), "_delta_idx_minus1");
    // The reference is clamped to the first set.
    ASSERT_EQ(rps.numberOfPictures, 2);
    // Set 0's -4 shifted by +1 gives -3, and the reference itself at 0 shifted by +1 gives 1; both
    // are kept by the two used flags.
    EXPECT_EQ(rps.deltaPOC[0], -3);
    EXPECT_EQ(rps.deltaPOC[1], 1);
}

TEST(MalformedParameterSets, TruncatedHeadersOfTheCorpus)
{
    const char* const streams[]
        = { "headers_aud_hrd.bin", "scaling_default.bin", "main422_10.bin", "interlaced_fields.bin" };
    for (const char* name : streams) {
        SCOPED_TRACE(name);
        std::unique_ptr<TComSPS> sps = firstSps(std::string(ZENTRAVE_STREAMS) + "/" + name);
        for (const InputNALUnit& nal : readNalUnits(std::string(ZENTRAVE_STREAMS) + "/" + name)) {
            // Skips unit types numbered below VPS and access unit delimiters.
            if (nal.nalUnitType < NAL_VPS || nal.nalUnitType == NAL_AUD)
                continue;
            const std::vector<uint8_t>& payload = nal.bitstream.payload();
            // Every prefix from empty up to 299 bytes, each shorter than the full payload, is
            // parsed; SEI units use the stream's first SPS.
            for (size_t length = 0; length < payload.size() && length < 300; length++)
                parseAs(nal.nalUnitType,
                    std::vector<uint8_t>(payload.begin(), payload.begin() + long(length)), sps.get());
        }
    }
}

TEST(MalformedParameterSets, RandomAndBitFlippedPayloads)
{
    // A fixed seed, so every run tries the same payloads.
    std::mt19937 random(20261216);
    std::unique_ptr<TComSPS> hrdSps = firstSps(std::string(ZENTRAVE_STREAMS) + "/headers_aud_hrd.bin");
    for (int round = 0; round < 1000; round++) {
        // Lengths run from 1 to 96 bytes.
        std::vector<uint8_t> bytes(1 + random() % 96);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        // Header types cycle with round % 5; odd rounds give SEI parsing the HRD stream's SPS, and
        // even rounds give none.
        parseAs(kHeaderTypes[round % 5], bytes, round % 2 ? hrdSps.get() : nullptr);
    }
    std::vector<const InputNALUnit*> originals;
    const std::vector<InputNALUnit> units
        = readNalUnits(std::string(ZENTRAVE_STREAMS) + "/headers_aud_hrd.bin");
    for (const InputNALUnit& nal : units) {
        // Only header units under 200 bytes are used, and at least four are required.
        if (nal.nalUnitType >= NAL_VPS && nal.nalUnitType != NAL_AUD && nal.bitstream.payload().size() < 200)
            originals.push_back(&nal);
    }
    ASSERT_GE(originals.size(), 4u);
    for (int round = 0; round < 1000; round++) {
        const InputNALUnit& original = *originals[size_t(round) % originals.size()];
        std::vector<uint8_t> bytes = original.bitstream.payload();
        // One to four flips, each toggling one random bit of a random byte.
        for (int flips = 1 + int(random() % 4); flips > 0; flips--)
            bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
        parseAs(original.nalUnitType, bytes, hrdSps.get());
    }
}
