#include "FilterReference.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Indexed by an averaged QP plus offset, clipped to 0..51; refFilterLumaSegment scales the entry
// by 2^(bitDepth - 8) to get beta.
const int kBetaPrime[52]
    = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20,
          22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64 };
// Indexed by a value clipped to 0..53; luma and chroma both scale the entry by 2^(bitDepth - 8) to
// get tc.
const int kTcPrime[54] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2,
    2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11, 13, 14, 16, 18, 20, 22, 24 };
// Chroma QP mapping for qPi 30..43 when chromaArrayType is 1; below 30 the value passes unchanged
// and above 43 it drops by 6.
const int kQpC420[14] = { 29, 30, 31, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37 };

// Arguments run (lo, hi, v), unlike std::clamp's (v, lo, hi).
int clip3(int lo, int hi, int v) { return std::min(hi, std::max(lo, v)); }

// Access to p_i / q_i of line k of an edge.
struct EdgeLine {
    // Held by reference, so p() and q() write straight into the caller's plane.
    RefPlane& plane;
    bool vertical;
    int x, y; // first Q sample of the line
    // Indices count away from the edge: for a vertical edge at x, p(0) is column x - 1 and p(3) is
    // column x - 4, so columns x - 4 to x + 3 must lie inside the plane.
    int& p(int i) { return vertical ? plane.at(x - 1 - i, y) : plane.at(x, y - 1 - i); }
    int& q(int i) { return vertical ? plane.at(x + i, y) : plane.at(x, y + i); }
};

// Line k runs parallel to the edge: row y + k for a vertical edge, column x + k for a horizontal
// one.
EdgeLine lineOf(RefPlane& plane, bool vertical, int x, int y, int k)
{
    return vertical ? EdgeLine { plane, true, x, y + k } : EdgeLine { plane, false, x + k, y };
}
} // namespace

