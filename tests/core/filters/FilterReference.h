#pragma once
// Straightforward per-sample models of the in-loop filter equations, written
// from the equations themselves, to compute expected pictures.

#include <cstdint>
#include <functional>
#include <vector>

// One plane of w x h samples without margins.
struct RefPlane {
    int width = 0;
    int height = 0;
    std::vector<int> samples;
    RefPlane() = default;
    RefPlane(int w, int h)
        : width(w)
        , height(h)
        , samples(size_t(w) * h, 0)
    {
    }
    int& at(int x, int y) { return samples[size_t(y) * width + x]; }
    int at(int x, int y) const { return samples[size_t(y) * width + x]; }
};

// How often each luma decision was taken, so tests can show they exercised both filters.
struct RefLumaDecisions {
    int none = 0;
    int normal = 0;
    int strong = 0;
};

// Luma edge segment of four lines starting at (x, y): vertical edges lie between
// columns x - 1 and x, horizontal ones between rows y - 1 and y.
// A protected side keeps its samples.
void refFilterLumaSegment(RefPlane& plane, bool vertical, int x, int y, int bS, int qpP, int qpQ,
    int betaOffsetDiv2, int tcOffsetDiv2, int bitDepth, RefLumaDecisions* decisions = nullptr,
    bool protectP = false, bool protectQ = false);

// One chroma line across an edge with bS 2.
void refFilterChromaLine(RefPlane& plane, bool vertical, int x, int y, int qpP, int qpQ, int cQpPicOffset,
    int tcOffsetDiv2, int bitDepth, int chromaArrayType, bool protectP = false, bool protectQ = false);

// Deblocking of a picture made only of intra coding units of one size: every coding
// unit edge on the 8-sample grid of a plane gets bS 2. qpAt gives the QP of the
// coding unit holding a luma sample. Chroma planes (subW, subH) may be empty.
struct RefIntraGrid {
    int cuSize = 8;
    int bitDepthLuma = 8;
    int bitDepthChroma = 8;
    int betaOffsetDiv2 = 0;
    int tcOffsetDiv2 = 0;
    int cbQpOffset = 0;
    int crQpOffset = 0;
    int chromaArrayType = 1;
    int subW = 2;
    int subH = 2;
};
// Luma positions throughout: qpAt(x, y) is the QP of the coding unit holding the
// sample, edgeAllowed(vertical, x, y) whether the edge segment whose first Q sample
// is (x, y) is filtered at all, protectedAt(x, y) whether the sample must keep its value.
struct RefGridRules {
    std::function<int(int, int)> qpAt;
    std::function<bool(bool, int, int)> edgeAllowed = [](bool, int, int) { return true; };
    std::function<bool(int, int)> protectedAt = [](int, int) { return false; };
};
RefLumaDecisions refDeblockIntraGrid(RefPlane planes[3], const RefIntraGrid& grid, const RefGridRules& rules);

// Edge offset category (0..4) of a sample from its two neighbours along the class direction.
int refEdgeCategory(int sample, int neighbourA, int neighbourB);
