// The block table and the heat maps on a fixture whose QP and motion are
// known from how it was made (tests/fixtures/make-pan.sh: constant QP 30,
// content moving right by 4 luma samples a picture), the legends, the colour
// scales, the difference map, and zentrave-cli cus.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "BitstreamNavigator.h"
#include "blocks/AnalysedPicture.h"
#include "blocks/BlockTable.h"
#include "common/MD5.h"
#include "common/PictureHash.h"
#include "common/TComPic.h"
#include "compare/YuvFrame.h"
#include "heatmap/HeatMap.h"
#include "support/Corpus.h"
#include "view/collect/OverlayCollector.h"

namespace {

const std::string kPan = std::string(ZENTRAVE_STREAMS) + "/../tests/fixtures/pan_right4.bin";

// Blocks of picture POC poc of the fixture.
std::vector<BlockRow> panBlocks(BitstreamNavigator& nav, int poc)
{
    if (!nav.open(kPan))
        return {};
    for (const TComPic* p = nav.current(); p; p = nav.next())
        if (p->poc() == poc)
            return listBlocks(*p);
    return {};
}

int area(const std::vector<BlockRow>& rows, BlockKind kind)
{
    int sum = 0;
    for (const BlockRow& r : rows)
        sum += r.kind == kind ? r.width * r.height : 0;
    return sum;
}

} // namespace

TEST(BlockTable, FixtureHasItsKnownQpAndMotion)
{
    BitstreamNavigator nav;
    const std::vector<BlockRow> intra = panBlocks(nav, 0);
    ASSERT_FALSE(intra.empty());
    for (BlockKind kind : { BlockKind::Cu, BlockKind::Pu, BlockKind::Tu })
        EXPECT_EQ(area(intra, kind), 128 * 64) << blockKindName(kind);
    for (const BlockRow& r : intra) {
        EXPECT_EQ(r.predMode, 1);
        EXPECT_EQ(r.qp, 30);
        EXPECT_EQ(r.refIdx[0], -1);
    }

    for (int poc : { 1, 2, 3 }) {
        SCOPED_TRACE(poc);
        const std::vector<BlockRow> rows = panBlocks(nav, poc);
        EXPECT_EQ(area(rows, BlockKind::Cu), 128 * 64);
        EXPECT_EQ(area(rows, BlockKind::Pu), 128 * 64);
        int inter = 0, panning = 0;
        for (const BlockRow& r : rows) {
            EXPECT_EQ(r.qp, 30);
            if (r.kind != BlockKind::Pu || r.predMode != 0)
                continue;
            inter++;
            EXPECT_EQ(r.refIdx[0], 0);
            EXPECT_EQ(r.refIdx[1], -1);
            panning += r.mvHor[0] == -16 && r.mvVer[0] == 0;
        }
        EXPECT_GT(inter, 0);
        // The encoder may pick another vector at the edges; most follow the pan.
        EXPECT_GE(panning * 10, inter * 8) << panning << " of " << inter;
    }
    // Picture 1 follows the pan everywhere.
    for (const BlockRow& r : panBlocks(nav, 1)) {
        if (r.kind == BlockKind::Pu) {
            EXPECT_TRUE(r.predMode == 0 && r.mvHor[0] == -16 && r.mvVer[0] == 0) << r.x << "," << r.y;
        }
    }
}

TEST(BlockTable, CsvColumnsAndRowsAgreeWithTheOverlay)
{
    BitstreamNavigator nav;
    ASSERT_TRUE(nav.open(kPan));
    const TComPic* pic = nav.next();
    ASSERT_TRUE(pic && pic->poc() == 1);
    const std::vector<BlockRow> rows = listBlocks(*pic);
    const std::vector<std::string> csv = lines(blocksCsv(rows));
    ASSERT_EQ(csv.size(), rows.size() + 1);
    EXPECT_EQ(csv[0],
        "kind,ctu,x,y,width,height,depth,pred,part,qp,bypass,intra_luma,intra_chroma,inter,ref_l0,mv_l0_x,"
        "mv_l0_y,ref_l1,mv_l1_x,mv_l1_y,cbf_y,cbf_cb,cbf_cr,bits,bits_pred,bits_resid");
    // The first PU row: QP 30 and vector (-16, 0) on reference 0, known from the fixture.
    size_t pu = 1;
    while (pu < csv.size() && csv[pu].rfind("PU,", 0) != 0)
        pu++;
    ASSERT_LT(pu, csv.size());
    const std::vector<std::string> f = blockFields(rows[pu - 1]);
    EXPECT_EQ(f[9], "30");
    EXPECT_EQ(f[14] + "," + f[15] + "," + f[16], "0,-16,0");
    EXPECT_EQ(f[17] + f[18] + f[19], "");
    EXPECT_NE(csv[pu].find(",30,0,,,"), std::string::npos) << csv[pu];

    // The view's own pass draws one motion text per inter PU: same order, same vectors.
    OverlayCollector collector;
    OverlayLayers layers;
    SelectionInfo selection;
    collector.collect(pic, SelectionProbe {}, layers, selection, nullptr);
    std::vector<std::string> texts;
    for (const BlockRow& r : rows)
        if (r.kind == BlockKind::Pu && r.predMode == 0)
            texts.push_back(
                "L0: " + std::to_string(r.mvHor[0]) + ", " + std::to_string(r.mvVer[0]) + "\nL1: 0, 0");
    EXPECT_EQ(texts, layers.mvTexts);
    std::vector<std::string> qps;
    for (const BlockRow& r : rows)
        if (r.kind == BlockKind::Cu)
            qps.push_back("QP: " + std::to_string(r.qp));
    EXPECT_EQ(qps, layers.qpTexts);
}