void refFilterLumaSegment(RefPlane& plane, bool vertical, int x, int y, int bS, int qpP, int qpQ,
    int betaOffsetDiv2, int tcOffsetDiv2, int bitDepth, RefLumaDecisions* decisions, bool protectP,
    bool protectQ)
{
    // bS 0 leaves the segment untouched and adds nothing to decisions.
    if (bS == 0)
        return;
    // Average of both sides' QPs, rounded up: qpP 30 and qpQ 33 give 32.
    const int qPL = (qpQ + qpP + 1) >> 1;
    // Offsets count in steps of two, and the index is clipped into the table, so betaOffsetDiv2 6
    // adds 12 but saturates at entry 51; at 10 bits beta is four times the entry.
    const int beta = kBetaPrime[clip3(0, 51, qPL + (betaOffsetDiv2 * 2))] * (1 << (bitDepth - 8));
    // Each bS step above 1 adds 2 to the tc index.
    const int tc = kTcPrime[clip3(0, 53, qPL + 2 * (bS - 1) + (tcOffsetDiv2 * 2))] * (1 << (bitDepth - 8));
    const int maxValue = (1 << bitDepth) - 1;

    EdgeLine l0 = lineOf(plane, vertical, x, y, 0);
    EdgeLine l3 = lineOf(plane, vertical, x, y, 3);
    const int dp0 = std::abs(l0.p(2) - 2 * l0.p(1) + l0.p(0));
    const int dp3 = std::abs(l3.p(2) - 2 * l3.p(1) + l3.p(0));
    const int dq0 = std::abs(l0.q(2) - 2 * l0.q(1) + l0.q(0));
    const int dq3 = std::abs(l3.q(2) - 2 * l3.q(1) + l3.q(0));
    const int dpq0 = dp0 + dq0, dpq3 = dp3 + dq3;
    const int dp = dp0 + dp3, dq = dq0 + dq3;
    const int d = dpq0 + dpq3;
    // Too much activity means real detail: no line changes and the segment counts as none.
    if (d >= beta) {
        if (decisions)
            decisions->none++;
        return;
    }
    // Per-line strong test: activity (passed in doubled) below beta/4, both sides flat over four
    // samples, and a step p0 to q0 below about 2.5 tc (tc 4 gives 10).
    auto dSam = [&](EdgeLine& l, int dpq) {
        return dpq < (beta >> 2) && std::abs(l.p(3) - l.p(0)) + std::abs(l.q(0) - l.q(3)) < (beta >> 3)
            && std::abs(l.p(0) - l.q(0)) < ((5 * tc + 1) >> 1);
    };
    // Both checked lines must pass, and the outcome then applies to all four lines.
    const bool strong = dSam(l0, 2 * dpq0) && dSam(l3, 2 * dpq3);
    // The normal filter may also move p1 or q1 only when that side's activity is below 3/16 of
    // beta; beta 64 gives a limit of 12.
    const bool dEp = dp < ((beta + (beta >> 1)) >> 3);
    const bool dEq = dq < ((beta + (beta >> 1)) >> 3);
    // Counted once per segment that reaches a filter, not per line.
    if (decisions)
        (strong ? decisions->strong : decisions->normal)++;

    for (int k = 0; k < 4; k++) {
        EdgeLine l = lineOf(plane, vertical, x, y, k);
        const int p0 = l.p(0), p1 = l.p(1), p2 = l.p(2), p3 = l.p(3);
        const int q0 = l.q(0), q1 = l.q(1), q2 = l.q(2), q3 = l.q(3);
        // Unchanged positions start from their inputs so the write-back below leaves them as they
        // were.
        int np[3] = { p0, p1, p2 }, nq[3] = { q0, q1, q2 };
        if (strong) {
            // Every tap reads the saved originals, never a sample already rewritten on this line,
            // and each output stays within 2 tc of its input.
            np[0] = clip3(p0 - 2 * tc, p0 + 2 * tc, (p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
            np[1] = clip3(p1 - 2 * tc, p1 + 2 * tc, (p2 + p1 + p0 + q0 + 2) >> 2);
            np[2] = clip3(p2 - 2 * tc, p2 + 2 * tc, (2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
            nq[0] = clip3(q0 - 2 * tc, q0 + 2 * tc, (p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
            nq[1] = clip3(q1 - 2 * tc, q1 + 2 * tc, (p0 + q0 + q1 + q2 + 2) >> 2);
            nq[2] = clip3(q2 - 2 * tc, q2 + 2 * tc, (p0 + q0 + q1 + 3 * q2 + 2 * q3 + 4) >> 3);
        } else {
            // Rounded (9(q0 - p0) - 3(q1 - p1)) / 16: with p1 = p0 = 100 and q0 = q1 = 116 it is
            // (144 - 48 + 8) >> 4 = 6.
            int delta = (9 * (q0 - p0) - 3 * (q1 - p1) + 8) >> 4;
            // A delta of ten tc or more marks a real edge: only this line is skipped and the other
            // lines of the segment are still filtered.
            if (std::abs(delta) >= tc * 10)
                continue;
            // With tc 4 the delta of 6 above becomes 4, so p0 rises to 104 and q0 falls to 112.
            delta = clip3(-tc, tc, delta);
            np[0] = clip3(0, maxValue, p0 + delta);
            nq[0] = clip3(0, maxValue, q0 - delta);
            // p1 moves halfway towards the average of p2 and p0, shifted by delta, with the move
            // clipped to plus or minus tc/2.
            if (dEp)
                np[1] = clip3(
                    0, maxValue, p1 + clip3(-(tc >> 1), tc >> 1, (((p2 + p0 + 1) >> 1) - p1 + delta) >> 1));
            if (dEq)
                nq[1] = clip3(
                    0, maxValue, q1 + clip3(-(tc >> 1), tc >> 1, (((q2 + q0 + 1) >> 1) - q1 - delta) >> 1));
        }
        // A protected side keeps all its samples while the other side is still written, so
        // filtering can be one-sided.
        for (int i = 0; i < 3; i++) {
            if (!protectP)
                l.p(i) = np[i];
            if (!protectQ)
                l.q(i) = nq[i];
        }
    }
}

void refFilterChromaLine(RefPlane& plane, bool vertical, int x, int y, int qpP, int qpQ, int cQpPicOffset,
    int tcOffsetDiv2, int bitDepth, int chromaArrayType, bool protectP, bool protectQ)
{
    // The picture chroma offset is added after averaging and before the mapping below.
    const int qPi = ((qpQ + qpP + 1) >> 1) + cQpPicOffset;
    int qpC = qPi;
    // For chromaArrayType 1, qPi 35 maps to 33, 45 to 39, and 29 stays 29; other types only cap at
    // 51.
    if (chromaArrayType != 1)
        qpC = std::min(qPi, 51);
    else if (qPi > 43)
        qpC = qPi - 6;
    else if (qPi >= 30)
        qpC = kQpC420[qPi - 30];
    // Chroma is only filtered at bS 2, hence the fixed +2 in the tc index.
    const int tc = kTcPrime[clip3(0, 53, qpC + 2 + (tcOffsetDiv2 * 2))] * (1 << (bitDepth - 8));
    const int maxValue = (1 << bitDepth) - 1;
    EdgeLine l = lineOf(plane, vertical, x, y, 0);
    const int p0 = l.p(0), p1 = l.p(1), q0 = l.q(0), q1 = l.q(1);
    // Rounded ((q0 - p0) * 4 + p1 - q1) / 8 clipped to plus or minus tc: p1 = p0 = 50 and q0 = q1
    // = 58 give (32 - 8 + 4) >> 3 = 3.
    const int delta = clip3(-tc, tc, ((((q0 - p0) * 4) + p1 - q1 + 4) >> 3));
    if (!protectP)
        l.p(0) = clip3(0, maxValue, p0 + delta);
    if (!protectQ)
        l.q(0) = clip3(0, maxValue, q0 - delta);
}

// Filters the planes in place and returns the luma decision counts; whether chroma is filtered
// depends only on planes[1] holding samples.
RefLumaDecisions refDeblockIntraGrid(RefPlane planes[3], const RefIntraGrid& grid, const RefGridRules& rules)
{
    const auto& qpAt = rules.qpAt;
    RefLumaDecisions decisions;
    RefPlane& luma = planes[0];
    const bool chroma = !planes[1].samples.empty();
    // Pass 0 handles vertical edges of all planes before pass 1 handles horizontal ones, so
    // horizontal decisions read samples already filtered vertically; swapping the passes changes
    // the output.
    for (int pass = 0; pass < 2; pass++) {
        const bool vertical = pass == 0;
        // Luma: every coding unit edge on the 8 grid, in segments of four lines.
        const int across = vertical ? luma.width : luma.height;
        const int along = vertical ? luma.height : luma.width;
        // Edges sit at multiples of cuSize in luma; the picture border at 0 is never one, and for
        // cuSize 4 only every other edge passes the 8-grid test.
        for (int e = grid.cuSize; e < across; e += grid.cuSize) {
            if (e % 8 != 0)
                continue;
            // Each segment covers four lines, so the plane length along the edge is expected to be
            // a multiple of 4.
            for (int s = 0; s < along; s += 4) {
                const int x = vertical ? e : s, y = vertical ? s : e;
                if (!rules.edgeAllowed(vertical, x, y))
                    continue;
                // The P side is the sample just left of or above the edge; its QP and protection
                // come from there, Q's from (x, y).
                const int px = vertical ? x - 1 : x, py = vertical ? y : y - 1;
                // bS is always 2 because every edge here separates intra coding units.
                refFilterLumaSegment(luma, vertical, x, y, 2, qpAt(px, py), qpAt(x, y), grid.betaOffsetDiv2,
                    grid.tcOffsetDiv2, grid.bitDepthLuma, &decisions, rules.protectedAt(px, py),
                    rules.protectedAt(x, y));
            }
        }
        if (!chroma)
            continue;
        // Chroma: coding unit edges that fall on the chroma plane's own 8 grid, line by line.
        for (int c = 1; c <= 2; c++) {
            RefPlane& plane = planes[c];
            // sub maps a luma edge onto the chroma plane; the edge is filtered only if it lands on
            // a whole chroma sample on the chroma 8 grid. In 4:2:0, luma edge 16 becomes chroma 8
            // and is filtered, while luma edge 8 becomes chroma 4 and is skipped.
            const int sub = vertical ? grid.subW : grid.subH;
            const int subAlong = vertical ? grid.subH : grid.subW;
            const int alongC = vertical ? plane.height : plane.width;
            for (int e = grid.cuSize; e < across; e += grid.cuSize) {
                if (e % sub != 0 || (e / sub) % 8 != 0)
                    continue;
                for (int s = 0; s < alongC; s++) {
                    // Chroma line s maps back to luma by subAlong, and that luma position supplies
                    // QP, protection and edge permission.
                    const int lx = vertical ? e : s * subAlong, ly = vertical ? s * subAlong : e;
                    // The luma segment holding this line decides whether the edge is filtered.
                    if (!rules.edgeAllowed(vertical, vertical ? lx : lx & ~3, vertical ? ly & ~3 : ly))
                        continue;
                    // Both QPs are luma coding unit QPs; the Cb or Cr offset is applied inside
                    // refFilterChromaLine.
                    const int px = vertical ? lx - 1 : lx, py = vertical ? ly : ly - 1;
                    const int xc = vertical ? e / sub : s, yc = vertical ? s : e / sub;
                    refFilterChromaLine(plane, vertical, xc, yc, qpAt(px, py), qpAt(lx, ly),
                        c == 1 ? grid.cbQpOffset : grid.crQpOffset, grid.tcOffsetDiv2, grid.bitDepthChroma,
                        grid.chromaArrayType, rules.protectedAt(px, py), rules.protectedAt(lx, ly));
                }
            }
        }
    }
    return decisions;
}

// 1 when the sample is below both neighbours, 2 below one and equal to the other, 3 above one and
// equal to the other, 4 above both, and 0 when flat or between them; (5, 7, 5) gives 2.
int refEdgeCategory(int sample, int neighbourA, int neighbourB)
{
    const int below = (sample < neighbourA) + (sample < neighbourB);
    const int above = (sample > neighbourA) + (sample > neighbourB);
    if (below == 2)
        return 1;
    if (below == 1 && above == 0)
        return 2;
    if (above == 1 && below == 0)
        return 3;
    if (above == 2)
        return 4;
    return 0;
}
