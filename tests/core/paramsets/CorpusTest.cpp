// Every parameter set and SEI message of the stream corpus parses to its last
// bit, and the parsed values agree with the manifest and the encoder options.

#include <dirent.h>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "NalUnits.h"
#include "dec/SEIReader.h"
#include "dec/TDecCavlc.h"
#include "support/Corpus.h"

namespace {

// Collects streams from the corpus manifest and from a shared conformance folder, then parses
// every VPS, SPS, PPS and SEI unit of each one with TDecCavlc and SEIReader, reporting each unit
// the parser flags as outside the data model or that leaves bits after its trailing bits. The
// parse loop keeps the latest SPS, so that later PPS units can be checked against it and SEI units
// parsed with it. Two further tests read the first SPS and PPS of a stream: one compares the
// cropped picture size, chroma format and bit depths with the manifest entry, and the other runs a
// lambda, keyed by file name, that checks the values the encoder options should produce.
std::vector<std::string> conformanceStreams()
{
    std::vector<std::string> paths;
    const std::string folder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance";
    // A missing folder leaves the list empty, so conformance streams are added when present but
    // are not required.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The size test requires more than the four-character extension, which also drops the
            // "." and ".." entries; only names ending in .bit or .bin are kept.
            if (name.size() > 4
                && (name.substr(name.size() - 4) == ".bit" || name.substr(name.size() - 4) == ".bin"))
                paths.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    return paths;
}

// Parses every VPS, SPS, PPS and SEI unit; returns a description of each
// unit that left the data model or did not end exactly at its trailing bits.
std::vector<std::string> parseAllHeaders(const std::string& path)
{
    std::vector<std::string> failures;
    // Holds only the most recent SPS; a stream that sends several SPS IDs has each PPS checked
    // only when its ID matches the last one seen.
    std::unique_ptr<TComSPS> lastSps;
    SEIReader seiReader;
    seiReader.setNoteStream(stderr);
    int index = 0;
    for (InputNALUnit& nal : readNalUnits(path)) {
        const std::string where
            = path + " unit " + std::to_string(index++) + " type " + std::to_string(nal.nalUnitType);
        // A fresh parser for each unit, reading only that unit's own bitstream.
        TDecCavlc cavlc;
        cavlc.setBitstream(&nal.bitstream);
        bool within = true;
        switch (nal.nalUnitType) {
        case NAL_VPS: {
            TComVPS vps;
            within = cavlc.parseVideoParameterSet(&vps);
            break;
        }
        case NAL_SPS: {
            auto sps = std::make_unique<TComSPS>();
            within = cavlc.parseSequenceParameterSet(sps.get());
            // The SPS is kept even when its parse left the model, so later units use whatever
            // values were parsed.
            lastSps = std::move(sps);
            break;
        }
        case NAL_PPS: {
            TComPPS pps;
            within = cavlc.parsePictureParameterSet(&pps);
            // The fit check runs only when an SPS has been seen and carries the PPS's ID; any
            // other PPS is parsed but not checked against an SPS.
            if (lastSps && pps.spsId == lastSps->spsId && !ppsFitsSps(pps, *lastSps))
                failures.push_back(where + ": PPS does not fit its SPS");
            break;
        }
        case NAL_PREFIX_SEI:
        case NAL_SUFFIX_SEI: {
            SEIMessages messages;
            // No status is taken from the SEI parse, so within stays true and only the end-of-data
            // check applies to SEI units.
            seiReader.parseSeiMessages(&nal.bitstream, messages, nal.nalUnitType, lastSps.get(), nullptr);
            break;
        }
        default:
            // continue skips both end checks for slices and every other unit type.
            continue;
        }
        if (!within)
            failures.push_back(where + ": outside the data model");
        if (!consumedToEnd(nal.bitstream))
            failures.push_back(where + ": bits left after the trailing bits");
    }
    return failures;
}

// Maps the manifest's chroma figure to chroma_format_idc: 400 gives 0, 422 gives 2, 444 gives 3,
// and anything else, such as 420, gives 1.
int chromaFormatOf(int manifestChroma)
{
    switch (manifestChroma) {
    case 400:
        return 0;
    case 422:
        return 2;
    case 444:
        return 3;
    default:
        return 1;
    }
}

} // namespace

TEST(CorpusParameterSets, EveryHeaderParsesExactlyToItsTrailingBits)
{
    std::vector<std::string> paths;
    for (const CorpusStream& stream : loadCorpus())
        paths.push_back(stream.path);
    // Only the manifest must supply streams; the conformance folder may add none.
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : conformanceStreams())
        paths.push_back(path);

    for (const std::string& path : paths) {
        // Each failure is reported on its own with ADD_FAILURE, so one bad unit does not stop the
        // remaining units and streams.
        for (const std::string& failure : parseAllHeaders(path))
            ADD_FAILURE() << failure;
    }
}