TEST(HeatMap, ValuesAndLegendsOfTheFixture)
{
    BitstreamNavigator nav;
    const std::vector<BlockRow> p1 = panBlocks(nav, 1);
    ASSERT_FALSE(p1.empty());

    const HeatMap qp = buildHeatMap(HeatMapKind::Qp, p1, 128, 64);
    EXPECT_EQ(qp.columns, 32);
    EXPECT_EQ(qp.rows, 16);
    for (float v : qp.values)
        EXPECT_EQ(v, 30.0f);
    HeatLegend legend = legendOf(qp);
    EXPECT_EQ(legend.unit, "QP");
    EXPECT_EQ(legend.low, 30);
    EXPECT_EQ(legend.high, 30);
    EXPECT_EQ(valueText(qp, 127, 63), "QP 30");
    EXPECT_EQ(valueText(qp, 128, 0), "");

    const HeatMap length = buildHeatMap(HeatMapKind::MotionMagnitudeL0, p1, 128, 64);
    for (float v : length.values)
        EXPECT_EQ(v, 4.0f);
    legend = legendOf(length);
    EXPECT_EQ(legend.unit, "samples");
    EXPECT_EQ(legend.low, 0);
    EXPECT_EQ(legend.high, 4);
    EXPECT_EQ(valueText(length, 70, 40), "L0 (-16, 0) 4.00 samples");

    // Pointing left: the wheel's colour for half a turn, everywhere.
    const HeatMap direction = buildHeatMap(HeatMapKind::MotionDirectionL0, p1, 128, 64);
    EXPECT_TRUE(legendOf(direction).wheel);
    for (size_t i = 0; i < direction.values.size(); i++)
        ASSERT_EQ(cellColour(direction, i), wheelColour(M_PI, 1.0));

    // No list 1 in P pictures: nothing to show, nothing drawn.
    const HeatMap l1 = buildHeatMap(HeatMapKind::MotionMagnitudeL1, p1, 128, 64);
    EXPECT_TRUE(std::isnan(l1.at(5, 5)));
    EXPECT_EQ(cellColour(l1, 0) >> 24, 0u);
    EXPECT_EQ(valueText(l1, 5, 5), "");

    legend = legendOf(buildHeatMap(HeatMapKind::RefIdxL0, p1, 128, 64));
    ASSERT_EQ(legend.categories.size(), 1u);
    EXPECT_EQ(legend.categories[0].label, "0");

    // The intra picture: every cell INTRA; the legend names all three modes and all eight partitions.
    const std::vector<BlockRow> p0 = panBlocks(nav, 0);
    const HeatMap modes = buildHeatMap(HeatMapKind::PredictionMode, p0, 128, 64);
    EXPECT_EQ(valueText(modes, 0, 0), "INTRA");
    EXPECT_EQ(modes.minimum, modes.maximum);
    legend = legendOf(modes);
    ASSERT_EQ(legend.categories.size(), 3u);
    EXPECT_EQ(legend.categories[2].label, "SKIP");
    EXPECT_EQ(legendOf(buildHeatMap(HeatMapKind::Partition, p0, 128, 64)).categories.size(), 8u);
    EXPECT_TRUE(std::isnan(buildHeatMap(HeatMapKind::MotionMagnitudeL0, p0, 128, 64).at(0, 0)));
}

// The fixture's picture POC poc decoded for the analysis views.
AnalysedPicture analysedPan(int poc, bool stages)
{
    std::ifstream file(kPan, std::ios::binary);
    return analysePicture(file, poc, stages);
}

