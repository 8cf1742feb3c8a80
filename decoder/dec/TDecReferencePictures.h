#pragma once
// Reference picture management for the current slice: availability of the
// pictures its reference picture set names, reference marking of the picture
// list and the two reference picture lists.
//
// The POC of a picture is the POC of its slice 0; a picture without slices
// takes part in no search.

#include <cstdint>

#include "common/PictureList.h"
#include "common/TComSlice.h"
#include "report/DecodeReport.h"

constexpr int32_t RANDOM_ACCESS_POC_UNSET = 2147483647;

// Checks every picture of the slice's set against the list, long-term entries
// first. A long-term entry matched only by a picture without the long-term
// mark gives that picture the mark. Entries below randomAccessPoc are ignored.
// Returns the POC + 1 of the last missing used entry; else -1 when the
// recovery-point rule ruled an entry out; else -2 when only entries the
// picture does not use are missing; else 0. With printMessages, each missing
// entry gives a note line in the log of the given report.
int32_t findMissingReferences(const PictureList& pictures, const TComSlice& slice, bool printMessages,
    int32_t randomAccessPoc, bool useRecoveryPoint, DecodeReport* log = nullptr);

// Marks the pictures of the list as short-term, long-term or no longer
// referenced according to the slice's set. A picture whose POC equals the
// slice's keeps its marks, except at an IDR or BLA picture (or any IRAP
// picture decoded with NoRaslOutputFlag): there every picture but the one
// holding this slice loses them, so that a picture of an earlier coded video
// sequence with the same POC cannot stay a reference.
void markReferencePictures(
    const PictureList& pictures, const TComSlice& slice, bool noRaslOutputFlag = false);

// For an IRAP slice: the IRAP POC becomes its POC and the associated IRAP type
// its NAL unit type; otherwise nothing changes.
void noteIrapPoc(const TComSlice& slice, int32_t& irapPoc, uint32_t& associatedIrapType);

// Builds list 0 and, for B slices, list 1 with the used-as-long-term marks.
// References the list lacks are left out of the initial lists; entries that
// have no picture to take (no used reference found) stay null, and a
// list_entry_lX beyond the initial list takes its last picture.
void buildReferenceLists(const PictureList& pictures, TComSlice& slice, bool checkTotal);

// Reference POC list = POC of each active list entry (0 for a null entry).
void storeReferencePocs(TComSlice& slice);

// True when no active reference of either list follows the slice in POC order.
bool referencesPrecede(const TComSlice& slice);

// First picture of the list with a referenced slice 0 and the given POC, or
// null. (A picture no longer referenced may share the POC, e.g. one of an
// earlier coded video sequence.)
TComPic* findShortTermReference(const PictureList& pictures, int32_t poc);

// First picture other than the current one (POC differs from the slice's)
// with a referenced slice 0 and a matching POC, compared in its LSBs (bits of
// the slice's SPS) unless msbPresent; without a match the first picture of the
// list (null for an empty list).
TComPic* findLongTermReference(
    const PictureList& pictures, const TComSlice& slice, int32_t poc, bool msbPresent);

// The picture a substitute for lostPoc copies: the smallest non-zero POC
// distance to lostPoc among pictures whose POC differs from pilotPoc, the
// first in list order among equals; null when none qualifies.
TComPic* findClosestPicture(const PictureList& pictures, int32_t lostPoc, int32_t pilotPoc);
