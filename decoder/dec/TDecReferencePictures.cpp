/*
 * Implements reference picture management over a list of pictures, where each search reads a
 * picture's POC and referenced mark from its slice 0. findMissingReferences checks the current set
 * before decoding, and markReferencePictures updates the short-term, long-term and unreferenced
 * marks. buildReferenceLists gathers the used pictures into before, after and long-term groups,
 * lays out the initial lists and applies the list modification. storeReferencePocs must run after
 * the lists are built, because referencesPrecede reads the POCs it stores. Set counts go through
 * clamping helpers, so counts out of range never index past MAX_NUM_REF_PICS.
 */
#include "dec/TDecReferencePictures.h"

#include <algorithm>
#include <cstdlib>

#include "common/TComPic.h"

namespace {

const TComSlice* firstSlice(const TComPic& pic) { return pic.slice(0); }

// The mask keeps the low bitsForPOC bits, with the shift capped at 31. For example, 8 bits gives
// 255, so POCs 260 and 4 compare equal.
int64_t pocMask(uint32_t bitsForPOC) { return (int64_t(1) << std::min<uint32_t>(bitsForPOC, 31)) - 1; }

// Long-term POC match: the full POC with MSB, else the LSBs under the mask.
bool longTermPocMatches(int32_t picPoc, int32_t entryPoc, bool msbPresent, int64_t mask)
{
    if (msbPresent)
        return picPoc == entryPoc;
    return (int64_t(picPoc) & mask) == (int64_t(entryPoc) & mask);
}

// The set is laid out as [0, negative) for before-current entries, [negative, shortTerm) for
// after-current entries and [shortTerm, setSize) for long-term entries. Each count is clamped
// inside the previous one; for example, 5 pictures with 2 negative and 4 positive gives shortTerm
// 5, negative 2 and no long-term entries.
int setSize(const TComReferencePictureSet& rps)
{
    return std::min(std::max(rps.numberOfPictures, 0), MAX_NUM_REF_PICS);
}

int shortTermCount(const TComReferencePictureSet& rps)
{
    return std::min(std::max(rps.numberOfNegativePictures + rps.numberOfPositivePictures, 0), setSize(rps));
}

int negativeCount(const TComReferencePictureSet& rps)
{
    return std::min(std::max(rps.numberOfNegativePictures, 0), shortTermCount(rps));
}

// A picture of another size or sample format cannot serve the slice (spliced
// or damaged streams).
bool fitsSlice(const TComPic& pic, const TComSlice& slice)
{
    if (!slice.sps)
        return true;
    const TComSPS& held = pic.sps();
    const TComSPS& wanted = *slice.sps;
    return held.picWidthInLumaSamples == wanted.picWidthInLumaSamples
        && held.picHeightInLumaSamples == wanted.picHeightInLumaSamples
        && held.chromaFormatIdc == wanted.chromaFormatIdc && held.bitDepths[0] == wanted.bitDepths[0]
        && held.bitDepths[1] == wanted.bitDepths[1];
}

void prepareAsReference(TComPic& pic)
{
    // A picture still decoding fills its margins row by row, or is waited
    // for and then prepared (see TDecTop).
    if (pic.publishing() || pic.inFlight())
        return;
    if (TComPicYuv* planes = pic.reconstruction())
        if (!planes->isBorderExtended())
            planes->extendBorder();
}

// Pictures of the set the current picture uses, in list construction order.
struct CurrentReferences {
    TComPic* pictures[MAX_NUM_REF_PICS] = {};
    int count = 0;

    void append(TComPic* pic)
    {
        // Null pictures and pictures beyond capacity are dropped.
        if (pic && count < MAX_NUM_REF_PICS)
            pictures[count++] = pic;
    }
};

} // namespace