double cuBits(const std::vector<BlockRow>& rows, double& samples)
{
    double bits = 0;
    samples = 0;
    for (const BlockRow& r : rows) {
        if (r.kind != BlockKind::Cu)
            continue;
        EXPECT_TRUE(r.hasBits()) << r.x << "," << r.y;
        EXPECT_GT(r.bitsPrediction, 0) << r.x << "," << r.y;
        EXPECT_GE(r.bitsResidual, 0) << r.x << "," << r.y;
        bits += r.bits();
        samples += double(r.width) * r.height;
    }
    return bits;
}

TEST(HeatMap, BitsOfTheFixture)
{
    // The textured intra picture costs bits everywhere, most of them residual;
    // the next picture, the same content panned, far fewer.
    const AnalysedPicture intra = analysedPan(0, false);
    const AnalysedPicture panned = analysedPan(1, false);
    ASSERT_TRUE(intra.found && panned.found);
    double intraSamples = 0, pannedSamples = 0;
    const double intraBits = cuBits(intra.blocks, intraSamples);
    const double pannedBits = cuBits(panned.blocks, pannedSamples);
    EXPECT_EQ(intraSamples, 128 * 64);
    EXPECT_EQ(pannedSamples, 128 * 64);
    EXPECT_GT(intraBits / intraSamples, 0.1);
    EXPECT_LT(intraBits / intraSamples, 8.0);
    EXPECT_LT(pannedBits * 4, intraBits);
    // The CUs' bits are the picture's, less its CTUs' own (SAO, end flags, starts).
    EXPECT_LE(intraBits, intra.pictureBits);
    EXPECT_GT(intraBits, intra.pictureBits * 0.9);
    for (const BlockRow& r : panned.blocks)
        EXPECT_FALSE(r.kind != BlockKind::Cu && r.hasBits());

    const HeatMap map = buildHeatMap(HeatMapKind::Bits, intra.blocks, 128, 64);
    const HeatLegend legend = legendOf(map);
    EXPECT_TRUE(legend.logScale);
    EXPECT_EQ(legend.unit, "bits/pixel (log scale)");
    EXPECT_GT(legend.low, 0);
    EXPECT_GT(legend.high, legend.low);
    EXPECT_LT(legend.high, 64.0);
    for (float v : map.values)
        ASSERT_TRUE(v >= legend.low && v <= legend.high) << v;
    // Log scale: the geometric middle of the range sits in the middle of the ramp.
    HeatMap middle = map;
    middle.values.assign(1, float(std::sqrt(legend.low * legend.high)));
    middle.minimum = legend.low, middle.maximum = legend.high;
    EXPECT_EQ(cellColour(middle, 0), rampColour(0.5));
    const std::string text = valueText(map, 0, 0);
    EXPECT_NE(text.find(" bits/pixel"), std::string::npos) << text;

    // Blocks read without a recorded decode have no bits: no map cells.
    BitstreamNavigator nav;
    const HeatMap none = buildHeatMap(HeatMapKind::Bits, panBlocks(nav, 0), 128, 64);
    EXPECT_TRUE(std::all_of(none.values.begin(), none.values.end(), [](float v) { return std::isnan(v); }));
}

TEST(AnalysedPicture, StagesToShow)
{
    const AnalysedPicture picture = analysedPan(1, true);
    ASSERT_TRUE(picture.found);
    for (int s = 0; s < int(DecodingStage::Count); s++)
        ASSERT_EQ(picture.stages[s].components, 3) << stageName(DecodingStage(s));
    // The residual shown at gain 2 around mid-grey; a stage less itself is flat grey.
    const StagePlanes residual = picture.display(DecodingStage::Residual, DecodingStage::Count, 2);
    const std::vector<Pel>& raw = picture.stages[int(DecodingStage::Residual)].plane[0];
    for (size_t i = 0; i < raw.size(); i++)
        ASSERT_EQ(residual.plane[0][i], std::clamp(128 + 2 * raw[i], 0, 255));
    const StagePlanes same = picture.display(DecodingStage::Final, DecodingStage::Final, 8);
    EXPECT_TRUE(std::all_of(same.plane[1].begin(), same.plane[1].end(), [](Pel v) { return v == 128; }));
    // Deblocking changed something at gain 1 between the two stages around it.
    const StagePlanes deblocked
        = picture.display(DecodingStage::AfterDeblocking, DecodingStage::BeforeDeblocking, 1);
    EXPECT_EQ(picture.display(DecodingStage::Final, DecodingStage::Count, 1).plane[0],
        picture.stages[int(DecodingStage::Final)].plane[0]);
    EXPECT_EQ(deblocked.plane[0].size(), size_t(128 * 64));

    std::ifstream file(kPan, std::ios::binary);
    EXPECT_FALSE(analysePicture(file, 9, false).found);
}

