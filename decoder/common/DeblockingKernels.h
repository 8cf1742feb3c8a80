#pragma once
#include "common/TypeDef.h"

// Arithmetic of the deblocking filter on one edge segment, independent of the picture
// structures. The same kernels serve vertical and horizontal edges through the geometry.

// One edge segment: q0 is the first Q-side sample of the first line; stepAcross goes from
// q0 to q1 (1 for a vertical edge, the stride for a horizontal one) and stepAlong from one
// line to the next. p_i = q0[-(i + 1) * stepAcross], q_i = q0[i * stepAcross].
// Luma kernels read p3..q3 and write at most p2..q2; chroma kernels read p1..q1 and write
// p0 and q0.
struct EdgeGeometry {
    Pel* q0;
    int stepAcross;
    int stepAlong;
};

// Edge between columns x - 1 and x, first line at row y.
EdgeGeometry verticalEdge(Pel* plane, int stride, int x, int y);
// Edge between rows y - 1 and y, first line at column x.
EdgeGeometry horizontalEdge(Pel* plane, int stride, int x, int y);

// One side of an edge for the boundary strength. refPic identifies the reference picture of
// each list (any value unique per picture, e.g. its index in the picture buffer; -1 when the
// list is unused); mv in quarter luma samples.
struct BoundarySide {
    bool intra = false;
    bool codedLuma = false; // non-zero luma coded block flag of its transform block
    int refPic[2] = { -1, -1 };
    int mvX[2] = { 0, 0 };
    int mvY[2] = { 0, 0 };
};
// 2: either side intra; 1: a transform edge with coded luma on either side, or different
// reference pictures or vector counts, or vectors of the same picture 4 or more quarter samples
// apart in either component; else 0. Lists do not matter, only the pictures referenced.
int deblockBoundaryStrength(const BoundarySide& p, const BoundarySide& q, bool transformEdge);

// Thresholds. qp is the averaged QP of the two sides; results are scaled to the bit depth.
int deblockLumaQp(int qpP, int qpQ);
int deblockBeta(int qp, int betaOffsetDiv2, int bitDepth);
int deblockTc(int qp, int bS, int tcOffsetDiv2, int bitDepth);
// QpC of a chroma edge from the two sides' luma QPs and the picture's cb or cr QP offset.
int deblockChromaQp(int qpP, int qpQ, int cQpPicOffset, int chromaArrayType);

// Decision for a luma segment of four lines: dE 0 (no filter), 1 (normal) or 2 (strong);
// dEp / dEq: the normal filter also modifies p1 / q1.
struct LumaEdgeDecision {
    int dE = 0;
    bool dEp = false;
    bool dEq = false;
};
LumaEdgeDecision decideLumaEdge(const EdgeGeometry& edge, int beta, int tc);

// Number of samples modified on each side, per line of a luma segment (0 for a protected
// side, or for a line the normal filter leaves alone).
struct FilteredWidth {
    int nDp[4] = { 0, 0, 0, 0 };
    int nDq[4] = { 0, 0, 0, 0 };
};

// Filters the four lines of a luma segment according to the decision. A protected side
// (PCM with loop filter disabled, transquant bypass) keeps its samples.
FilteredWidth filterLumaEdge(const EdgeGeometry& edge, const LumaEdgeDecision& decision, int tc, int bitDepth,
    bool protectP, bool protectQ);

// Chroma filter over 'lines' lines of an edge with boundary strength 2.
void filterChromaEdge(
    const EdgeGeometry& edge, int lines, int tc, int bitDepth, bool protectP, bool protectQ);

// Whole luma segment: thresholds from bS, QPs and slice offsets (those of the slice holding the
// Q side), decision and filtering. bS 0 leaves the samples alone.
struct LumaSegmentParams {
    int bS = 0;
    int qpP = 0;
    int qpQ = 0;
    int betaOffsetDiv2 = 0;
    int tcOffsetDiv2 = 0;
    int bitDepth = 8;
    bool protectP = false;
    bool protectQ = false;
};
FilteredWidth deblockLumaSegment(const EdgeGeometry& edge, const LumaSegmentParams& params);

// Whole chroma segment of one component: only bS 2 is filtered.
struct ChromaSegmentParams {
    int bS = 0;
    int qpP = 0; // luma QPs of the two sides
    int qpQ = 0;
    int cQpPicOffset = 0;
    int chromaArrayType = 1;
    int tcOffsetDiv2 = 0;
    int bitDepth = 8;
    bool protectP = false;
    bool protectQ = false;
};
void deblockChromaSegment(const EdgeGeometry& edge, int lines, const ChromaSegmentParams& params);
