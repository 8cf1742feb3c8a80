/*
 * Implements the deblocking arithmetic of one edge segment on raw sample pointers: boundary
 * strength from the two sides' prediction data, beta and tc thresholds from averaged QPs, the luma
 * on/strong decision from the segment's first and fourth lines, and filters that rewrite samples
 * in place. deblockLumaSegment and deblockChromaSegment chain these in that order. The Line view
 * lets the same kernels walk vertical and horizontal edges, and a protected side is read but never
 * written.
 */
#include "common/DeblockingKernels.h"

#include "common/Dequant.h"
#include "common/LoopFilterTables.h"

#include <cstdlib>

namespace {
inline int clip3(int lo, int hi, int v) { return v < lo ? lo : (v > hi ? hi : v); }

// Samples of one line across the edge: p[i] and q[i], i = 0..3.
struct Line {
    // q0 is the Q sample next to the edge; P samples lie at negative multiples of step, so p(0) is
    // the sample just across the edge.
    Pel* q0;
    int step;
    int p(int i) const { return q0[-(i + 1) * step]; }
    int q(int i) const { return q0[i * step]; }
    void setP(int i, int v) const { q0[-(i + 1) * step] = static_cast<Pel>(v); }
    void setQ(int i, int v) const { q0[i * step] = static_cast<Pel>(v); }
};

// Line k starts k steps along the edge; its step stays the across direction.
inline Line lineOf(const EdgeGeometry& edge, int k)
{
    return Line { edge.q0 + k * edge.stepAlong, edge.stepAcross };
}

// |p2 - 2 p1 + p0| is zero on a straight ramp and grows with texture on that side.
inline int secondDifferenceP(const Line& l) { return std::abs(l.p(2) - 2 * l.p(1) + l.p(0)); }

inline int secondDifferenceQ(const Line& l) { return std::abs(l.q(2) - 2 * l.q(1) + l.q(0)); }

// Strong filter decision for one line, dpq already doubled.
bool strongLine(const Line& l, int dpq, int beta, int tc)
{
    // All three tests must hold: low doubled curvature, flat runs p3..p0 and q0..q3, and a step
    // across the edge below (5 tc + 1) >> 1; with tc 4 that step must stay under 10.
    return dpq < (beta >> 2) && std::abs(l.p(3) - l.p(0)) + std::abs(l.q(0) - l.q(3)) < (beta >> 3)
        && std::abs(l.p(0) - l.q(0)) < ((5 * tc + 1) >> 1);
}

void strongFilter(const Line& l, int tc, bool protectP, bool protectQ)
{
    // Every new value is computed from these saved originals, so writing p0 cannot feed into the q
    // results.
    const int p0 = l.p(0), p1 = l.p(1), p2 = l.p(2), p3 = l.p(3);
    const int q0 = l.q(0), q1 = l.q(1), q2 = l.q(2), q3 = l.q(3);
    const int tc2 = 2 * tc;
    if (!protectP) {
        l.setP(0, clip3(p0 - tc2, p0 + tc2, (p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3));
        l.setP(1, clip3(p1 - tc2, p1 + tc2, (p2 + p1 + p0 + q0 + 2) >> 2));
        l.setP(2, clip3(p2 - tc2, p2 + tc2, (2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3));
    }
    if (!protectQ) {
        l.setQ(0, clip3(q0 - tc2, q0 + tc2, (p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3));
        l.setQ(1, clip3(q1 - tc2, q1 + tc2, (p0 + q0 + q1 + q2 + 2) >> 2));
        l.setQ(2, clip3(q2 - tc2, q2 + tc2, (p0 + q0 + q1 + 3 * q2 + 2 * q3 + 4) >> 3));
    }
}

// Returns false when the line is left alone (|delta| >= 10 tc).
bool normalFilter(
    const Line& l, int tc, int maxValue, bool modifyP1, bool modifyQ1, bool protectP, bool protectQ)
{
    const int p0 = l.p(0), p1 = l.p(1), p2 = l.p(2);
    const int q0 = l.q(0), q1 = l.q(1), q2 = l.q(2);
    // E.g. p1 = p0 = 100 and q0 = q1 = 110 give (90 - 30 + 8) >> 4 = 4; with tc 2 it clips to 2,
    // making p0 102 and q0 108.
    int delta = (9 * (q0 - p0) - 3 * (q1 - p1) + 8) >> 4;
    if (std::abs(delta) >= tc * 10)
        return false;
    delta = clip3(-tc, tc, delta);
    // p1 and q1 move by at most half of tc, rounded down.
    const int tcHalf = tc >> 1;
    if (!protectP) {
        l.setP(0, clip3(0, maxValue, p0 + delta));
        if (modifyP1) {
            const int deltaP = clip3(-tcHalf, tcHalf, (((p2 + p0 + 1) >> 1) - p1 + delta) >> 1);
            l.setP(1, clip3(0, maxValue, p1 + deltaP));
        }
    }
    if (!protectQ) {
        l.setQ(0, clip3(0, maxValue, q0 - delta));
        if (modifyQ1) {
            const int deltaQ = clip3(-tcHalf, tcHalf, (((q2 + q0 + 1) >> 1) - q1 - delta) >> 1);
            l.setQ(1, clip3(0, maxValue, q1 + deltaQ));
        }
    }
    return true;
}
} // namespace

// stepAcross 1 walks a row across the edge; stepAlong, the stride, moves one row down per line.
EdgeGeometry verticalEdge(Pel* plane, int stride, int x, int y)
{
    return EdgeGeometry { plane + y * stride + x, 1, stride };
}

// Here crossing the edge moves one row down and the lines follow one another along the row.
EdgeGeometry horizontalEdge(Pel* plane, int stride, int x, int y)
{
    return EdgeGeometry { plane + y * stride + x, stride, 1 };
}

namespace {
// Four quarter samples is one luma sample; either component reaching that counts as different.
bool vectorsDiffer(const BoundarySide& a, int listA, const BoundarySide& b, int listB)
{
    return std::abs(a.mvX[listA] - b.mvX[listB]) >= 4 || std::abs(a.mvY[listA] - b.mvY[listB]) >= 4;
}

// Lists in use, 0 to 2; a list counts when its refPic is non-negative.
int vectorCount(const BoundarySide& side) { return (side.refPic[0] >= 0) + (side.refPic[1] >= 0); }
} // namespace

// The checks run in order: intra first, then coded luma on a transform edge, then the count of
// vectors, and only then the pictures and vectors themselves.
int deblockBoundaryStrength(const BoundarySide& p, const BoundarySide& q, bool transformEdge)
{
    if (p.intra || q.intra)
        return 2;
    if (transformEdge && (p.codedLuma || q.codedLuma))
        return 1;
    const int count = vectorCount(p);
    if (count != vectorCount(q))
        return 1;
    // Each side's single vector may sit in either list; e.g. p in list 0 and q in list 1 both on
    // picture 5 compare p.mv[0] with q.mv[1].
    if (count == 1) {
        const int lp = p.refPic[0] >= 0 ? 0 : 1;
        const int lq = q.refPic[0] >= 0 ? 0 : 1;
        if (p.refPic[lp] != q.refPic[lq])
            return 1;
        return vectorsDiffer(p, lp, q, lq) ? 1 : 0;
    }
    if (count == 0)
        return 0;
    // Two vectors each: the same pair of pictures is required.
    const bool sameOrder = p.refPic[0] == q.refPic[0] && p.refPic[1] == q.refPic[1];
    const bool swapped = p.refPic[0] == q.refPic[1] && p.refPic[1] == q.refPic[0];
    if (!sameOrder && !swapped)
        return 1;
    // With two distinct pictures the pairing is fixed by which picture each vector refers to.
    if (p.refPic[0] != p.refPic[1]) {
        // Two different pictures: compare the vectors that refer to the same picture.
        if (sameOrder)
            return vectorsDiffer(p, 0, q, 0) || vectorsDiffer(p, 1, q, 1) ? 1 : 0;
        return vectorsDiffer(p, 0, q, 1) || vectorsDiffer(p, 1, q, 0) ? 1 : 0;
    }
    // Both vectors of both sides refer to one picture: either pairing may match.
    const bool straight = !vectorsDiffer(p, 0, q, 0) && !vectorsDiffer(p, 1, q, 1);
    const bool crossed = !vectorsDiffer(p, 0, q, 1) && !vectorsDiffer(p, 1, q, 0);
    return straight || crossed ? 0 : 1;
}

// Rounded average; 30 and 33 give 32.
int deblockLumaQp(int qpP, int qpQ) { return (qpP + qpQ + 1) >> 1; }

int deblockBeta(int qp, int betaOffsetDiv2, int bitDepth)
{
    const int q = clip3(0, 51, qp + 2 * betaOffsetDiv2);
    // The table value is multiplied by 2^(bitDepth - 8), e.g. by 4 at 10 bits.
    return g_betaTable[q] * (1 << (bitDepth - 8));
}

int deblockTc(int qp, int bS, int tcOffsetDiv2, int bitDepth)
{
    // bS 2 raises the index by 2, so the clip reaches 53 rather than 51.
    const int q = clip3(0, 53, qp + 2 * (bS - 1) + 2 * tcOffsetDiv2);
    return g_tcTable[q] * (1 << (bitDepth - 8));
}

int deblockChromaQp(int qpP, int qpQ, int cQpPicOffset, int chromaArrayType)
{
    // E.g. luma QPs 30 and 33 with offset 2 give qPi 34, which the 4:2:0 mapping turns into 33.
    return chromaQpFromIndex(((qpP + qpQ + 1) >> 1) + cQpPicOffset, chromaArrayType);
}

// Only the first and fourth lines are measured, but the decision covers all four; d at or above
// beta leaves dE at 0.
LumaEdgeDecision decideLumaEdge(const EdgeGeometry& edge, int beta, int tc)
{
    LumaEdgeDecision decision;
    const Line line0 = lineOf(edge, 0);
    const Line line3 = lineOf(edge, 3);
    const int dp0 = secondDifferenceP(line0), dq0 = secondDifferenceQ(line0);
    const int dp3 = secondDifferenceP(line3), dq3 = secondDifferenceQ(line3);
    const int dpq0 = dp0 + dq0;
    const int dpq3 = dp3 + dq3;
    const int d = dpq0 + dpq3;
    if (d >= beta)
        return decision;
    const bool strong = strongLine(line0, 2 * dpq0, beta, tc) && strongLine(line3, 2 * dpq3, beta, tc);
    decision.dE = strong ? 2 : 1;
    // One and a half beta over 8, e.g. 12 for beta 64; a smooth side under it lets the normal
    // filter also change p1 or q1.
    const int sideThreshold = (beta + (beta >> 1)) >> 3;
    decision.dEp = dp0 + dp3 < sideThreshold;
    decision.dEq = dq0 + dq3 < sideThreshold;
    return decision;
}

FilteredWidth filterLumaEdge(const EdgeGeometry& edge, const LumaEdgeDecision& decision, int tc, int bitDepth,
    bool protectP, bool protectQ)
{
    FilteredWidth width;
    if (decision.dE == 0)
        return width;
    const int maxValue = (1 << bitDepth) - 1;
    // Strong lines always report 3 samples per side; normal lines report 1 or 2, or 0 when
    // normalFilter declined the line.
    for (int k = 0; k < 4; k++) {
        const Line line = lineOf(edge, k);
        int nDp = 0, nDq = 0;
        if (decision.dE == 2) {
            strongFilter(line, tc, protectP, protectQ);
            nDp = nDq = 3;
        } else if (normalFilter(line, tc, maxValue, decision.dEp, decision.dEq, protectP, protectQ)) {
            nDp = decision.dEp ? 2 : 1;
            nDq = decision.dEq ? 2 : 1;
        }
        // A protected side reports 0 even though the filter still read its samples.
        width.nDp[k] = protectP ? 0 : nDp;
        width.nDq[k] = protectQ ? 0 : nDq;
    }
    return width;
}

// Every line is filtered with no decision; e.g. p1 = p0 = 100 and q0 = q1 = 108 give (32 - 8 + 4)
// >> 3 = 3, so p0 becomes 103 and q0 105 when tc is at least 3.
void filterChromaEdge(const EdgeGeometry& edge, int lines, int tc, int bitDepth, bool protectP, bool protectQ)
{
    const int maxValue = (1 << bitDepth) - 1;
    for (int k = 0; k < lines; k++) {
        const Line l = lineOf(edge, k);
        const int p0 = l.p(0), p1 = l.p(1), q0 = l.q(0), q1 = l.q(1);
        const int delta = clip3(-tc, tc, ((((q0 - p0) * 4) + p1 - q1 + 4) >> 3));
        if (!protectP)
            l.setP(0, clip3(0, maxValue, p0 + delta));
        if (!protectQ)
            l.setQ(0, clip3(0, maxValue, q0 - delta));
    }
}

FilteredWidth deblockLumaSegment(const EdgeGeometry& edge, const LumaSegmentParams& params)
{
    // Zero strength returns all-zero widths without touching the samples.
    if (params.bS <= 0)
        return FilteredWidth();
    const int qp = deblockLumaQp(params.qpP, params.qpQ);
    const int beta = deblockBeta(qp, params.betaOffsetDiv2, params.bitDepth);
    const int tc = deblockTc(qp, params.bS, params.tcOffsetDiv2, params.bitDepth);
    const LumaEdgeDecision decision = decideLumaEdge(edge, beta, tc);
    return filterLumaEdge(edge, decision, tc, params.bitDepth, params.protectP, params.protectQ);
}

void deblockChromaSegment(const EdgeGeometry& edge, int lines, const ChromaSegmentParams& params)
{
    if (params.bS != 2)
        return;
    const int qpC = deblockChromaQp(params.qpP, params.qpQ, params.cQpPicOffset, params.chromaArrayType);
    // Chroma tc always uses strength 2, the only one let through above.
    const int tc = deblockTc(qpC, 2, params.tcOffsetDiv2, params.bitDepth);
    filterChromaEdge(edge, lines, tc, params.bitDepth, params.protectP, params.protectQ);
}
