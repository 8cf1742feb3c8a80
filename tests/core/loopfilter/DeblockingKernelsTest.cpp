// Deblocking decisions and filters on hand-built edges; expected samples worked out by hand.
#include "common/DeblockingKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {
// Eight samples across the edge: p3 p2 p1 p0 | q0 q1 q2 q3.
using Profile = std::array<int, 8>;

// An 8 x 4 block with a vertical edge between columns 3 and 4 (or its transpose, a 4 x 8
// block with a horizontal edge between rows 3 and 4), inside a border that must never change.
class EdgeBlock {
public:
    // A 2-sample border of -7 surrounds an 8x8 area; the block uses 8 x 4 or 4 x 8 of it,
    // depending on direction.
    static const int kBorder = 2, kSize = 8 + 2 * kBorder, kStride = kSize;

    // For a vertical edge each profile becomes a row, and for a horizontal edge a column, so the
    // same profiles test both directions.
    EdgeBlock(bool vertical, const std::array<Profile, 4>& lines)
        : m_vertical(vertical)
    {
        m_samples.fill(-7);
        for (int k = 0; k < 4; k++)
            for (int i = 0; i < 8; i++)
                at(k, i) = static_cast<Pel>(lines[k][i]);
    }
    EdgeGeometry edge()
    {
        // origin is the block's first sample, inside the border.
        Pel* origin = &m_samples[kBorder * kStride + kBorder];
        return m_vertical ? verticalEdge(origin, kStride, 4, 0) : horizontalEdge(origin, kStride, 0, 4);
    }
    Profile line(int k)
    {
        Profile p;
        for (int i = 0; i < 8; i++)
            p[i] = at(k, i);
        return p;
    }
    // Only cells outside the block are checked; a filter writing past the block in either
    // direction shows up as a non-zero count.
    int borderChanges() const
    {
        int changed = 0;
        for (int y = 0; y < kSize; y++)
            for (int x = 0; x < kSize; x++) {
                const bool inside = y >= kBorder && x >= kBorder
                    && (m_vertical ? (y < kBorder + 4 && x < kBorder + 8)
                                   : (y < kBorder + 8 && x < kBorder + 4));
                changed += !inside && m_samples[y * kStride + x] != -7;
            }
        return changed;
    }

private:
    // Sample i (0 = p3 .. 7 = q3) of line k.
    Pel& at(int k, int i)
    {
        // i runs across the edge and k along it: for a vertical edge i is the column, for a
        // horizontal one the row.
        const int x = m_vertical ? i : k, y = m_vertical ? k : i;
        return m_samples[(y + kBorder) * kStride + x + kBorder];
    }
    bool m_vertical;
    std::array<Pel, kSize * kSize> m_samples;
};

std::string describe(const Profile& p)
{
    std::string s;
    for (int v : p)
        s += std::to_string(v) + " ";
    return s;
}

// The two step profiles are flat on each side with a jump of 10 or 20 between p0 and q0; kTexture
// alternates by 40, so its second differences are large on both sides.
const Profile kStep10 = { 100, 100, 100, 100, 110, 110, 110, 110 };
const Profile kStep20 = { 100, 100, 100, 100, 120, 120, 120, 120 };
const Profile kTexture = { 100, 140, 100, 140, 100, 140, 100, 140 };
} // namespace