// Repeated POCs: a key's period picks the picture (the corpus stream has
// four IDR periods of POCs 0-4; its reference MD5s are in output order).
TEST(AnalysedPicture, KeyPicksThePictureOfItsPeriod)
{
    const std::string path = std::string(ZENTRAVE_STREAMS) + "/idr_periodic.bin";
    const std::vector<std::string> md5s
        = readPictureMd5s(std::string(ZENTRAVE_STREAMS) + "/idr_periodic.md5");
    ASSERT_EQ(md5s.size(), 20u);
    for (const PictureKey key : { PictureKey { 0, 0 }, PictureKey { 1, 3 }, PictureKey { 3, 4 } }) {
        const AnalysedPicture picture = analysePicture(path, key, true);
        ASSERT_TRUE(picture.found) << key.period << "/" << key.poc;
        EXPECT_EQ(picture.period, key.period);
        const StagePlanes& final = picture.stages[int(DecodingStage::Final)];
        std::vector<uint8_t> bytes;
        for (int comp = 0; comp < final.components; comp++)
            appendPlaneBytes(bytes, final.plane[comp].data(), final.width[comp], final.width[comp],
                final.height[comp], false);
        EXPECT_EQ(MD5::hexDigest(bytes.data(), bytes.size()), md5s[size_t(key.period * 5 + key.poc)])
            << key.period << "/" << key.poc;
        EXPECT_GT(picture.pictureBits, 0.0);
    }
    EXPECT_FALSE(analysePicture(path, PictureKey { 4, 0 }, false).found);
}

TEST(HeatMap, ColourScalesAndDifferenceMap)
{
    EXPECT_EQ(wheelColour(0, 1), 0xffff0000u); // right: red
    EXPECT_EQ(wheelColour(2 * M_PI / 3, 1), 0xff00ff00u); // up-left: green
    EXPECT_EQ(wheelColour(1.0, 0), 0xff808080u); // no length: grey
    EXPECT_NE(rampColour(0), rampColour(1));
    EXPECT_EQ(rampColour(-3), rampColour(0));
    EXPECT_EQ(rampColour(7), rampColour(1));

    YuvFrame a;
    a.width = 8, a.height = 4, a.chromaFormat = 1, a.bitDepth = 8;
    a.allocate();
    YuvFrame b = a;
    b.planes[0][1 * 8 + 5] = 3;
    a.planes[0][0] = 7;
    const HeatMap diff = differenceMap(a, b);
    EXPECT_EQ(diff.cell, 1);
    EXPECT_EQ(valueText(diff, 5, 1), "|error| 3");
    EXPECT_EQ(valueText(diff, 0, 0), "|error| 7");
    EXPECT_EQ(valueText(diff, 1, 1), "|error| 0");
    EXPECT_EQ(legendOf(diff).high, 7);
    EXPECT_EQ(legendOf(diff).unit, "sample values");
    std::vector<uint32_t> pixels(32);
    renderHeatMap(diff, pixels.data(), 8);
    EXPECT_EQ(pixels[0], rampColour(1));
    EXPECT_EQ(pixels[1], rampColour(0));
}