TEST(CorpusParameterSets, PictureFormatMatchesManifest)
{
    for (const CorpusStream& stream : loadCorpus()) {
        SCOPED_TRACE(stream.name);
        const auto sps = firstSps(stream.path);
        ASSERT_TRUE(sps);
        const CroppingWindow& window = sps->conformanceWindow;
        // The displayed size is the coded size minus both window offsets; for example, a coded
        // width of 416 with offsets 0 and 16 gives 400.
        EXPECT_EQ(int(sps->picWidthInLumaSamples) - window.leftOffset - window.rightOffset, stream.width);
        EXPECT_EQ(int(sps->picHeightInLumaSamples) - window.topOffset - window.bottomOffset, stream.height);
        EXPECT_EQ(sps->chromaFormatIdc, chromaFormatOf(stream.chroma));
        EXPECT_EQ(sps->bitDepths[CHANNEL_TYPE_LUMA], stream.bitDepth);
        // The offset grows by 6 for each bit above 8: a 10-bit stream gives 12, an 8-bit one gives
        // 0.
        EXPECT_EQ(sps->qpBDOffset[CHANNEL_TYPE_LUMA], 6 * (stream.bitDepth - 8));
        // Monochrome streams have no chroma bit depth to compare.
        if (stream.chroma != 400) {
            EXPECT_EQ(sps->bitDepths[CHANNEL_TYPE_CHROMA], stream.bitDepth);
        }
    }
}