TEST(Deblocking, LumaDecisionAndFilterOnBothEdgeDirections)
{
    // In these cases dE 0, 1 and 2 mean no filter, normal and strong. nDp and nDq are the number
    // of samples changed per line on each side, 0 on a protected side.
    struct Case {
        const char* what;
        Profile in;
        int beta, tc;
        bool protectP, protectQ;
        int dE;
        bool dEp, dEq;
        Profile out;
        int nDp, nDq;
    } cases[] = {
        { "flat step: strong", kStep10, 36, 5, false, false, 2, true, true,
            { 100, 101, 103, 104, 106, 108, 109, 110 }, 3, 3 },
        { "texture: not filtered", kTexture, 36, 5, false, false, 0, false, false, kTexture, 0, 0 },
        { "step too high for strong: normal, tc clips delta 8 to 5", kStep20, 36, 5, false, false, 1, true,
            true, { 100, 100, 102, 105, 115, 118, 120, 120 }, 2, 2 },
        { "bent p side: normal with p1 kept", { 100, 100, 104, 100, 120, 120, 120, 120 }, 36, 5, false, false,
            1, false, true, { 100, 100, 104, 105, 115, 118, 120, 120 }, 1, 2 },
        { "slight curvature: doubled dpq 10 >= beta / 4 rules out strong",
            { 103, 100, 100, 105, 112, 112, 112, 112 }, 36, 5, false, false, 1, false, true,
            { 103, 100, 100, 107, 110, 111, 112, 112 }, 1, 2 },
        { "real edge: delta 38 >= 10 tc, left alone", { 100, 100, 100, 100, 200, 200, 200, 200 }, 36, 3,
            false, false, 1, true, true, { 100, 100, 100, 100, 200, 200, 200, 200 }, 0, 0 },
        { "beta 0 never filters", kStep10, 0, 5, false, false, 0, false, false, kStep10, 0, 0 },
        { "strong with protected P", kStep10, 36, 5, true, false, 2, true, true,
            { 100, 100, 100, 100, 106, 108, 109, 110 }, 0, 3 },
        { "normal with protected Q", kStep20, 36, 5, false, true, 1, true, true,
            { 100, 100, 102, 105, 120, 120, 120, 120 }, 2, 0 },
    };
    // Every line gets the same profile, so all four must come out identical; dEp and dEq are only
    // compared when some filtering was decided.
    for (const Case& c : cases) {
        for (bool vertical : { true, false }) {
            SCOPED_TRACE(std::string(c.what) + (vertical ? " (vertical)" : " (horizontal)"));
            EdgeBlock block(vertical, { c.in, c.in, c.in, c.in });
            const LumaEdgeDecision decision = decideLumaEdge(block.edge(), c.beta, c.tc);
            EXPECT_EQ(decision.dE, c.dE);
            if (decision.dE != 0) {
                EXPECT_EQ(decision.dEp, c.dEp);
                EXPECT_EQ(decision.dEq, c.dEq);
            }
            const FilteredWidth width
                = filterLumaEdge(block.edge(), decision, c.tc, 8, c.protectP, c.protectQ);
            for (int k = 0; k < 4; k++) {
                EXPECT_EQ(block.line(k), c.out) << "line " << k << ": " << describe(block.line(k));
                EXPECT_EQ(width.nDp[k], c.nDp);
                EXPECT_EQ(width.nDq[k], c.nDq);
            }
            EXPECT_EQ(block.borderChanges(), 0);
        }
    }
}

TEST(Deblocking, DecisionFromLinesZeroAndThreeAppliesToAllFour)
{
    // Lines 1 and 2 are textured, but the segment decides on lines 0 and 3 (flat): all four
    // lines get the strong filter, the textured ones held within +-2 tc of their input.
    EdgeBlock block(true, { kStep10, kTexture, kTexture, kStep10 });
    const LumaEdgeDecision decision = decideLumaEdge(block.edge(), 36, 5);
    ASSERT_EQ(decision.dE, 2);
    filterLumaEdge(block.edge(), decision, 5, 8, false, false);
    const Profile strongStep = { 100, 101, 103, 104, 106, 108, 109, 110 };
    // Each of p2 .. q2 on the textured lines moves by exactly 2 tc = 10, the clip limit; p3 and q3
    // keep their input.
    const Profile clippedTexture = { 100, 130, 110, 130, 110, 130, 110, 140 };
    EXPECT_EQ(block.line(0), strongStep);
    EXPECT_EQ(block.line(1), clippedTexture) << describe(block.line(1));
    EXPECT_EQ(block.line(2), clippedTexture);
    EXPECT_EQ(block.line(3), strongStep);
}

