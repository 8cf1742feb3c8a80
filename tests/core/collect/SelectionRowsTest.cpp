/*
 * Clicks chosen coding units of corpus streams and checks the syntax rows and rectangles the
 * overlay collector reports for them. findCu steps a navigator through pictures and scans each
 * CTU's arrays in z-scan order for the first visible unit in a slice that matches a predicate;
 * Clicked builds the CTU grid and runs one collect with a probe at the unit's top-left sample plus
 * an offset. countOf and valueOf read the parallel name and value vectors of the selection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "BitstreamNavigator.h"
#include "common/TComDataCU.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "view/collect/OverlayCollector.h"

namespace {

using CuPredicate = std::function<bool(const TComDataCU&, uint32_t)>;

struct Hit {
    const TComPic* pic = nullptr;
    const TComDataCU* ctu = nullptr;
    uint32_t z = 0;
    int x = 0, y = 0, size = 0;
};

// Steps through up to maxPictures pictures of a stream for the first coding
// unit matching pred, read from the CTU arrays directly.
Hit findCu(BitstreamNavigator& nav, const std::string& path, int maxPictures, const CuPredicate& pred)
{
    // A stream that fails to open gives an empty Hit, which the tests catch through its null
    // picture.
    if (!nav.open(path))
        return {};
    const TComPic* pic = nav.current();
    // Starts at the current picture and moves on with next(), stopping after maxPictures pictures
    // or when next() returns null.
    for (int i = 0; pic && i < maxPictures; ++i, pic = nav.next()) {
        const CodingTables& t = pic->codingTables();
        for (uint32_t addr = 0; addr < pic->picSym().ctuCount(); ++addr) {
            const TComDataCU* ctu = pic->getCtu(addr);
            for (uint32_t z = 0; z < t.unitsPerCtu;) {
                const uint32_t r = t.zscanToRaster[z];
                const int x = int(ctu->pelX() + t.rasterToPelX[r]);
                const int y = int(ctu->pelY() + t.rasterToPelY[r]);
                // The slice is checked before pred, so predicates may dereference slice().
                if (x < int(pic->picWidth()) && y < int(pic->picHeight()) && ctu->slice() && pred(*ctu, z))
                    return Hit { pic, ctu, z, x, y, int(ctu->cuWidth(z)) };
                // Jumps over all minimal units of the unit at z; the step is at least 1.
                z += std::max<uint32_t>(ctu->cuUnitsAtDepth(ctu->cuDepth(z)), 1);
            }
        }
    }
    return {};
}

struct Clicked {
    OverlayCollector collector;
    OverlayLayers layers;
    SelectionInfo sel;
    Clicked(const Hit& hit, int dx = 0, int dy = 0)
    {
        OverlayCollector::buildCtuGrid(hit.pic, layers);
        // With no offset the click lands on the unit's top-left sample.
        collector.collect(hit.pic, SelectionProbe { true, hit.x + dx, hit.y + dy }, layers, sel, nullptr);
    }
};

int countOf(const std::vector<std::string>& names, const std::string& name)
{
    return int(std::count(names.begin(), names.end(), name));
}

std::string valueOf(const std::vector<std::string>& names, const std::vector<std::string>& values,
    const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    // Returns the value of the first row with that name, or "<absent>" when there is none.
    return it == names.end() ? "<absent>" : values[size_t(it - names.begin())];
}

std::string stream(const char* name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

} // namespace

TEST(SelectionRows, BiPredictedAmvpUnitListsBothLists)
{
    BitstreamNavigator nav;
    const Hit hit = findCu(nav, stream("ra_main.bin"), 17, [](const TComDataCU& c, uint32_t z) {
        // Inter, not skipped, not merged, bi-predicted (direction 3), 2Nx2N, in a B slice.
        return c.parsedPredMode(z) == 0 && !c.skipFlag(z) && !c.mergeFlag(z) && c.interDir(z) == 3
            && c.partSize(z) == 0 && c.slice()->isInterB();
    });
    ASSERT_NE(hit.pic, nullptr);
    Clicked c(hit);
    const auto& names = c.sel.puNames;
    EXPECT_EQ(names.front(), "merge_flag");
    // The bi-prediction unit must carry inter_pred_idc with the value 2 and one predictor flag for
    // each list.
    EXPECT_EQ(valueOf(names, c.sel.puValues, "inter_pred_idc"), "2");
    EXPECT_EQ(countOf(names, "mvp_l0_flag"), 1);
    EXPECT_EQ(countOf(names, "mvp_l1_flag"), 1);
    // List 1 difference rows only when that difference is coded.
    const int expectedGreater0 = hit.ctu->slice()->mvdL1ZeroFlag ? 1 : 2;
    EXPECT_EQ(countOf(names, "abs_mvd_greater0_flag[0]"), expectedGreater0);
    EXPECT_EQ(c.sel.puShapeText, "2Nx2N");
    EXPECT_EQ(c.sel.puSizeText, std::to_string(hit.size) + "x" + std::to_string(hit.size));
}

TEST(SelectionRows, SkippedCuWithOneMergeCandidateListsNoPredictionRows)
{
    BitstreamNavigator nav;
    const Hit hit = findCu(nav, stream("merge1_no_tmvp.bin"), 8,
        [](const TComDataCU& c, uint32_t z) { return c.skipFlag(z) && c.slice()->maxNumMergeCand == 1; });
    ASSERT_NE(hit.pic, nullptr);
    Clicked c(hit);
    EXPECT_TRUE(c.sel.puNames.empty());
    // Only the skip flag appears among the coding unit rows; the mode, partition and root cbf rows
    // are absent.
    EXPECT_EQ(valueOf(c.sel.cuNames, c.sel.cuValues, "cu_skip_flag"), "1");
    EXPECT_EQ(countOf(c.sel.cuNames, "pred_mode_flag"), 0);
    EXPECT_EQ(countOf(c.sel.cuNames, "part_mode"), 0);
    EXPECT_EQ(countOf(c.sel.cuNames, "rqt_root_cbf"), 0);
    EXPECT_TRUE(c.sel.tuNames.empty());
    EXPECT_EQ(c.layers.interTexts.empty(), false);
}

TEST(SelectionRows, IntraNxNListsFourLumaModeGroups)
{
    BitstreamNavigator nav;
    const Hit hit = findCu(nav, stream("intra_main.bin"), 1,
        [](const TComDataCU& c, uint32_t z) { return c.parsedPredMode(z) == 1 && c.partSize(z) == 3; });
    ASSERT_NE(hit.pic, nullptr);
    // Bottom-right quadrant.
    Clicked c(hit, hit.size - 1, hit.size - 1);
    EXPECT_EQ(c.sel.predModeText, "INTRA");
    EXPECT_EQ(c.sel.puShapeText, "NxN");
    const std::string half = std::to_string(hit.size / 2);
    EXPECT_EQ(c.sel.puSizeText, half + "x" + half);
    // Each of the four quadrants contributes one group of luma mode rows.
    for (const char* name : { "_prev_intra_luma_pred_flag", "_mpm_idx", "_rem_intra_luma_pred_mode" })
        EXPECT_EQ(countOf(c.sel.cuNames, name), 4) << name;
    EXPECT_EQ(valueOf(c.sel.cuNames, c.sel.cuValues, "part_mode"), "3"); // the PartMode value
    // Intra mode rows are listed with the coding unit, leaving the prediction unit rows empty.
    EXPECT_TRUE(c.sel.puNames.empty());
    const SelectionRect& pu = c.collector.selPuRect();
    // The selected prediction unit is the clicked bottom-right quadrant.
    EXPECT_EQ(pu.x, hit.x + hit.size / 2);
    EXPECT_EQ(pu.width, hit.size / 2);
}

TEST(SelectionRows, InterCuWithoutResidualListsNoTransformRows)
{
    BitstreamNavigator nav;
    const Hit hit = findCu(nav, stream("ld_p_weightp.bin"), 6, [](const TComDataCU& c, uint32_t z) {
        // Inter, not skipped, with all three coded block flags zero at the unit's first minimal
        // unit.
        return c.parsedPredMode(z) == 0 && !c.skipFlag(z) && c.cbf(0, z) == 0 && c.cbf(1, z) == 0 && c.cbf(2, z) == 0;
    });
    ASSERT_NE(hit.pic, nullptr);
    Clicked c(hit);
    EXPECT_TRUE(c.sel.tuNames.empty());
    EXPECT_FALSE(c.sel.cuNames.empty());
    EXPECT_FALSE(c.sel.tuSizeText.empty()); // the transform unit itself is still hit
}

TEST(SelectionRows, LargeInterCuDrawsItsMandatoryTransformSplitDotted)
{
    BitstreamNavigator nav;
    const Hit hit = findCu(nav, stream("ra_main.bin"), 17, [](const TComDataCU& c, uint32_t z) {
        // A 64-wide inter unit whose transform tree is split at least once.
        return c.parsedPredMode(z) == 0 && c.cuWidth(z) == 64 && c.tuDepth(z) >= 1;
    });
    ASSERT_NE(hit.pic, nullptr);
    Clicked c(hit);
    // The split line at row 32 is clipped on the right to the picture width.
    const OverlayLine across { hit.x, hit.y + 32, std::min(hit.x + 64, int(hit.pic->picWidth())), hit.y + 32 };
    const auto& inferred = c.layers.tuInferredLines;
    const auto& coded = c.layers.tuSplitLines;
    // The split appears as inferred and is absent from both the coded split and intra transform
    // layers.
    EXPECT_NE(std::find(inferred.begin(), inferred.end(), across), inferred.end());
    EXPECT_EQ(std::find(coded.begin(), coded.end(), across), coded.end());
    EXPECT_EQ(std::find(c.layers.intraTuLines.begin(), c.layers.intraTuLines.end(), across),
        c.layers.intraTuLines.end());
}

TEST(SelectionRows, PcmCuGetsOutlineAndQpOnly)
{
    const std::string path = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance/ipcm_E_NEC_2.bit";
    // Skipped when the shared conformance stream is not present.
    if (!std::ifstream(path))
        GTEST_SKIP() << "no " << path;
    BitstreamNavigator nav;
    const Hit hit = findCu(nav, path, 3, [](const TComDataCU& c, uint32_t z) { return c.pcmFlag(z); });
    ASSERT_NE(hit.pic, nullptr);
    Clicked c(hit);
    // A PCM unit gets its size text, a selected outline and a QP label, but no prediction or
    // transform rectangle, no syntax rows, no shape text and no intra label.
    EXPECT_EQ(c.sel.cuSizeText, std::to_string(hit.size) + "x" + std::to_string(hit.size));
    EXPECT_FALSE(c.collector.selCuRect().isEmpty());
    EXPECT_TRUE(c.collector.selPuRect().isEmpty());
    EXPECT_TRUE(c.collector.selTuRect().isEmpty());
    EXPECT_TRUE(c.sel.cuNames.empty());
    EXPECT_TRUE(c.sel.tuNames.empty());
    EXPECT_TRUE(c.sel.puShapeText.empty());
    const OverlayRect cu { hit.x, hit.y, hit.size, hit.size };
    EXPECT_EQ(std::count(c.layers.qpRects.begin(), c.layers.qpRects.end(), cu), 1);
    EXPECT_EQ(std::count(c.layers.intraRects.begin(), c.layers.intraRects.end(), cu), 0);
}