int32_t findMissingReferences(const PictureList& pictures, const TComSlice& slice, bool printMessages,
    int32_t randomAccessPoc, bool useRecoveryPoint, DecodeReport* log)
{
    // Messages need a report to log to, so a null log turns them off.
    printMessages = printMessages && log;
    const TComReferencePictureSet& rps = *slice.rps();
    const int32_t currentPoc = slice.poc;
    bool anyLost = false;
    bool anyRemoved = false;
    bool ruledOut = false;
    int32_t lostPoc = 0;

    // A missing used entry counts as lost and becomes the POC returned; a missing unused entry
    // only counts as removed.
    auto report = [&](bool longTerm, int32_t poc, bool used) {
        if (used) {
            if (printMessages)
                log->log(LogChannel::Note,
                    longTerm
                        ? "\nLong-term reference picture with POC = %3d is lost or not correctly decoded!"
                        : "\nShort-term reference picture with POC = %3d is lost or not correctly decoded!",
                    poc);
            anyLost = true;
            lostPoc = poc;
        } else {
            if (printMessages)
                log->log(LogChannel::Note,
                    longTerm ? "\nLong-term reference picture with POC = %3d seems to have been removed "
                               "or not correctly decoded."
                             : "\nShort-term reference picture with POC = %3d seems to have been removed "
                               "or not correctly decoded.",
                    poc);
            anyRemoved = true;
        }
    };
    // An available entry below the random-access POC while the current
    // picture is above it does not count under the recovery-point rule.
    auto recoveryRuledOut = [&](int32_t poc) {
        return useRecoveryPoint && poc < randomAccessPoc && currentPoc > randomAccessPoc;
    };

    // Long-term entries are checked first. The first pass accepts only pictures already marked
    // long-term; the second accepts any referenced picture with a matching POC and gives it the
    // long-term mark.
    for (int i = shortTermCount(rps); i < setSize(rps); i++) {
        bool available = false;
        for (const auto& pic : pictures) {
            const TComSlice* first = firstSlice(*pic);
            if (pic->isLongTerm() && first && first->referenced
                && longTermPocMatches(
                    first->poc, rps.POC[i], rps.checkLTMSB[i], pocMask(pic->sps().bitsForPOC))) {
                available = true;
                break;
            }
        }
        if (!available) {
            for (const auto& pic : pictures) {
                const TComSlice* first = firstSlice(*pic);
                if (first && first->referenced
                    && longTermPocMatches(
                        first->poc, rps.POC[i], rps.checkLTMSB[i], pocMask(pic->sps().bitsForPOC))) {
                    pic->setLongTerm(true);
                    available = true;
                    break;
                }
            }
        }
        // The POC that is checked and reported is the current POC plus deltaPOC, computed in 64
        // bits.
        const int32_t poc = int32_t(int64_t(currentPoc) + rps.deltaPOC[i]);
        if (available && recoveryRuledOut(poc)) {
            ruledOut = true;
        } else if (!available && poc >= randomAccessPoc) {
            report(true, poc, rps.used[i]);
        }
    }

    for (int i = 0; i < shortTermCount(rps); i++) {
        const int32_t poc = int32_t(int64_t(currentPoc) + rps.deltaPOC[i]);
        bool available = false;
        for (const auto& pic : pictures) {
            const TComSlice* first = firstSlice(*pic);
            // A short-term entry needs a picture without the long-term mark, with the exact POC,
            // and with a matching size and format.
            if (!pic->isLongTerm() && first && first->referenced && first->poc == poc
                && fitsSlice(*pic, slice)) {
                available = true;
                break;
            }
        }
        if (available && recoveryRuledOut(poc)) {
            ruledOut = true;
        } else if (!available && poc >= randomAccessPoc) {
            report(false, poc, rps.used[i]);
        }
    }

    // The results rank as lost, then ruled out, then removed. The +1 keeps a lost POC 0 apart from
    // the all-found 0; for example, lost POC 7 returns 8.
    if (anyLost)
        return int32_t(int64_t(lostPoc) + 1);
    if (ruledOut)
        return -1;
    return anyRemoved ? -2 : 0;
}