TEST(Deblocking, ThresholdHelpers)
{
    // The two QPs are averaged with upward rounding: (20 + 21 + 1) >> 1 = 21, and (-3 + 0 + 1) >>
    // 1 = -1 with the arithmetic shift.
    EXPECT_EQ(deblockLumaQp(20, 21), 21);
    EXPECT_EQ(deblockLumaQp(-3, 0), -1);

    struct BetaCase {
        int qp, offsetDiv2, bitDepth, beta;
    } betas[] = { { 15, 0, 8, 0 }, { 16, 0, 8, 6 }, { 37, 0, 8, 36 }, { 29, 0, 8, 20 }, { 25, 6, 8, 36 },
        { 51, 3, 8, 64 }, { 10, -6, 8, 0 }, { 37, 0, 10, 144 }, { 37, 0, 12, 576 } };
    // The offset counts twice: QP 25 + 2 * 6 = 37 gives 36, and 51 + 6 stays at the QP 51 value
    // 64. Results below QP 16 are 0, and other bit depths scale by 1 << (bitDepth - 8): 144 at 10
    // bits, 576 at 12.
    for (const BetaCase& c : betas)
        EXPECT_EQ(deblockBeta(c.qp, c.offsetDiv2, c.bitDepth), c.beta)
            << "qp " << c.qp << " offset " << c.offsetDiv2 << " depth " << c.bitDepth;

    struct TcCase {
        int qp, bS, offsetDiv2, bitDepth, tc;
    } tcs[] = { { 17, 1, 0, 8, 0 }, { 18, 1, 0, 8, 1 }, { 37, 1, 0, 8, 4 }, { 37, 2, 0, 8, 5 },
        { 37, 2, -1, 8, 4 }, { 51, 2, 6, 8, 24 }, { 53, 1, 0, 8, 24 }, { 0, 2, -6, 8, 0 },
        { 37, 2, 0, 10, 20 }, { 37, 2, 0, 12, 80 } };
    // bS 2 adds 2 to the QP and the offset counts twice, so QP 37, bS 2, offset -1 gives 37 + 2 -
    // 2 = 37 and the bS 1 value 4. QP 53, and 51 + 2 + 12, both give 24; 10 and 12 bits multiply
    // by 4 and 16.
    for (const TcCase& c : tcs)
        EXPECT_EQ(deblockTc(c.qp, c.bS, c.offsetDiv2, c.bitDepth), c.tc)
            << "qp " << c.qp << " bS " << c.bS << " offset " << c.offsetDiv2 << " depth " << c.bitDepth;

    struct ChromaQpCase {
        int qpP, qpQ, offset, chromaArrayType, qpC;
    } chroma[] = { { 20, 20, -3, 1, 17 }, { 29, 30, 0, 1, 29 }, { 30, 31, 0, 1, 30 }, { 40, 40, 3, 1, 37 },
        { 37, 37, 0, 1, 34 }, { 50, 50, 2, 1, 46 }, { 50, 50, 4, 2, 51 }, { 37, 37, 0, 3, 37 },
        { -5, -5, 0, 1, -5 } };
    // For type 1 the rounded average plus offset is mapped: 29 and 30 average to 30 and map to 29,
    // 37 maps to 34, and 40 + 3 maps to 37. Type 3 keeps 37, type 2 caps 50 + 4 at 51, and -5
    // passes through unchanged.
    for (const ChromaQpCase& c : chroma)
        EXPECT_EQ(deblockChromaQp(c.qpP, c.qpQ, c.offset, c.chromaArrayType), c.qpC)
            << c.qpP << "/" << c.qpQ << " + " << c.offset << " type " << c.chromaArrayType;
}

