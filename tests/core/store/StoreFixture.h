#pragma once
// Shared helpers of the store tests: parameter sets of a chosen geometry and a
// slice stand-in that the pictures reach through the SliceAccess interface.

#include <cstdint>
#include <deque>
#include <memory>

#include "common/PictureList.h"
#include "common/TComPic.h"
#include "common/TComPicSliceAccess.h"

struct FakeSlice {
    int poc = 0;
    bool referenced = false;
    int sliceQp = 30;
    uint32_t sliceStartCtuTs = 0;
    int refCount[2] = {0, 0};
    TComPic* ref0[2] = {nullptr, nullptr};
};

// Slices are FakeSlice objects handed out as opaque TComSlice pointers.
class FakeSliceAccess : public SliceAccess {
public:
    static FakeSlice& of(TComSlice* slice) { return *reinterpret_cast<FakeSlice*>(slice); }

    TComSlice* createSlice() const override
    {
        ++created;
        return reinterpret_cast<TComSlice*>(new FakeSlice());
    }
    void destroySlice(TComSlice* slice) const override
    {
        ++destroyed;
        delete reinterpret_cast<FakeSlice*>(slice);
    }
    void initSlice(TComSlice& slice, const TComSPS&, const TComPPS&, const TComSlice* previous) const override
    {
        if (previous)
            reinterpret_cast<FakeSlice&>(slice) = reinterpret_cast<const FakeSlice&>(*previous);
    }
    int poc(const TComSlice& s) const override { return get(s).poc; }
    bool isReferenced(const TComSlice& s) const override { return get(s).referenced; }
    int sliceQp(const TComSlice& s) const override { return get(s).sliceQp; }
    uint32_t sliceStartCtuTs(const TComSlice& s) const override { return get(s).sliceStartCtuTs; }
    int activeRefCount(const TComSlice& s, int list) const override { return get(s).refCount[list]; }
    TComPic* refPic(const TComSlice& s, int list, int idx) const override
    {
        return idx == 0 ? get(s).ref0[list] : nullptr;
    }

    mutable int created = 0;
    mutable int destroyed = 0;

private:
    static const FakeSlice& get(const TComSlice& s) { return reinterpret_cast<const FakeSlice&>(s); }
};

// An SPS of the given size, CTU size and total depth (log2 sizes derived so
// that the depth is the coding depth down to 8x8 plus the transform depth).
TComSPS makeSps(uint32_t width, uint32_t height, uint32_t ctuSize, uint32_t totalDepth,
                int chromaFormatIdc = 1, uint32_t maxDecPicBuffering = 2);
TComPPS makePps(uint32_t qpDepth = 0, bool entropySync = false);
TComPPS makeTiledPps(std::vector<int32_t> columnWidths, std::vector<int32_t> rowHeights, bool uniform = false,
                     int columns = 0, int rows = 0);

// A picture owned by the test, created for sps/pps with the fake slices.
struct TestPicture {
    FakeSliceAccess access;
    std::unique_ptr<TComPic> pic{new TComPic()};

    bool create(const TComSPS& sps, const TComPPS& pps) { return pic->create(sps, pps, &access); }
    FakeSlice& slice(uint32_t idx = 0) { return FakeSliceAccess::of(pic->slice(idx)); }
    TComDataCU& ctu(uint32_t addr) { return *pic->getCtu(addr); }
    // initForCtu of every CTU with the picture's current slice.
    void initAll()
    {
        for (uint32_t a = 0; a < pic->picSym().ctuCount(); ++a)
            pic->getCtu(a)->initForCtu(pic.get(), a);
    }
};

// Raster unit index of the unit at (x, y) in units: Morton order computed
// directly by interleaving the coordinate bits.
uint32_t mortonIndex(uint32_t x, uint32_t y);