void markReferencePictures(const PictureList& pictures, const TComSlice& slice, bool noRaslOutputFlag)
{
    const TComReferencePictureSet& rps = *slice.rps();
    // On a refresh every referenced picture except the one holding this slice loses all its marks,
    // without the set being consulted.
    const bool refresh = noRaslOutputFlag || slice.isIDR() || slice.isBLA();
    for (const auto& pic : pictures) {
        TComSlice* first = pic->slice(0);
        if (!first || !first->referenced)
            continue;
        if (refresh) {
            if (first != &slice) {
                first->referenced = false;
                pic->setUsedByCurrent(false);
                pic->setLongTerm(false);
            }
            continue;
        }
        bool isReference = false;

        for (int i = 0; i < shortTermCount(rps); i++) {
            // The short-term comparison is done in 64 bits, and only pictures without the
            // long-term mark can match.
            if (!pic->isLongTerm() && int64_t(first->poc) == int64_t(slice.poc) + rps.deltaPOC[i]) {
                isReference = true;
                pic->setUsedByCurrent(rps.used[i]);
                pic->setLongTerm(false);
            }
        }
        const int64_t mask = pocMask(pic->sps().bitsForPOC);
        for (int i = shortTermCount(rps); i < setSize(rps); i++) {
            // Long-term entries match only pictures that already carry the long-term mark.
            if (pic->isLongTerm() && longTermPocMatches(first->poc, rps.POC[i], rps.checkLTMSB[i], mask)) {
                isReference = true;
                pic->setUsedByCurrent(rps.used[i]);
            }
        }

        // The picture with the slice's own POC keeps its marks even when the set does not name it.
        if (first->poc != slice.poc && !isReference) {
            first->referenced = false;
            pic->setUsedByCurrent(false);
            pic->setLongTerm(false);
        }
    }
}

void noteIrapPoc(const TComSlice& slice, int32_t& irapPoc, uint32_t& associatedIrapType)
{
    // Types 16 to 21 are the HEVC IRAP NAL unit types (BLA, IDR and CRA).
    if (slice.nalUnitType >= 16 && slice.nalUnitType <= 21) {
        irapPoc = slice.poc;
        associatedIrapType = slice.nalUnitType;
    }
}

TComPic* findShortTermReference(const PictureList& pictures, int32_t poc)
{
    for (const auto& pic : pictures) {
        const TComSlice* first = firstSlice(*pic);
        if (first && first->referenced && first->poc == poc)
            return pic.get();
    }
    return nullptr;
}

TComPic* findLongTermReference(
    const PictureList& pictures, const TComSlice& slice, int32_t poc, bool msbPresent)
{
    // Without an SPS the comparison uses 31 LSBs. When nothing matches, the fallback is the list's
    // first picture, which buildReferenceLists still checks with fitsSlice.
    const int64_t mask = pocMask(slice.sps ? slice.sps->bitsForPOC : 31);
    for (const auto& pic : pictures) {
        const TComSlice* first = firstSlice(*pic);
        if (first && first->poc != slice.poc && first->referenced
            && longTermPocMatches(first->poc, poc, msbPresent, mask))
            return pic.get();
    }
    return pictures.empty() ? nullptr : pictures.at(0);
}