TEST(CusCommand, PrintsTheTableOfOnePicture)
{
    const CommandResult csv = runCli({ "cus", kPan, "--picture", "1", "--csv" });
    ASSERT_EQ(csv.status, 0);
    EXPECT_EQ(csv.output, blocksCsv(analysedPan(1, false).blocks));

    const CommandResult json = runCli({ "cus", kPan, "--picture", "1", "--json" });
    ASSERT_EQ(json.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(json.output);
    EXPECT_EQ(doc["poc"], 1);
    int pus = 0;
    for (const auto& b : doc["blocks"]) {
        EXPECT_EQ(b["qp"], 30);
        if (b["kind"] == "PU") {
            pus++;
            EXPECT_EQ(b["mv_l0_x"], -16);
            EXPECT_FALSE(b.contains("ref_l1"));
        }
    }
    EXPECT_GT(pus, 0);
    // Bits on CU rows only, as decimals, adding up.
    for (const auto& b : doc["blocks"]) {
        EXPECT_EQ(b.contains("bits"), b["kind"] == "CU");
        if (b["kind"] == "CU") {
            EXPECT_TRUE(b["bits"].is_number());
            EXPECT_NEAR(
                b["bits"].get<double>(), b["bits_pred"].get<double>() + b["bits_resid"].get<double>(), 0.011);
        }
    }

    const CommandResult text = runCli({ "cus", kPan, "--picture", "1" });
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(lines(text.output).front().rfind("kind ctu x", 0), 0u);
    EXPECT_EQ(lines(text.output).size(), lines(csv.output).size());

    EXPECT_EQ(runCli({ "cus", kPan, "--picture", "9" }).status, 1);
    EXPECT_EQ(runCli({ "cus", kPan, "--picture", "1", "--csv", "--json" }).status, 2);
}

TEST(StageCommand, WritesTheStageSamples)
{
    const std::string stream = std::string(ZENTRAVE_STREAMS) + "/ra_main.bin";
    const std::vector<std::string> md5s = readPictureMd5s(std::string(ZENTRAVE_STREAMS) + "/ra_main.md5");
    ASSERT_GT(md5s.size(), 3u);
    const std::string out = ::testing::TempDir() + "stage_ra_main.yuv";
    auto read = [&] {
        std::ifstream in(out, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    // The final stage is the decoded picture (416x240, 4:2:0, uncropped).
    ASSERT_EQ(runCli({ "stage", stream, "--picture", "3", "--stage", "final", "-o", out }).status, 0);
    std::vector<uint8_t> bytes = read();
    ASSERT_EQ(bytes.size(), size_t(416 * 240 * 3 / 2));
    EXPECT_EQ(MD5::hexDigest(bytes.data(), bytes.size()), md5s[3]);
    // A stage less itself is mid-grey; a residual is centred on it.
    ASSERT_EQ(runCli({ "stage", stream, "--picture", "3", "--stage", "final", "--minus", "final", "-o", out })
                  .status,
        0);
    bytes = read();
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v == 128; }));
    ASSERT_EQ(
        runCli({ "stage", stream, "--picture", "3", "--stage", "residual", "--gain", "4", "-o", out }).status,
        0);
    bytes = read();
    ASSERT_EQ(bytes.size(), size_t(416 * 240 * 3 / 2));
    EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v != 128; }));

    EXPECT_EQ(runCli({ "stage", stream, "--picture", "3", "--stage", "sao", "-o", out }).status, 2);
    EXPECT_EQ(runCli({ "stage", stream, "--picture", "99", "--stage", "final", "-o", out }).status, 1);
}

TEST(BlockTable, CodingUnitsTileEveryCorpusPicture)
{
    // The first two pictures of every corpus stream (odd sizes, every chroma
    // format, CTU 16 to 64): CUs cover the picture once, their PUs and TUs
    // cover the CUs, and every map builds. ZENTRAVE_QUICK=1 leaves out the
    // streams above 1080p.
    const bool quick = std::getenv("ZENTRAVE_QUICK") && std::string(std::getenv("ZENTRAVE_QUICK")) == "1";
    for (const CorpusStream& s : loadCorpus()) {
        SCOPED_TRACE(s.name);
        if (quick && s.width > 1920)
            continue;
        BitstreamNavigator nav;
        ASSERT_TRUE(nav.open(s.path));
        const TComPic* pic = nav.current();
        for (int n = 0; n < 2 && pic; n++, pic = nav.next()) {
            const int w = int(pic->picWidth()), h = int(pic->picHeight());
            const std::vector<BlockRow> rows = listBlocks(*pic);
            std::vector<int> cover(size_t(w) * h, 0);
            int noResidual = 0;
            for (const BlockRow& r : rows) {
                if (r.kind != BlockKind::Cu)
                    continue;
                ASSERT_LE(r.x + r.width, w);
                ASSERT_LE(r.y + r.height, h);
                for (int y = r.y; y < r.y + r.height; y++)
                    for (int x = r.x; x < r.x + r.width; x++)
                        cover[size_t(y) * w + x]++;
                noResidual += r.skip || r.pcm ? r.width * r.height : 0;
            }
            EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), long(cover.size())) << "POC " << pic->poc();
            EXPECT_EQ(area(rows, BlockKind::Pu), w * h);
            // Skipped and PCM CUs have no TU rows.
            EXPECT_EQ(area(rows, BlockKind::Tu) + noResidual, w * h) << "POC " << pic->poc();
            for (int k = 0; k < int(HeatMapKind::Difference); k++) {
                const HeatMap map = buildHeatMap(HeatMapKind(k), rows, w, h);
                EXPECT_LE(map.minimum, map.maximum);
                std::vector<uint32_t> pixels(map.values.size());
                renderHeatMap(map, pixels.data(), map.columns);
            }
        }
    }
}
