/*
 * Implements the slice-access interface by forwarding to TComSlice, so code holding only that
 * interface can create, initialise and query slices.
 */
#include "common/TComSliceAccess.h"

#include "common/TComSlice.h"

TComSlice* TComSliceAccess::createSlice() const { return new TComSlice(); }

void TComSliceAccess::destroySlice(TComSlice* slice) const { delete slice; }

void TComSliceAccess::initSlice(
    TComSlice& slice, const TComSPS& sps, const TComPPS& pps, const TComSlice* previous) const
{
    // Reset comes first, then the copy from the previous slice; the parameter-set pointers are set
    // last so they point at the sets passed here and not at the previous slice's.
    slice.initSlice();
    if (previous)
        slice.copySliceInfo(*previous);
    slice.sps = &sps;
    slice.pps = &pps;
}

int TComSliceAccess::poc(const TComSlice& slice) const { return slice.poc; }

bool TComSliceAccess::isReferenced(const TComSlice& slice) const { return slice.referenced; }

int TComSliceAccess::sliceQp(const TComSlice& slice) const { return slice.sliceQp; }

uint32_t TComSliceAccess::sliceStartCtuTs(const TComSlice& slice) const { return slice.addresses.sliceStart; }

int TComSliceAccess::activeRefCount(const TComSlice& slice, int list) const
{
    return list == REF_PIC_LIST_0 || list == REF_PIC_LIST_1 ? slice.numRefIdx[list] : 0;
}

TComPic* TComSliceAccess::refPic(const TComSlice& slice, int list, int refIdx) const
{
    // Indices at or past the active count give null, even though the list array holds more
    // entries.
    if ((list != REF_PIC_LIST_0 && list != REF_PIC_LIST_1) || refIdx >= slice.numRefIdx[list])
        return nullptr;
    return slice.refPic(RefPicList(list), refIdx);
}
