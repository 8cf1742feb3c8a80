#pragma once
// What the picture and its CTU store need from the slice class. The picture
// holds its slices through this interface only, so that it depends on no
// more of TComSlice than these operations; the slice module supplies the
// implementation and the decoder top hands it to the PictureList.

#include <cstdint>

class TComPic;
class TComPPS;
class TComSPS;
class TComSlice;

class SliceAccess {
public:
    virtual ~SliceAccess() = default;

    virtual TComSlice* createSlice() const = 0;
    virtual void destroySlice(TComSlice* slice) const = 0;
    // Prepares a slice just appended to a picture from the picture's SPS and
    // PPS copies and, when there is one, the state of the picture's previous slice.
    virtual void initSlice(
        TComSlice& slice, const TComSPS& sps, const TComPPS& pps, const TComSlice* previous) const = 0;

    virtual int poc(const TComSlice& slice) const = 0;
    virtual bool isReferenced(const TComSlice& slice) const = 0;
    virtual int sliceQp(const TComSlice& slice) const = 0;
    // Tile-scan address of the first CTU of the slice (not of the segment).
    virtual uint32_t sliceStartCtuTs(const TComSlice& slice) const = 0;
    virtual int activeRefCount(const TComSlice& slice, int list) const = 0;
    virtual TComPic* refPic(const TComSlice& slice, int list, int refIdx) const = 0;
};