TEST(Deblocking, LumaSegmentFromStrengthQpAndOffsets)
{
    // Strong filtering on kStep10 needs the step of 10 to be below (5 tc + 1) >> 1: 13 with tc 5,
    // but exactly 10 with tc 4, so bS 1 falls back to the normal filter.
    struct Case {
        const char* what;
        LumaSegmentParams params;
        Profile in, out;
    } cases[] = {
        { "bS 2, QP 37: beta 36, tc 5, strong", { 2, 37, 37, 0, 0, 8, false, false }, kStep10,
            { 100, 101, 103, 104, 106, 108, 109, 110 } },
        { "bS 1: tc 4 is too small for strong", { 1, 37, 37, 0, 0, 8, false, false }, kStep10,
            { 100, 100, 102, 104, 106, 108, 110, 110 } },
        { "bS 2 with tc offset -2: same as bS 1", { 2, 37, 37, 0, -2, 8, false, false }, kStep10,
            { 100, 100, 102, 104, 106, 108, 110, 110 } },
        { "bS 0 leaves the edge", { 0, 37, 37, 0, 0, 8, false, false }, kStep10, kStep10 },
        { "low QP: tc 1, p1/q1 deltas clip to 0", { 2, 20, 21, 0, 0, 8, false, false }, kStep10,
            { 100, 100, 100, 101, 109, 110, 110, 110 } },
        { "10-bit: beta and tc scaled, strong", { 2, 37, 37, 0, 0, 10, false, false },
            { 400, 400, 400, 400, 440, 440, 440, 440 }, { 400, 405, 410, 415, 425, 430, 435, 440 } },
        { "bS 2 with protected Q", { 2, 37, 37, 0, 0, 8, false, true }, kStep10,
            { 100, 101, 103, 104, 110, 110, 110, 110 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Horizontal edges only here; the direction itself is covered by the tests above.
        EdgeBlock block(false, { c.in, c.in, c.in, c.in });
        deblockLumaSegment(block.edge(), c.params);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(block.line(k), c.out) << describe(block.line(k));
    }
}

TEST(Deblocking, ChromaFilter)
{
    // Profile p1 p0 | q0 q1 sits at positions 2..5 of the line.
    const Profile in = { 0, 0, 100, 100, 120, 120, 0, 0 };
    // The chroma tc follows the chroma QP: QpC 34 gives tc 4, so the delta of 8 moves p0 and q0 to
    // 104 and 116, while QpC 37 gives tc 5 and 105, 115. A tc of 10 leaves the delta unclipped.
    struct Case {
        const char* what;
        ChromaSegmentParams params;
        int lines;
        int p0, q0;
    } cases[] = {
        // delta = (20 * 4 + 100 - 120 + 4) >> 3 = 8, clipped to tc
        { "4:2:0, QP 37 -> QpC 34, tc 4", { 2, 37, 37, 0, 1, 0, 8, false, false }, 4, 104, 116 },
        { "cb offset +6 -> QpC 37, tc 5", { 2, 37, 37, 6, 1, 0, 8, false, false }, 4, 105, 115 },
        { "4:4:4, QP 37 -> QpC 37, tc 5", { 2, 37, 37, 0, 3, 0, 8, false, false }, 4, 105, 115 },
        { "tc 10 from the tc offset: unclipped delta 8", { 2, 37, 37, 6, 1, 3, 8, false, false }, 4, 108,
            112 },
        { "bS 1 is not filtered in chroma", { 1, 37, 37, 0, 1, 0, 8, false, false }, 4, 100, 120 },
        { "protected P", { 2, 37, 37, 0, 1, 0, 8, true, false }, 4, 100, 116 },
        { "two lines only", { 2, 37, 37, 0, 1, 0, 8, false, false }, 2, 104, 116 },
    };
    for (const Case& c : cases) {
        for (bool vertical : { true, false }) {
            SCOPED_TRACE(std::string(c.what) + (vertical ? " (vertical)" : " (horizontal)"));
            EdgeBlock block(vertical, { in, in, in, in });
            deblockChromaSegment(block.edge(), c.lines, c.params);
            for (int k = 0; k < 4; k++) {
                // Lines at or past c.lines must come back unchanged, and only p0 and q0 change on
                // the others.
                Profile expected = in;
                if (k < c.lines) {
                    expected[3] = c.p0;
                    expected[4] = c.q0;
                }
                EXPECT_EQ(block.line(k), expected) << "line " << k << ": " << describe(block.line(k));
            }
            EXPECT_EQ(block.borderChanges(), 0);
        }
    }
}