TEST(CorpusParameterSets, EncoderOptionsShowInParameterSets)
{
    using Check = std::function<void(const TComSPS&, const TComPPS&)>;
    // Each lambda receives the first SPS and the first PPS of the stream named by its key, and
    // checks only the fields tied to that stream's encoder options.
    const std::map<std::string, Check> checks = {
        { "ctu16.bin",
            [](const TComSPS& sps, const TComPPS&) { // --ctu 16 --min-cu-size 8
                EXPECT_EQ(sps.maxCUWidth, 16u);
                EXPECT_EQ(sps.maxCUHeight, 16u);
                // A minimum coding block of 8 is log2 3, and one size step up reaches the 16 CTU.
                EXPECT_EQ(sps.log2MinCodingBlockSize, 3u);
                EXPECT_EQ(sps.log2DiffMaxMinCodingBlockSize, 1u);
            } },
        { "ctu32_deep_tu.bin",
            [](const TComSPS& sps, const TComPPS&) { // --ctu 32 --max-tu-size 8, TU depths 3
                EXPECT_EQ(sps.maxCUWidth, 32u);
                // An 8-sample transform limit is log2 3 in the quadtree maximum below.
                EXPECT_EQ(sps.maxTrSize, 8u);
                EXPECT_EQ(sps.quadtreeTULog2MaxSize, 3);
                EXPECT_EQ(sps.quadtreeTUMaxDepthIntra, 3u);
                EXPECT_EQ(sps.quadtreeTUMaxDepthInter, 3u);
                // 32 down to 8 is two splits, plus one for 4x4 transforms in 8x8 CUs.
                EXPECT_EQ(sps.maxTotalCUDepth, 3u);
            } },
        { "amp_rect.bin", [](const TComSPS& sps, const TComPPS&) { EXPECT_TRUE(sps.useAMP); } },
        { "intra_main.bin",
            [](const TComSPS& sps, const TComPPS&) {
                EXPECT_FALSE(sps.useAMP);
                EXPECT_TRUE(sps.useSAO);
                EXPECT_TRUE(sps.useStrongIntraSmoothing);
                EXPECT_EQ(sps.maxTotalCUDepth, 4u); // 64 to 8, plus 4x4 transforms
            } },
        { "no_loop_filters.bin",
            [](const TComSPS& sps, const TComPPS& pps) {
                EXPECT_FALSE(sps.useSAO);
                EXPECT_TRUE(pps.deblockingFilterControlPresentFlag);
                EXPECT_TRUE(pps.ppsDeblockingFilterDisabledFlag);
            } },
        { "ld_p_weightp.bin",
            [](const TComSPS&, const TComPPS& pps) {
                EXPECT_TRUE(pps.useWP);
                EXPECT_FALSE(pps.useWPBiPred);
            } },
        { "weighted_bipred.bin",
            [](const TComSPS&, const TComPPS& pps) {
                EXPECT_TRUE(pps.useWP);
                EXPECT_TRUE(pps.useWPBiPred);
            } },
        { "wpp_slices.bin",
            [](const TComSPS&, const TComPPS& pps) {
                EXPECT_TRUE(pps.entropyCodingSyncEnabledFlag);
                EXPECT_FALSE(pps.tilesEnabledFlag);
                EXPECT_EQ(pps.numTileColumnsMinus1, 0);
                EXPECT_TRUE(pps.loopFilterAcrossTilesEnabledFlag);
            } },
        { "tskip_signhide.bin",
            [](const TComSPS&, const TComPPS& pps) {
                EXPECT_TRUE(pps.useTransformSkip);
                EXPECT_TRUE(pps.signDataHidingEnabledFlag);
            } },
        { "lossless.bin",
            [](const TComSPS&, const TComPPS& pps) { EXPECT_TRUE(pps.transquantBypassEnabledFlag); } },
        { "cu_lossless.bin",
            [](const TComSPS&, const TComPPS& pps) { EXPECT_TRUE(pps.transquantBypassEnabledFlag); } },
        { "constrained_intra.bin",
            [](const TComSPS&, const TComPPS& pps) { EXPECT_TRUE(pps.constrainedIntraPred); } },
        { "merge1_no_tmvp.bin",
            [](const TComSPS& sps, const TComPPS&) { EXPECT_FALSE(sps.spsTemporalMvpEnabledFlag); } },
        { "no_strong_smoothing.bin",
            [](const TComSPS& sps, const TComPPS&) { EXPECT_FALSE(sps.useStrongIntraSmoothing); } },
        { "temporal_layers.bin", [](const TComSPS& sps, const TComPPS&) { EXPECT_EQ(sps.maxTLayers, 2u); } },
        { "qp_delta_offsets.bin",
            [](const TComSPS&, const TComPPS& pps) { // --qg-size 16 --cbqpoffs -2 --crqpoffs 3 --deblock -2:1
                EXPECT_TRUE(pps.useDQP);
                // A depth of 2 is two halvings from the CTU size to the quantization group size.
                EXPECT_EQ(pps.maxCuDQPDepth, 2u);
                EXPECT_EQ(pps.chromaQpOffset[0], -2);
                EXPECT_EQ(pps.chromaQpOffset[1], 3);
                // The tc and beta offsets of the --deblock pair are compared with the Div2 fields
                // as they stand.
                EXPECT_EQ(pps.deblockingFilterTcOffsetDiv2, -2);
                EXPECT_EQ(pps.deblockingFilterBetaOffsetDiv2, 1);
            } },
        { "scaling_default.bin",
            [](const TComSPS& sps, const TComPPS& pps) {
                EXPECT_TRUE(sps.scalingListEnabledFlag);
                EXPECT_FALSE(sps.scalingListPresentFlag);
                EXPECT_FALSE(pps.scalingListPresentFlag);
                // Default lists: the last diagonal entry of the 8x8 intra and inter lists.
                EXPECT_EQ(sps.scalingList.scalingFactor(SCALING_LIST_8x8, 0, 7, 7), 115);
                EXPECT_EQ(sps.scalingList.scalingFactor(SCALING_LIST_8x8, 3, 7, 7), 91);
                EXPECT_EQ(sps.scalingList.scalingFactor(SCALING_LIST_32x32, 0, 31, 31), 115);
                // The first entry of a default 16x16 list is 16, unlike the last diagonal entries
                // checked above.
                EXPECT_EQ(sps.scalingList.scalingFactor(SCALING_LIST_16x16, 0, 0, 0), 16);
            } },
        { "headers_aud_hrd.bin",
            [](const TComSPS& sps, const TComPPS&) { // --hrd, bt709 colour description
                ASSERT_TRUE(sps.vuiParametersPresentFlag);
                const TComVUI& vui = sps.vuiParameters;
                EXPECT_TRUE(vui.colourDescriptionPresentFlag);
                EXPECT_EQ(vui.colourPrimaries, 1);
                EXPECT_EQ(vui.transferCharacteristics, 1);
                EXPECT_EQ(vui.matrixCoefficients, 1);
                EXPECT_TRUE(vui.hrdParametersPresentFlag);
                EXPECT_TRUE(vui.hrdParameters.nalHrdParametersPresentFlag);
            } },
        { "interlaced_fields.bin",
            [](const TComSPS& sps, const TComPPS&) {
                EXPECT_TRUE(sps.vuiParameters.fieldSeqFlag);
                EXPECT_TRUE(sps.vuiParameters.frameFieldInfoPresentFlag);
            } },
    };

    const std::vector<CorpusStream> corpus = loadCorpus();
    // The map is walked in name order, and each path is built from the map key rather than from
    // the manifest.
    for (const auto& [name, check] : checks) {
        SCOPED_TRACE(name);
        const std::string path = std::string(ZENTRAVE_STREAMS) + "/" + name;
        const auto sps = firstSps(path);
        const auto pps = firstPps(path);
        // A missing SPS or PPS ends the whole test, because ASSERT returns from the test body, so
        // the streams after it are not checked.
        ASSERT_TRUE(sps && pps);
        check(*sps, *pps);
    }
}
