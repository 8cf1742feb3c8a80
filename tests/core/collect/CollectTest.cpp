/*
 * Tests the picture-to-RGB conversion and the overlay collector on decoded corpus pictures.
 * Pictures come from BitstreamNavigator; findCu locates a coding unit by reading each CTU's arrays
 * in z-scan order, independently of the collector, and Collected builds the CTU grid before
 * running collect into its layers and selection. The tests compare the collector's lines,
 * rectangles, selected rectangles, syntax rows and statistics against positions derived from those
 * arrays or values worked by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "BitstreamNavigator.h"
#include "common/TComDataCU.h"
#include "common/TComPic.h"
#include "common/TComPicYuv.h"
#include "common/TComSlice.h"
#include "stats/gather/FrameStatistics.h"
#include "view/collect/OverlayCollector.h"
#include "view/collect/PictureToRgb.h"

namespace {

std::string stream(const char* name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

bool contains(const std::vector<OverlayLine>& lines, const OverlayLine& line)
{
    // Linear search; a line matches only when all four end-point coordinates are equal.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Coding unit found by reading a CTU's arrays directly.
struct FoundCu {
    // Stays null when findCu finds nothing, which the tests check before using the other fields.
    const TComDataCU* ctu = nullptr;
    // Z-scan index of the coding unit's first minimal unit inside its CTU.
    uint32_t z = 0;
    // Picture position of the unit's top-left sample; size is the width only, since the tests
    // treat units as square.
    int x = 0, y = 0, size = 0;
};

// First coding unit (in CTU order) satisfying pred, with its picture position.
template <typename Pred> FoundCu findCu(const TComPic& pic, Pred pred)
{
    const CodingTables& t = pic.codingTables();
    for (uint32_t addr = 0; addr < pic.picSym().ctuCount(); ++addr) {
        const TComDataCU* ctu = pic.getCtu(addr);
        for (uint32_t z = 0; z < t.unitsPerCtu;) {
            // Number of minimal units the coding unit at z covers, used to jump to the next unit
            // so each one is tested once.
            const uint32_t units = ctu->cuUnitsAtDepth(ctu->cuDepth(z));
            const uint32_t r = t.zscanToRaster[z];
            const int x = int(ctu->pelX() + t.rasterToPelX[r]);
            const int y = int(ctu->pelY() + t.rasterToPelY[r]);
            // Units starting outside the picture (in partial CTUs at the right or bottom edge) are
            // skipped before pred is called, so only visible units can match.
            if (x < int(pic.picWidth()) && y < int(pic.picHeight()) && pred(*ctu, z))
                return FoundCu { ctu, z, x, y, int(ctu->cuWidth(z)) };
            // The step is at least 1 so a zero unit count cannot stall the loop.
            z += std::max<uint32_t>(units, 1);
        }
    }
    return FoundCu {};
}

// Holds one collector with its outputs so a test can run several passes over the same objects.
struct Collected {
    OverlayCollector collector;
    OverlayLayers layers;
    SelectionInfo selection;
    void run(const TComPic* pic, SelectionProbe probe = {})
    {
        // The grid is built before collect on each run; the probe defaults to an empty one.
        OverlayCollector::buildCtuGrid(pic, layers);
        collector.collect(pic, probe, layers, selection, nullptr);
    }
};

} // namespace

// The last argument is the bit depth minus 8; the 10-bit and 12-bit mid-grey samples both reduce
// to the 8-bit value 128 and so give the same 130 grey.
TEST(PictureToRgb, SampleConversionTable)
{
    struct Case {
        int y, cb, cr, shift;
        Rgb8 expected;
    } cases[] = {
        { 512, 512, 512, 2, { 130, 130, 130 } }, // 10-bit mid grey
        { 2048, 2048, 2048, 4, { 130, 130, 130 } }, // 12-bit mid grey
        { 0, 128, 128, 0, { 0, 0, 0 } }, // below black clips to 0
        { 255, 128, 128, 0, { 255, 255, 255 } }, // above white clips to 255
        { 16, 128, 128, 0, { 0, 0, 0 } }, { 235, 128, 128, 0, { 255, 255, 255 } },
        { 81, 90, 240, 0, { 255, 0, 0 } }, // limited-range red
    };
    for (const Case& c : cases) {
        const Rgb8 got = convertSampleToRgb(c.y, c.cb, c.cr, c.shift);
        // Channels are compared as ints so a failure prints numbers rather than characters.
        EXPECT_EQ(int(got.r), int(c.expected.r)) << c.y << " " << c.cb << " " << c.cr;
        EXPECT_EQ(int(got.g), int(c.expected.g)) << c.y << " " << c.cb << " " << c.cr;
        EXPECT_EQ(int(got.b), int(c.expected.b)) << c.y << " " << c.cb << " " << c.cr;
    }
}

TEST(PictureToRgb, EveryChromaFormatTakesTheCoveringChromaSample)
{
    for (ChromaFormat format : { CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444 }) {
        TComPicYuv yuv;
        ASSERT_TRUE(yuv.create(16, 16, format, 16, 16, 2, false));
        for (int comp = 0; comp < yuv.validComponents(); ++comp)
            for (int y = 0; y < yuv.height(comp); ++y)
                for (int x = 0; x < yuv.width(comp); ++x)
                    yuv.origin(comp)[y * yuv.stride(comp) + x] = comp == 0 ? 126 : 128;
        if (format != CHROMA_400) {
            // Chroma sample covering luma (15, 15): blue-ish there only.
            const int cx = 15 >> yuv.shiftX(1), cy = 15 >> yuv.shiftY(1);
            yuv.origin(COMPONENT_Cb)[cy * yuv.stride(1) + cx] = 240;
        }
        std::vector<uint32_t> out(16 * 16);
        // The output is packed 32-bit pixels with a row stride of 16.
        convertPictureToRgb(yuv, 8, out.data(), 16);
        EXPECT_EQ(out[0], 0xff808080u) << format; // (126 - 16) * 298 / 256 = 128
        if (format == CHROMA_400) {
            // Monochrome has no chroma plane, so the bottom-right pixel stays the same grey.
            EXPECT_EQ(out[255], 0xff808080u);
        } else {
            // Y' 110, U 112: R (32780 + 128) >> 8 = 128, G (32780 - 11200 + 128) >> 8 = 84, B clips.
            EXPECT_EQ(out[255], 0xff8054ffu) << format;
            const bool sharesChroma = format == CHROMA_420 || format == CHROMA_422;
            // The left neighbour (14, 15) shares the changed chroma sample when chroma is halved
            // horizontally (4:2:0, 4:2:2); the neighbour above (15, 14) shares it only when it is
            // also halved vertically (4:2:0).
            EXPECT_EQ(out[254] == out[255], sharesChroma) << format;
            EXPECT_EQ(out[14 * 16 + 15] == out[255], format == CHROMA_420) << format;
        }
    }
}

TEST(OverlayCollector, PictureWidthNotAMultipleOfTheCtuSize)
{
    BitstreamNavigator nav;
    ASSERT_TRUE(nav.open(stream("odd_size.bin")));
    const TComPic* pic = nav.current();
    ASSERT_NE(pic, nullptr);
    const int w = int(pic->picWidth()), h = int(pic->picHeight());
    const int n = int(pic->sps().maxCUWidth);
    ASSERT_NE(w % n, 0); // coded 208 wide, cropped to 202 on output
    Collected c;
    c.run(pic);
    // Horizontal grid lines first, then vertical; none on the right or bottom edge.
    std::vector<OverlayLine> expected;
    // Lines sit at every multiple of the CTU size strictly inside the picture; for example n = 64
    // and w = 202 gives verticals at 64, 128 and 192 but none at 202. The vector equality also
    // checks their order.
    for (int y = n; y < h; y += n)
        expected.push_back({ 0, y, w, y });
    for (int x = n; x < w; x += n)
        expected.push_back({ x, 0, x, h });
    EXPECT_EQ(c.layers.ctuGridLines, expected);
    ASSERT_FALSE(c.layers.cuSplitLines.empty());
    for (const OverlayLine& l : c.layers.cuSplitLines) {
        // Split lines may end on the right or bottom edge but must start inside the picture.
        EXPECT_LE(std::max(l.x1, l.x2), w);
        EXPECT_LE(std::max(l.y1, l.y2), h);
        EXPECT_LT(std::min(l.x1, l.x2), w);
        EXPECT_LT(std::min(l.y1, l.y2), h);
    }
    // Every coding unit labelled with its QP lies inside the picture.
    ASSERT_FALSE(c.layers.qpRects.empty());
    for (const OverlayRect& r : c.layers.qpRects) {
        // QP label rectangles of partial CTUs are clipped to the picture.
        EXPECT_LE(r.x + r.width, w) << r.x << "," << r.y;
        EXPECT_LE(r.y + r.height, h) << r.x << "," << r.y;
    }
}

TEST(OverlayCollector, IntraCodingUnitsDrawTheirOwnLinesOnly)
{
    BitstreamNavigator nav;
    ASSERT_TRUE(nav.open(stream("intra_main.bin")));
    const TComPic* pic = nav.current();
    ASSERT_NE(pic, nullptr);
    Collected c;
    c.run(pic);

    // 2Nx2N, transform not split, not PCM: one label rectangle, no line inside.
    const FoundCu plain = findCu(*pic, [](const TComDataCU& ctu, uint32_t z) {
        // Intra (mode 1), 2Nx2N (part size 0), no transform split and not PCM, limited to widths
        // of 32 or less.
        return ctu.parsedPredMode(z) == 1 && ctu.partSize(z) == 0 && ctu.tuDepth(z) == 0 && !ctu.pcmFlag(z)
            && ctu.cuWidth(z) <= 32;
    });
    ASSERT_NE(plain.ctu, nullptr);
    const OverlayRect cuRect { plain.x, plain.y, plain.size, plain.size };
    // Exactly one intra label covering the whole unit.
    EXPECT_EQ(std::count(c.layers.intraRects.begin(), c.layers.intraRects.end(), cuRect), 1);
    auto strictlyInside = [&](const OverlayLine& l) {
        return std::min(l.x1, l.x2) > plain.x && std::max(l.x1, l.x2) < plain.x + plain.size
            && std::min(l.y1, l.y2) > plain.y && std::max(l.y1, l.y2) < plain.y + plain.size;
    };
    // A line counts as crossing when it starts on the unit's left edge at an interior row, starts
    // on its top edge at an interior column, or lies wholly inside; lines along the border do not
    // count.
    auto crosses = [&](const OverlayLine& l) {
        const bool horizontal
            = l.y1 == l.y2 && l.y1 > plain.y && l.y1 < plain.y + plain.size && l.x1 == plain.x;
        const bool vertical
            = l.x1 == l.x2 && l.x1 > plain.x && l.x1 < plain.x + plain.size && l.y1 == plain.y;
        return horizontal || vertical || strictlyInside(l);
    };
    for (const auto* layer : { &c.layers.puLines, &c.layers.intraTuLines, &c.layers.cuSplitLines })
        EXPECT_EQ(std::count_if(layer->begin(), layer->end(), crosses), 0);

    // NxN: its cross in the PU layer and among the inferred transform splits.
    const FoundCu nxn = findCu(*pic, [](const TComDataCU& ctu, uint32_t z) {
        // Part size 3 is NxN.
        return ctu.parsedPredMode(z) == 1 && ctu.partSize(z) == 3 && !ctu.pcmFlag(z);
    });
    ASSERT_NE(nxn.ctu, nullptr);
    const int half = nxn.size / 2;
    // Full-width and full-height lines through the unit's centre form the NxN cross.
    const OverlayLine across { nxn.x, nxn.y + half, nxn.x + nxn.size, nxn.y + half };
    const OverlayLine down { nxn.x + half, nxn.y, nxn.x + half, nxn.y + nxn.size };
    for (const auto* layer : { &c.layers.puLines, &c.layers.tuInferredLines }) {
        EXPECT_TRUE(contains(*layer, across));
        EXPECT_TRUE(contains(*layer, down));
    }
    // The cross is an inferred transform split, so it must not also appear among the coded split
    // lines.
    EXPECT_FALSE(contains(c.layers.tuSplitLines, across));
    // Its four quadrants are labelled separately.
    const OverlayRect quadrant { nxn.x + half, nxn.y + half, half, half };
    EXPECT_EQ(std::count(c.layers.intraRects.begin(), c.layers.intraRects.end(), quadrant), 1);
}

TEST(OverlayCollector, ClickedAmvpUnitOfAPSliceListsListZeroRowsOnly)
{
    BitstreamNavigator nav;
    ASSERT_TRUE(nav.open(stream("ld_p_weightp.bin")));
    const TComPic* pic = nullptr;
    FoundCu amvp;
    // Looks at up to six pictures and stops at the first one holding a match.
    for (int i = 0; i < 6 && !amvp.ctu; ++i) {
        pic = nav.next();
        ASSERT_NE(pic, nullptr);
        amvp = findCu(*pic, [](const TComDataCU& ctu, uint32_t z) {
            // An AMVP unit: inter (mode 0), neither skipped nor merged, 2Nx2N, in a P slice.
            return ctu.parsedPredMode(z) == 0 && !ctu.skipFlag(z) && !ctu.mergeFlag(z) && ctu.partSize(z) == 0
                && ctu.slice() && ctu.slice()->isInterP();
        });
    }
    ASSERT_NE(amvp.ctu, nullptr);
    Collected c;
    // The probe clicks the unit's centre sample.
    c.run(pic, SelectionProbe { true, amvp.x + amvp.size / 2, amvp.y + amvp.size / 2 });
    const SelectionRect& pu = c.collector.selPuRect();
    EXPECT_EQ(pu.x, amvp.x);
    EXPECT_EQ(pu.y, amvp.y);
    EXPECT_EQ(pu.width, amvp.size);
    EXPECT_EQ(c.selection.predModeText, "INTER");
    EXPECT_EQ(c.selection.puShapeText, "2Nx2N");
    const auto& names = c.selection.puNames;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "merge_flag");
    EXPECT_EQ(c.selection.puValues.front(), "0");
    EXPECT_EQ(names.back(), "mvp_l0_flag");
    // With more than one list-0 reference the reference index row comes second; otherwise the
    // vector difference's first flag follows merge_flag directly.
    EXPECT_EQ(names[1], amvp.ctu->slice()->numRefIdx[0] > 1 ? "ref_idx_l0" : "abs_mvd_greater0_flag[0]");
    // A P slice uses list 0 only, so no row names list 1 or the prediction direction.
    for (const std::string& n : names) {
        EXPECT_EQ(n.find("l1"), std::string::npos) << n;
        EXPECT_NE(n, "inter_pred_idc");
    }
    EXPECT_EQ(c.selection.puNames.size(), c.selection.puValues.size());
    EXPECT_FALSE(c.selection.sliceNames.empty());
    EXPECT_EQ(c.selection.cuNames.front(), "cu_transquant_bypass_flag");

    // Nothing is selected outside the picture.
    c.run(pic, SelectionProbe { true, -1, 5 });
    EXPECT_TRUE(c.collector.selCuRect().isEmpty());
    EXPECT_TRUE(c.selection.cuNames.empty());
}

TEST(OverlayCollector, FeedsStatisticsOncePerPass)
{
    BitstreamNavigator nav;
    ASSERT_TRUE(nav.open(stream("ra_main.bin")));
    const TComPic* pic = nav.next();
    ASSERT_NE(pic, nullptr);
    FrameStatistics stats;
    OverlayCollector collector;
    OverlayLayers layers;
    SelectionInfo selection;
    // Passing a statistics object makes this pass fill it.
    collector.collect(pic, {}, layers, selection, &stats);
    // Skipped, intra and inter areas tile the picture in 4x4 units.
    const int tiles = int(pic->picWidth() / 4) * int(pic->picHeight() / 4);
    EXPECT_EQ(stats.areas[0] + stats.areas[1] + stats.areas[2], tiles);
    // The first three counts add up to the number of coding units, each of which gets one QP
    // rectangle; counts 79 to 81 add up to the prediction units.
    EXPECT_EQ(stats.counts[0] + stats.counts[1] + stats.counts[2], int(layers.qpRects.size()));
    EXPECT_EQ(stats.counts[79] + stats.counts[80] + stats.counts[81], int(layers.puRects.size()));
    // Copied so the second pass can be compared against the first.
    FrameStatistics first = stats;
    // A click re-runs the pass; the counts describe the picture once, not twice.
    collector.collect(pic, SelectionProbe { true, 10, 10 }, layers, selection, &stats);
    // All 90 count and area entries must match.
    for (int i = 0; i < 90; ++i) {
        EXPECT_EQ(stats.counts[i], first.counts[i]) << i;
        EXPECT_EQ(stats.areas[i], first.areas[i]) << i;
    }
}

TEST(OverlayCollector, ScratchViewsFollowTheCtuSizeOfEachPicture)
{
    OverlayCollector collector;
    OverlayLayers layers;
    SelectionInfo selection;
    // Scratch view counts per stream, so the two can be compared after the loop.
    size_t viewsFor[2] = {};
    const char* names[2] = { "ctu16.bin", "intra_main.bin" };
    for (int i = 0; i < 2; ++i) {
        BitstreamNavigator nav;
        ASSERT_TRUE(nav.open(stream(names[i])));
        const TComPic* pic = nav.current();
        ASSERT_NE(pic, nullptr);
        const int ctu = int(pic->sps().maxCUWidth);
        // The same collector serves streams of different CTU sizes; the click at (ctu + 1, 1) lies
        // in the second CTU, hence the address text "1".
        collector.collect(pic, SelectionProbe { true, ctu + 1, 1 }, layers, selection, nullptr);
        viewsFor[i] = collector.scratchViewCount();
        // One view per depth of this picture's coding tree.
        EXPECT_EQ(viewsFor[i], pic->codingTables().totalDepth + 1) << names[i];
        // Every coding unit read through the views has a size of its own tree.
        int covered = 0;
        for (const OverlayRect& r : layers.qpRects) {
            EXPECT_LE(r.width, ctu) << names[i];
            // Summed QP rectangle areas must equal the picture area.
            covered += r.width * r.height;
        }
        EXPECT_EQ(covered, int(pic->picWidth() * pic->picHeight())) << names[i];
        EXPECT_EQ(selection.ctbAddrText, "1") << names[i];
    }
    // The two streams have different coding-tree depths, so their view counts must differ.
    EXPECT_NE(viewsFor[0], viewsFor[1]);
}

// Vector lines run from the unit's centre by the vector in whole samples,
// truncated toward zero: (-3, 2) quarter samples gives a zero-length line
// (no arrow) while the motion text keeps the quarter-sample values.
TEST(OverlayCollector, SubSampleVectorsGiveZeroLengthLinesAndKeepTheirText)
{
    BitstreamNavigator nav;
    ASSERT_TRUE(nav.open(stream("ra_main.bin")));
    int negativeSmall = 0;
    for (const TComPic* pic = nav.current(); pic; pic = nav.next()) {
        Collected c;
        c.run(pic);
        const OverlayLayers& l = c.layers;
        // One motion text and one list-0 line per prediction unit, in the same order.
        ASSERT_EQ(l.mvTexts.size(), l.puRects.size());
        ASSERT_EQ(l.mvLinesL0.size(), l.puRects.size());
        for (size_t i = 0; i < l.puRects.size(); ++i) {
            int h0 = 0, v0 = 0, h1 = 0, v1 = 0;
            // All four quarter-sample components must parse from the "L0: h, v\nL1: h, v" text.
            ASSERT_EQ(std::sscanf(l.mvTexts[i].c_str(), "L0: %d, %d\nL1: %d, %d", &h0, &v0, &h1, &v1), 4);
            const OverlayRect& r = l.puRects[i];
            // Integer division truncates toward zero: h0 = -3 gives -3 / 4 = 0, where an
            // arithmetic shift would give -1.
            const OverlayLine expected { r.x + r.width / 2, r.y + r.height / 2, r.x + r.width / 2 + h0 / 4,
                r.y + r.height / 2 + v0 / 4 };
            EXPECT_EQ(l.mvLinesL0[i], expected) << l.mvTexts[i];
            // Small vectors with a negative component are counted, and at least one must occur for
            // the test to mean anything.
            if ((h0 < 0 || v0 < 0) && h0 > -4 && h0 < 4 && v0 > -4 && v0 < 4) {
                negativeSmall++;
                EXPECT_EQ(l.mvLinesL0[i].x1, l.mvLinesL0[i].x2);
                EXPECT_EQ(l.mvLinesL0[i].y1, l.mvLinesL0[i].y2);
            }
        }
    }
    EXPECT_GT(negativeSmall, 0) << "no sub-sample vector with a negative component in the stream";
}

// The row converters against the per-sample one on random pictures of every
// chroma format and bit depth, in one band and in three (rows split across
// threads), with rows that are and are not whole kernel steps.
TEST(PictureToRgb, WholePictureMatchesPerSampleConversion)
{
    // A fixed seed keeps the random pictures the same on every run.
    std::mt19937 random(7);
    if (bestRgbKernel() != RgbKernel::Avx2)
        std::printf("no AVX2 on this processor: the plain kernel only\n");
    for (RgbKernel kernel : { RgbKernel::Plain, RgbKernel::Avx2 })
        for (int width : { 40, 48 })
            for (ChromaFormat format : { CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444 }) {
                for (int bitDepth : { 8, 9, 10, 12 }) {
                    for (int threads : { 1, 3 }) {
                        TComPicYuv yuv;
                        ASSERT_TRUE(yuv.create(width, 200, format, 8, 8, 1, false));
                        // Samples span the full range of the bit depth, e.g. 0 to 1023 at 10 bits.
                        std::uniform_int_distribution<int> sample(0, (1 << bitDepth) - 1);
                        for (int comp = 0; comp < yuv.validComponents(); ++comp)
                            for (int y = 0; y < yuv.height(comp); ++y)
                                for (int x = 0; x < yuv.width(comp); ++x)
                                    yuv.origin(comp)[y * yuv.stride(comp) + x] = Pel(sample(random));
                        // The output row stride equals the luma width.
                        std::vector<uint32_t> out(size_t(yuv.width(0)) * yuv.height(0));
                        convertPictureToRgb(yuv, bitDepth, out.data(), yuv.width(0), threads, kernel);
                        const int shift = bitDepth - 8;
                        // Monochrome pictures are checked against neutral chroma at their bit
                        // depth, e.g. 512 at 10 bits.
                        const int mid = 128 << shift;
                        for (int y = 0; y < yuv.height(0); ++y) {
                            for (int x = 0; x < yuv.width(0); ++x) {
                                const bool grey = format == CHROMA_400;
                                const int cx = grey ? 0 : x >> yuv.shiftX(1),
                                          cy = grey ? 0 : y >> yuv.shiftY(1);
                                const Rgb8 c = convertSampleToRgb(yuv.origin(0)[y * yuv.stride(0) + x],
                                    grey ? mid : yuv.origin(1)[cy * yuv.stride(1) + cx],
                                    grey ? mid : yuv.origin(2)[cy * yuv.stride(2) + cx], shift);
                                const uint32_t expected
                                    = 0xff000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
                                // ASSERT stops at the first wrong pixel so one fault does not
                                // print a message per sample.
                                ASSERT_EQ(out[size_t(y) * yuv.width(0) + x], expected)
                                    << "kernel " << int(kernel) << " width " << width << " format " << format
                                    << " depth " << bitDepth << " threads " << threads << " at " << x << ","
                                    << y;
                            }
                        }
                    }
                }
            }
}
