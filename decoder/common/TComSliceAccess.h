#pragma once
// The slice operations pictures and the CTU store use, implemented on
// TComSlice. The decoder top owns one and hands it to its PictureList;
// it holds no state.

#include "common/TComPicSliceAccess.h"

class TComSliceAccess : public SliceAccess {
public:
    TComSlice* createSlice() const override;
    void destroySlice(TComSlice* slice) const override;
    // The new slice starts from initial values and, with a previous slice,
    // takes over its values (not its record); it refers to the given copies.
    void initSlice(
        TComSlice& slice, const TComSPS& sps, const TComPPS& pps, const TComSlice* previous) const override;

    int poc(const TComSlice& slice) const override;
    bool isReferenced(const TComSlice& slice) const override;
    int sliceQp(const TComSlice& slice) const override;
    uint32_t sliceStartCtuTs(const TComSlice& slice) const override;
    int activeRefCount(const TComSlice& slice, int list) const override;
    TComPic* refPic(const TComSlice& slice, int list, int refIdx) const override;
};