void buildReferenceLists(const PictureList& pictures, TComSlice& slice, bool checkTotal)
{
    auto clearList = [&slice](int list) {
        std::fill(std::begin(slice.refPicList[list]), std::end(slice.refPicList[list]), nullptr);
        std::fill(std::begin(slice.isUsedAsLongTerm[list]), std::end(slice.isUsedAsLongTerm[list]), false);
    };
    auto clearAll = [&]() {
        clearList(REF_PIC_LIST_0);
        clearList(REF_PIC_LIST_1);
        slice.numRefIdx[REF_PIC_LIST_0] = 0;
        slice.numRefIdx[REF_PIC_LIST_1] = 0;
    };
    // Without checkTotal, an intra slice is cleared before any search. With checkTotal, the search
    // below still marks and prepares the pictures before clearing.
    if (!checkTotal && slice.isIntra()) {
        clearAll();
        return;
    }

    const TComReferencePictureSet& rps = *slice.rps();
    CurrentReferences before, after, longTerm;
    for (int i = 0; i < shortTermCount(rps); i++) {
        if (!rps.used[i])
            continue;
        TComPic* pic = findShortTermReference(pictures, int32_t(int64_t(slice.poc) + rps.deltaPOC[i]));
        if (!pic || !fitsSlice(*pic, slice))
            continue;
        pic->setLongTerm(false);
        prepareAsReference(*pic);
        (i < negativeCount(rps) ? before : after).append(pic);
    }
    // Long-term entries are gathered from the end of the set back to its first long-term entry.
    for (int i = setSize(rps) - 1; i >= shortTermCount(rps); i--) {
        if (!rps.used[i])
            continue;
        TComPic* pic = findLongTermReference(pictures, slice, rps.POC[i], rps.checkLTMSB[i]);
        if (!pic || !fitsSlice(*pic, slice))
            continue;
        pic->setLongTerm(true);
        prepareAsReference(*pic);
        longTerm.append(pic);
    }

    if (checkTotal && slice.isIntra()) {
        clearAll();
        return;
    }

    // Initial lists: list 0 before, after, long-term; list 1 after, before,
    // long-term. The three parts come from distinct entries of one set, so
    // they hold at most 16 pictures together.
    TComPic* initial[NUM_REF_PIC_LIST_01][MAX_NUM_REF_PICS] = {};
    // For example, with before {A,B}, after {C} and long-term {L}, list 0 is A B C L and list 1 is
    // C A B L.
    const int shortTerm = before.count + after.count;
    const int total = shortTerm + longTerm.count;
    for (int i = 0; i < before.count; i++) {
        initial[0][i] = before.pictures[i];
        initial[1][after.count + i] = before.pictures[i];
    }
    for (int i = 0; i < after.count; i++) {
        initial[0][before.count + i] = after.pictures[i];
        initial[1][i] = after.pictures[i];
    }
    for (int i = 0; i < longTerm.count; i++) {
        initial[0][shortTerm + i] = longTerm.pictures[i];
        initial[1][shortTerm + i] = longTerm.pictures[i];
    }
    slice.numPicTotalCurr = total;

    const int numLists = slice.isInterB() ? 2 : 1;
    for (int list = 0; list < NUM_REF_PIC_LIST_01; list++) {
        clearList(list);
        if (list >= numLists) {
            slice.numRefIdx[list] = 0;
            continue;
        }
        // numRefIdx is clamped to [0, MAX_NUM_REF]. When no pictures were found, the cleared
        // entries stay null.
        slice.numRefIdx[list] = std::min(std::max(slice.numRefIdx[list], 0), MAX_NUM_REF);
        if (total == 0)
            continue;
        const TComRefPicListModification& modification = slice.refPicListModification;
        for (int r = 0; r < slice.numRefIdx[list]; r++) {
            // Without modification the initial list repeats; for example, total 3 and numRefIdx 5
            // give indices 0,1,2,0,1. A modification index is capped at total - 1, and indices at
            // or beyond shortTerm are marked long-term.
            int index = modification.refPicListModificationFlag[list]
                ? int(std::min<uint32_t>(modification.refPicSetIdx[list][r], uint32_t(total - 1)))
                : r % total;
            slice.refPicList[list][r] = initial[list][index];
            slice.isUsedAsLongTerm[list][r] = index >= shortTerm;
        }
    }
}

void storeReferencePocs(TComSlice& slice)
{
    for (int list = 0; list < NUM_REF_PIC_LIST_01; list++) {
        // Only active entries are stored, capped at MAX_REF_LIST_SIZE; a null entry stores POC 0.
        const int count = std::min(std::max(slice.numRefIdx[list], 0), MAX_REF_LIST_SIZE);
        for (int i = 0; i < count; i++) {
            const TComPic* pic = slice.refPicList[list][i];
            const TComSlice* first = pic ? firstSlice(*pic) : nullptr;
            slice.refPOCList[list][i] = first ? first->poc : 0;
        }
    }
}

bool referencesPrecede(const TComSlice& slice)
{
    for (int list = 0; list < NUM_REF_PIC_LIST_01; list++) {
        const int count = std::min(std::max(slice.numRefIdx[list], 0), MAX_REF_LIST_SIZE);
        for (int i = 0; i < count; i++)
            if (slice.refPOCList[list][i] > slice.poc)
                return false;
    }
    return true;
}

TComPic* findClosestPicture(const PictureList& pictures, int32_t lostPoc, int32_t pilotPoc)
{
    // The first pass finds the smallest non-zero distance from pictures other than the pilot, so
    // pictures 1000000 or more away never qualify. The second pass returns the first picture at
    // that distance.
    int64_t closest = 1000000;
    for (const auto& pic : pictures) {
        const TComSlice* first = firstSlice(*pic);
        if (!first)
            continue;
        const int64_t distance = std::llabs(int64_t(first->poc) - lostPoc);
        if (distance < closest && distance != 0 && first->poc != pilotPoc)
            closest = distance;
    }
    for (const auto& pic : pictures) {
        const TComSlice* first = firstSlice(*pic);
        if (first && first->poc != pilotPoc && std::llabs(int64_t(first->poc) - lostPoc) == closest)
            return pic.get();
    }
    return nullptr;
}
