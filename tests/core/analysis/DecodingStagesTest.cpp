// Decoding stages: prediction plus residual, clipped, is the picture before
// deblocking; the final stage is the decoded picture (its MD5 the corpus
// reference); without deblocking and SAO the stages after reconstruction
// are the same; a residual shows offset to mid-grey.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "StreamDecoder.h"
#include "analysis/AnalysisCapture.h"
#include "analysis/DecodingStages.h"
#include "common/MD5.h"
#include "common/PictureHash.h"
#include "common/TComPic.h"
#include "support/Corpus.h"

namespace {

// Concatenates every component's samples through appendPlaneBytes and hashes the whole buffer; the
// caller sets wide for bit depths above 8, to match the reference hashes.
std::string planesMd5(const StagePlanes& planes, bool wide)
{
    std::vector<uint8_t> bytes;
    for (int comp = 0; comp < planes.components; comp++)
        appendPlaneBytes(bytes, planes.plane[comp].data(), planes.width[comp], planes.width[comp],
            planes.height[comp], wide);
    return MD5::hexDigest(bytes.data(), bytes.size());
}

// Equal only when the component counts and every plane's contents match; planes are compared as
// whole containers, so different sizes also differ.
bool samePlanes(const StagePlanes& a, const StagePlanes& b)
{
    if (a.components != b.components)
        return false;
    for (int comp = 0; comp < a.components; comp++)
        if (a.plane[comp] != b.plane[comp])
            return false;
    return true;
}

// pictures counts the pictures finished in decoding order; finalMd5s follows output order.
struct StageRun {
    int pictures = 0;
    std::vector<std::string> finalMd5s; // output order
};

// Decodes the stream recording every picture's stages; check runs on each
// picture once it is finished.
StageRun decodeWithStages(const std::string& path, int threads,
    const std::function<void(const PictureAnalysis&, const TComPic&)>& check)
{
    PictureAnalysis::Options options;
    options.stages = true;
    AnalysisCapture capture(options);
    std::ifstream file(path, std::ios::binary);
    StreamDecoder decoder;
    decoder.driver().threads = threads;
    decoder.driver().decoder.report().setLogSink([](LogChannel, const std::string&) {});
    decoder.driver().decoder.setAnalysisCapture(&capture);
    StageRun run;
    // Final hashes are keyed by picture address, because a picture is output after it finishes,
    // possibly after later pictures; the output callback looks the hash up.
    std::map<const TComPic*, std::string> finals;
    decoder.onPictureFinished = [&](TComPic& picture) {
        // Takes the capture's newest record as this picture's; the check below confirms it belongs
        // to the same picture.
        const PictureAnalysis& record = *capture.records().back();
        EXPECT_EQ(record.picture(), &picture);
        check(record, picture);
        const StagePlanes final = stageSamples(DecodingStage::Final, record, picture);
        finals[&picture] = planesMd5(final, picture.sps().bitDepths[0] > 8);
        run.pictures++;
    };
    // Output order can differ from decoding order, so hashes are appended here rather than when
    // pictures finish.
    decoder.onPictureOutput = [&](TComPic& picture) { run.finalMd5s.push_back(finals[&picture]); };
    EXPECT_TRUE(decoder.decode(file));
    // Detaches the capture before it and the decoder are destroyed at return.
    decoder.driver().decoder.setAnalysisCapture(nullptr);
    return run;
}

// Corpus files are resolved under the directory given by the ZENTRAVE_STREAMS compile-time macro.
std::string corpusPath(const std::string& name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

// Inter and intra pictures, 10-bit, 4:2:2, 4:4:4, 4:0:0, lossless coding
// units and wavefront rows on two threads.
class StageSum : public ::testing::TestWithParam<std::pair<const char*, int>> { };

TEST_P(StageSum, PredictionPlusResidualIsTheReconstructionAndFinalIsTheOutput)
{
    const std::string name = GetParam().first;
    int checkedSamples = 0;
    int residualSamples = 0; // the hook saw residuals: the prediction is not simply the reconstruction
    const StageRun run = decodeWithStages(
        corpusPath(name), GetParam().second, [&](const PictureAnalysis& record, const TComPic& picture) {
            const StagePlanes& prediction = record.prediction();
            const StagePlanes& residual = record.residual();
            const StagePlanes& reconstruction = record.beforeDeblocking();
            ASSERT_FALSE(reconstruction.empty());
            ASSERT_EQ(prediction.components, reconstruction.components);
            for (int comp = 0; comp < reconstruction.components; comp++) {
                // Largest sample value for the component's bit depth: luma uses bitDepths[0] and
                // both chroma planes use bitDepths[1]; at 10 bits it is 1023.
                const int maxValue = (1 << picture.sps().bitDepths[comp == 0 ? 0 : 1]) - 1;
                for (size_t i = 0; i < reconstruction.plane[comp].size(); i++) {
                    // Prediction plus residual is clipped to 0..maxValue; at 8 bits, 250 + 10
                    // gives 255.
                    const int sum = std::clamp(
                        int(prediction.plane[comp][i]) + int(residual.plane[comp][i]), 0, maxValue);
                    ASSERT_EQ(sum, reconstruction.plane[comp][i]) << "component " << comp << " sample " << i;
                    checkedSamples++;
                    residualSamples += residual.plane[comp][i] != 0 ? 1 : 0;
                }
            }
        });
    EXPECT_GT(run.pictures, 0);
    EXPECT_GT(checkedSamples, 0);
    // More than 1% of the checked samples must carry a nonzero residual; otherwise prediction
    // could simply equal the reconstruction.
    EXPECT_GT(residualSamples, checkedSamples / 100);
    // The reference file takes the stream name with its last four characters replaced by ".md5",
    // so main10.bin maps to main10.md5. The final stages, in output order, must match it.
    EXPECT_EQ(run.finalMd5s, readPictureMd5s(corpusPath(name.substr(0, name.size() - 4) + ".md5")));
}

// Each parameter is a corpus file name and a thread count; only the wavefront stream runs on two
// threads.
INSTANTIATE_TEST_SUITE_P(Corpus, StageSum,
    ::testing::Values(std::make_pair("ra_main.bin", 1), std::make_pair("main10.bin", 1),
        std::make_pair("main422_10.bin", 1), std::make_pair("main444_8.bin", 1),
        std::make_pair("mono8.bin", 1), std::make_pair("cu_lossless.bin", 1),
        std::make_pair("wpp_slices.bin", 2)));

TEST(DecodingStages, WithoutLoopFiltersTheStagesAfterReconstructionAreEqual)
{
    int residualSamples = 0;
    const StageRun run = decodeWithStages(
        corpusPath("no_loop_filters.bin"), 1, [&](const PictureAnalysis& record, const TComPic& picture) {
            const StagePlanes before = stageSamples(DecodingStage::BeforeDeblocking, record, picture);
            const StagePlanes after = stageSamples(DecodingStage::AfterDeblocking, record, picture);
            const StagePlanes final = stageSamples(DecodingStage::Final, record, picture);
            ASSERT_FALSE(before.empty());
            EXPECT_TRUE(samePlanes(before, after));
            EXPECT_TRUE(samePlanes(after, final));
            // Their difference shows flat mid-grey; the residual is not.
            const int depths[2] = { 8, 8 };
            StagePlanes difference = subtractStages(final, before);
            offsetToMidGrey(difference, depths, 16);
            ASSERT_EQ(difference.components, 3);
            EXPECT_TRUE(std::all_of(difference.plane[0].begin(), difference.plane[0].end(),
                [](Pel sample) { return sample == 128; }));
            StagePlanes residual = stageSamples(DecodingStage::Residual, record, picture);
            // With gain 4, a raw residual of -5 shows as 128 - 20 = 108, and a raw 40 clips to
            // 255.
            offsetToMidGrey(residual, depths, 4);
            for (size_t i = 0; i < residual.plane[0].size(); i++) {
                const int raw = record.residual().plane[0][i];
                EXPECT_EQ(residual.plane[0][i], std::clamp(128 + 4 * raw, 0, 255));
                residualSamples += raw != 0 ? 1 : 0;
            }
        });
    // Six pictures must finish decoding.
    EXPECT_EQ(run.pictures, 6);
    EXPECT_GT(residualSamples, 0);
}

TEST(DecodingStages, DeblockingChangesTheStageAfterIt)
{
    int changed = 0;
    decodeWithStages(
        corpusPath("intra_main.bin"), 1, [&](const PictureAnalysis& record, const TComPic& picture) {
            const StagePlanes before = stageSamples(DecodingStage::BeforeDeblocking, record, picture);
            const StagePlanes after = stageSamples(DecodingStage::AfterDeblocking, record, picture);
            changed += samePlanes(before, after) ? 0 : 1;
        });
    // Exactly three pictures must differ between the stages before and after deblocking; a count
    // of zero would mean the later stage merely copies the earlier one.
    EXPECT_EQ(changed, 3);
}

} // namespace
