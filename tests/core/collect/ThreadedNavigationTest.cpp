// The window's navigator on two threads (the wavefront rows of a picture in
// parallel, syntax capture on) shows what one thread shows: the same samples,
// overlays and selection rows on every picture.

#include <gtest/gtest.h>

#include <string>

#include "BitstreamNavigator.h"
#include "common/TComPic.h"
#include "support/PictureMd5.h"
#include "view/collect/OverlayCollector.h"

namespace {

struct Shown {
    OverlayLayers layers;
    SelectionInfo selection;
};

// Builds the CTU grid before collecting. Both navigators' pictures go through this same path, so
// any difference comes from the decode and not from how the layers were gathered.
Shown collect(const TComPic& picture, SelectionProbe probe)
{
    Shown shown;
    OverlayCollector collector;
    OverlayCollector::buildCtuGrid(&picture, shown.layers);
    collector.collect(&picture, probe, shown.layers, shown.selection, nullptr);
    return shown;
}

// Compares every overlay layer and every selection row field by field. `where` is appended to each
// failure so it names the stream, POC and probe point.
void expectSame(const Shown& a, const Shown& b, const std::string& where)
{
    const OverlayLayers &x = a.layers, &y = b.layers;
    EXPECT_TRUE(x.cuSplitLines == y.cuSplitLines && x.tuSplitLines == y.tuSplitLines
        && x.tuInferredLines == y.tuInferredLines && x.puLines == y.puLines
        && x.intraTuLines == y.intraTuLines && x.intraTexts == y.intraTexts && x.intraRects == y.intraRects
        && x.intraLines == y.intraLines && x.interTexts == y.interTexts && x.mvTexts == y.mvTexts
        && x.mvLinesL0 == y.mvLinesL0 && x.mvLinesL1 == y.mvLinesL1 && x.puRects == y.puRects
        && x.qpTexts == y.qpTexts && x.qpRects == y.qpRects)
        << where;
    const SelectionInfo &s = a.selection, &t = b.selection;
    EXPECT_TRUE(s.sliceValues == t.sliceValues && s.cuValues == t.cuValues && s.puValues == t.puValues
        && s.tuValues == t.tuValues && s.cuNames == t.cuNames && s.puNames == t.puNames
        && s.tuNames == t.tuNames)
        << where;
    // Two empty selections would compare equal. This check makes sure the probe actually landed in
    // a CU on the first navigator.
    EXPECT_FALSE(s.cuValues.empty()) << where;
}

} // namespace

TEST(ThreadedNavigation, TwoThreadsShowWhatOneThreadShows)
{
    for (const char* name : { "wpp_slices.bin", "uhd2160.bin" }) {
        const std::string path = std::string(ZENTRAVE_STREAMS) + "/" + name;
        BitstreamNavigator one, two;
        two.threads = 2;
        ASSERT_TRUE(one.open(path) && two.open(path)) << name;
        int pictures = 0;
        // Both navigators step together until both run out. The condition is `a || b`, so a stream
        // that ends early on one side reaches the assert below instead of silently ending the
        // loop.
        for (const TComPic *a = one.current(), *b = two.current(); a || b; a = one.next(), b = two.next()) {
            // `pictures` stands in for the POC here, because a null picture has no POC to print.
            ASSERT_TRUE(a && b) << name << " POC " << pictures;
            const std::string where = std::string(name) + " POC " + std::to_string(a->poc());
            ASSERT_EQ(a->poc(), b->poc()) << where;
            EXPECT_EQ(pictureMd5(*a), pictureMd5(*b)) << where;
            // Probes in the first, a middle and the last CTU row.
            const int32_t w = int32_t(a->picWidth()), h = int32_t(a->picHeight());
            // For a 1920x1080 picture the probes are (3,3), (960,540) and (1915,1075): inside the
            // first, a middle and the last CTU row.
            for (const auto& [x, y] :
                { std::pair<int32_t, int32_t> { 3, 3 }, { w / 2, h / 2 }, { w - 5, h - 5 } })
                expectSame(collect(*a, SelectionProbe { true, x, y }),
                    collect(*b, SelectionProbe { true, x, y }),
                    where + " at " + std::to_string(x) + "," + std::to_string(y));
            pictures++;
        }
        // More than two pictures makes sure the comparison went beyond the first pictures of each
        // stream.
        EXPECT_GT(pictures, 2) << name;
    }
}
