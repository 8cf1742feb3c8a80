// Boundary strength of an edge from the coding data of its two sides.
#include "common/DeblockingKernels.h"

#include <gtest/gtest.h>

namespace {
// Distinct arbitrary values stored in refPic.
const int A = 3, B = 7, C = 9; // reference picture identities

// Only the intra flag is set; every other field keeps BoundarySide's default.
BoundarySide intra()
{
    BoundarySide s;
    s.intra = true;
    return s;
}

// Fills a single list; the other list keeps its default, which the cases below use as a side with
// one vector.
BoundarySide uni(int list, int pic, int mvX, int mvY, bool codedLuma = false)
{
    BoundarySide s;
    s.refPic[list] = pic;
    s.mvX[list] = mvX;
    s.mvY[list] = mvY;
    s.codedLuma = codedLuma;
    return s;
}

BoundarySide bi(int pic0, int mvX0, int mvY0, int pic1, int mvX1, int mvY1)
{
    BoundarySide s;
    s.refPic[0] = pic0;
    s.refPic[1] = pic1;
    s.mvX[0] = mvX0;
    s.mvY[0] = mvY0;
    s.mvX[1] = mvX1;
    s.mvY[1] = mvY1;
    return s;
}
} // namespace

TEST(BoundaryStrength, FromModesResidualsAndMotion)
{
    // Across these cases, coded luma counts only on a transform edge, and vectors 4 apart in
    // either component give 1 while 3 apart in both give 0. Two-vector sides are paired by
    // picture, so swapping lists together with their vectors changes nothing. When both vectors
    // point to the same picture, either pairing may match.
    struct Case {
        const char* what;
        BoundarySide p, q;
        bool transformEdge;
        int bS;
    } cases[] = {
        { "intra P", intra(), uni(0, A, 0, 0), false, 2 },
        { "intra Q", uni(0, A, 0, 0), intra(), true, 2 },
        { "coded luma on a transform edge", uni(0, A, 0, 0, true), uni(0, A, 0, 0), true, 1 },
        { "coded luma, prediction edge only", uni(0, A, 0, 0, true), uni(0, A, 0, 0), false, 0 },
        { "vectors 3 apart", uni(0, A, 0, 0), uni(0, A, 3, 0), true, 0 },
        { "vectors 4 apart horizontally", uni(0, A, 0, 0), uni(0, A, 4, 0), true, 1 },
        { "vectors 4 apart vertically", uni(0, A, 0, 0), uni(0, A, 0, -4), true, 1 },
        { "vectors 3 apart in both components", uni(0, A, 0, 0), uni(0, A, -3, 3), true, 0 },
        { "same picture through the other list", uni(0, A, 5, 5), uni(1, A, 5, 5), true, 0 },
        { "different pictures", uni(0, A, 5, 5), uni(0, B, 5, 5), true, 1 },
        { "one vector against two", uni(0, A, 0, 0), bi(A, 0, 0, B, 0, 0), true, 1 },
        { "bi, same pictures and vectors", bi(A, 1, 2, B, 3, 4), bi(A, 1, 2, B, 3, 4), true, 0 },
        { "bi, one vector 4 apart", bi(A, 1, 2, B, 3, 4), bi(A, 1, 2, B, 7, 4), true, 1 },
        { "bi, lists swapped with their vectors", bi(A, 1, 2, B, 30, 40), bi(B, 30, 40, A, 1, 2), true, 0 },
        { "bi, lists swapped, vectors not", bi(A, 1, 2, B, 30, 40), bi(B, 1, 2, A, 30, 40), true, 1 },
        { "bi, different second picture", bi(A, 0, 0, B, 0, 0), bi(A, 0, 0, C, 0, 0), true, 1 },
        { "bi on one picture, crossed pairing matches", bi(A, 0, 0, A, 8, 0), bi(A, 8, 0, A, 0, 0), true, 0 },
        { "bi on one picture, straight pairing matches", bi(A, 0, 0, A, 8, 0), bi(A, 1, 0, A, 9, 0), true,
            0 },
        { "bi on one picture, neither pairing matches", bi(A, 0, 0, A, 8, 0), bi(A, 8, 0, A, 4, 0), true, 1 },
    };
    // Each case also runs with P and Q swapped and must give the same strength.
    for (const Case& c : cases) {
        EXPECT_EQ(deblockBoundaryStrength(c.p, c.q, c.transformEdge), c.bS) << c.what;
        EXPECT_EQ(deblockBoundaryStrength(c.q, c.p, c.transformEdge), c.bS) << c.what << " (swapped)";
    }
}
