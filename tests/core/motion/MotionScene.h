#pragma once
// A 64x64 picture in 32x32 CTUs of 4x4 units (2 x 2 CTUs) with reference
// pictures, whose motion fields and reference lists the tests fill by hand.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "common/TComDataCU.h"
#include "common/TComMotionDerivation.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "common/TComSliceAccess.h"

struct MotionScene {
    MotionScene();

    // A picture of the scene with the given POC; its CTUs are prepared by initCtus.
    TComPic& addPicture(int poc);
    static TComSlice& sliceOf(TComPic& pic) { return *pic.slice(0); }

    // Reference list of a slice: pictures, POCs, long-term marks and active count.
    static void setList(TComSlice& slice, RefPicList list, std::initializer_list<TComPic*> pictures,
        std::initializer_list<bool> longTerm = {});
    // Only the reference POCs and long-term marks of a list (enough for a
    // collocated picture's slice).
    static void setListPocs(TComSlice& slice, RefPicList list, std::initializer_list<int> pocs,
        std::initializer_list<bool> longTerm = {});

    // initForCtu of every CTU of every picture; call after the slices are set.
    void initCtus();

    // Writes prediction mode, inter direction and motion over the units of a
    // luma rectangle of pic (an entry of a list the direction does not use is
    // written unused); units without a PartMode get 2Nx2N.
    static void fillMotion(TComPic& pic, int x, int y, int w, int h, int dir, const MotionEntry& l0,
        const MotionEntry& l1 = MotionEntry(), int predMode = MODE_INTER);
    static void fillPartMode(TComPic& pic, int x, int y, int w, int h, int partMode);

    // Marks the CU at (x, y) of the current picture inter with the given mode
    // and size and returns a view of it attached as the parser attaches it.
    TComDataCU& attachCu(int x, int y, int size, int partMode);
    // First unit of PU puIdx relative to the attached CU.
    uint32_t puFirstUnit(uint32_t puIdx) const;

    TComSliceAccess access;
    TComSPS sps;
    TComPPS pps;
    std::vector<std::unique_ptr<TComPic>> pictures;
    TComPic* current = nullptr;
    TComDataCU view;
};

// Merge candidate list as returned by getInterMergeCandidates.
struct MergeList {
    MotionEntry entries[kMaxMergeCandidates][2];
    uint8_t dirs[kMaxMergeCandidates] = {};
    int count = -1;
};

MergeList mergeCandidates(const TComDataCU& cu, uint32_t puFirstUnit, uint32_t puIdx, int wantedIndex = -1);

inline MotionEntry entry(int hor, int ver, int refIdx)
{
    return MotionEntry { MotionVector(hor, ver), refIdx };
}

bool sameEntry(const MotionEntry& a, const MotionEntry& b);
