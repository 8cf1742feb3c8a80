// Reference picture availability, marking and list construction on a
// PictureList of small pictures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/PictureList.h"
#include "common/TComSlice.h"
#include "common/TComSliceAccess.h"
#include "dec/TDecReferencePictures.h"

namespace {

// One long-term entry of the reference picture set: poc is matched against the full POC when msb
// is set and against the POC LSBs otherwise, as the tests below expect; used marks it as used by
// the current picture.
struct LongTermEntry {
    int32_t poc;
    bool msb;
    bool used;
};

// 64x64 pictures with 32x32 CTUs and 8 POC bits, so POC LSBs are POC mod 256 (258 gives 2, 300
// gives 44); every maxDecPicBuffering entry is set to 17.
class ReferencePictures : public ::testing::Test {
protected:
    ReferencePictures()
    {
        sps.picWidthInLumaSamples = 64;
        sps.picHeightInLumaSamples = 64;
        sps.maxCUWidth = sps.maxCUHeight = 32;
        sps.maxTotalCUDepth = 3;
        sps.bitsForPOC = 8;
        for (uint32_t& n : sps.maxDecPicBuffering)
            n = 17;
        current.sps = &sps;
    }

    // A decoded picture in list order.
    TComPic* addPicture(int32_t poc, bool longTerm = false, bool referenced = true)
    {
        // Takes a buffer from the picture list and sets its POC and reference flag through slice
        // 0, its long-term mark, and its reconstructed state.
        TComPic* pic = pictures.obtainBuffer(sps, pps, 0);
        pic->slice(0)->poc = poc;
        pic->slice(0)->referenced = referenced;
        pic->setLongTerm(longTerm);
        pic->setReconstructed(true);
        return pic;
    }

    // The current slice's set: short-term deltas (negative ones first) with
    // their used flags, then long-term entries stored from the top down.
    void setReferences(int32_t poc, const std::vector<int>& deltas, const std::vector<bool>& used,
        const std::vector<LongTermEntry>& longTerm = {})
    {
        current.poc = poc;
        TComReferencePictureSet& rps = current.localRPS;
        // Resetting the set drops entries and counts left by the previous call, since the
        // fixture's slice is reused across cases.
        rps = TComReferencePictureSet();
        // Short-term entries fill positions 0 to n-1 and are counted as negative or positive by
        // the sign of their delta.
        for (size_t i = 0; i < deltas.size(); i++) {
            rps.deltaPOC[i] = deltas[i];
            rps.used[i] = used[i];
            (deltas[i] < 0 ? rps.numberOfNegativePictures : rps.numberOfPositivePictures)++;
        }
        const int offset = int(deltas.size());
        for (size_t k = 0; k < longTerm.size(); k++) {
            // Long-term entries fill from the top down: with one delta and two long-term entries,
            // entry 0 goes to position 2 and entry 1 to position 1.
            const int j = offset + int(longTerm.size() - 1 - k);
            rps.POC[j] = longTerm[k].poc;
            rps.deltaPOC[j] = longTerm[k].poc - poc;
            rps.checkLTMSB[j] = longTerm[k].msb;
            rps.used[j] = longTerm[k].used;
        }
        rps.numberOfLongtermPictures = int(longTerm.size());
        rps.numberOfPictures = offset + int(longTerm.size());
    }

    // Refreshes refPOCList from refPicList before reading; an empty slot shows as -1000 so tables
    // can tell it from a real POC.
    std::vector<int32_t> listPocs(RefPicList list)
    {
        storeReferencePocs(current);
        std::vector<int32_t> pocs;
        for (int i = 0; i < current.numRefIdx[list]; i++)
            pocs.push_back(current.refPicList[list][i] ? current.refPOCList[list][i] : -1000);
        return pocs;
    }

    TComSPS sps;
    TComPPS pps;
    TComSliceAccess access;
    // Declared after access, so access is constructed before the list takes its address.
    PictureList pictures { &access };
    TComSlice current;
};

// The table expects that a lost used picture returns its POC plus one (lost 5 gives 6), a lost
// unused one returns -2, and nothing lost returns 0. With a random-access POC of 8, the missing 7
// and 5 lie below it and are not reported. With messages off nothing is logged but 8 is still
// returned. When long-term 2 and short-term 7 are both lost, 8 comes from the short-term check,
// which runs last.
TEST_F(ReferencePictures, MissingReferencesAreReportedAndTheLastLostOneReturned)
{
    struct Case {
        const char* name;
        std::vector<int> deltas;
        std::vector<bool> used;
        std::vector<LongTermEntry> longTerm;
        int32_t randomAccessPoc;
        bool print;
        int32_t result;
        std::string output;
    };
    // Pictures 0, 4 (long-term) and 6; current POC 8.
    const Case cases[] = {
        { "all present", { -2, -8 }, { true, true }, { { 4, true, true } }, 0, true, 0, "" },
        { "short-term used", { -2, -3 }, { true, true }, {}, 0, true, 6,
            "\nShort-term reference picture with POC =   5 is lost or not correctly decoded!" },
        { "short-term not used", { -1, -2 }, { false, true }, {}, 0, true, -2,
            "\nShort-term reference picture with POC =   7 seems to have been removed or not correctly "
            "decoded." },
        { "long-term used", { -2 }, { true }, { { 3, true, true } }, 0, true, 4,
            "\nLong-term reference picture with POC =   3 is lost or not correctly decoded!" },
        { "long-term not used", { -2 }, { true }, { { 1, true, false } }, 0, true, -2,
            "\nLong-term reference picture with POC =   1 seems to have been removed or not correctly "
            "decoded." },
        { "below the random-access POC", { -1, -3 }, { true, true }, {}, 8, true, 0, "" },
        { "messages off", { -1 }, { true }, {}, 0, false, 8, "" },
        { "short-term examined after long-term", { -1 }, { true }, { { 2, true, true } }, 0, true, 8,
            "\nLong-term reference picture with POC =   2 is lost or not correctly decoded!"
            "\nShort-term reference picture with POC =   7 is lost or not correctly decoded!" },
    };
    for (const Case& c : cases) {
        // Each case rebuilds pictures 0, 4 and 6, so long-term marks changed by an earlier call do
        // not carry over.
        pictures.clear();
        addPicture(0);
        addPicture(4, true);
        addPicture(6);
        setReferences(8, c.deltas, c.used, c.longTerm);
        std::string logged;
        DecodeReport log;
        log.setLogSink([&logged](LogChannel, const std::string& text) { logged += text; });
        const int32_t result
            = findMissingReferences(pictures, current, c.print, c.randomAccessPoc, false, &log);
        EXPECT_EQ(logged, c.output) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// POC 258 has LSBs 2, so the long-term entry 2 without MSB matches it, turns it long-term and
// returns 0. With MSB set, 2 must equal the full POC, so 258 does not match and 3 reports lost POC
// 2.
TEST_F(ReferencePictures, LongTermEntryMatchedByLsbsMakesAShortTermPictureLongTerm)
{
    TComPic* pic = addPicture(258);
    setReferences(300, {}, {}, { { 2, false, true } });
    EXPECT_EQ(findMissingReferences(pictures, current, true, 0, false), 0);
    EXPECT_TRUE(pic->isLongTerm());

    // With MSB the full POC must match.
    pic->setLongTerm(false);
    setReferences(300, {}, {}, { { 2, true, true } });
    EXPECT_EQ(findMissingReferences(pictures, current, true, 0, false), 3);
    EXPECT_FALSE(pic->isLongTerm());
}

// Current POC 4 names 3 (used), 1 (not used) and 5 (used) as short-term and 2 as long-term.
// Pictures outside the set lose their reference flag, and 5 is dropped because it is long-term
// while the set names it only as short-term. The current picture stays referenced.
TEST_F(ReferencePictures, MarkingKeepsTheSetsPicturesAndDropsTheRest)
{
    TComPic* p0 = addPicture(0);
    TComPic* p1 = addPicture(1);
    TComPic* p2 = addPicture(2, true);
    TComPic* p3 = addPicture(3);
    TComPic* p5 = addPicture(5, true); // long-term, named only as short-term
    TComPic* self = addPicture(4);
    // Preset so the table shows that marking clears usedByCurrent on a picture outside the set.
    p0->setUsedByCurrent(true);
    setReferences(4, { -1, -3, 1 }, { true, false, true }, { { 2, true, true } });
    markReferencePictures(pictures, current);

    struct Expected {
        TComPic* pic;
        const char* name;
        bool referenced, usedByCurrent, longTerm;
    };
    const Expected table[] = {
        { p0, "0", false, false, false },
        { p1, "1", true, false, false },
        { p2, "2", true, true, true },
        { p3, "3", true, true, false },
        { p5, "5", false, false, false },
        { self, "current", true, false, false },
    };
    for (const Expected& e : table) {
        EXPECT_EQ(e.pic->slice(0)->referenced, e.referenced) << e.name;
        EXPECT_EQ(e.pic->usedByCurrent(), e.usedByCurrent) << e.name;
        EXPECT_EQ(e.pic->isLongTerm(), e.longTerm) << e.name;
    }
}

// Pictures 0, 2, 6, 8 and 9, with current POC 4. Earlier pictures come first in list 0 and later
// ones first in list 1, and an active count above the used entries repeats the initial list: P
// with 2 and 0 at 3 active gives 2, 0, 2. An unused entry is left out and does not count toward
// numPicTotalCurr. referencesPrecede turns false once a later POC such as 9 is used.
TEST_F(ReferencePictures, ListsRepeatTheInitialListAndPutLaterPicturesFirstInListOne)
{
    for (int poc : { 0, 2, 6, 8, 9 })
        addPicture(poc);
    struct Case {
        const char* name;
        SliceType type;
        std::vector<int> deltas;
        std::vector<bool> used;
        int active[2];
        std::vector<int32_t> list0, list1;
        int total;
        bool precede;
    };
    const Case cases[] = {
        { "P, 3 active of 2", P_SLICE, { -2, -4 }, { true, true }, { 3, 0 }, { 2, 0, 2 }, {}, 2, true },
        { "P, unused entry left out", P_SLICE, { -2, -4, 5 }, { true, false, true }, { 3, 0 }, { 2, 9, 2 },
            {}, 2, false },
        { "B", B_SLICE, { -2, -4, 2, 4 }, { true, true, true, true }, { 2, 3 }, { 2, 0 }, { 6, 8, 2 }, 4,
            false },
        { "B, 5 active of 3", B_SLICE, { -4, 2, 4 }, { true, true, true }, { 5, 5 }, { 0, 6, 8, 0, 6 },
            { 6, 8, 0, 6, 8 }, 3, false },
    };
    for (const Case& c : cases) {
        setReferences(4, c.deltas, c.used);
        current.sliceType = c.type;
        current.numRefIdx[0] = c.active[0];
        current.numRefIdx[1] = c.active[1];
        buildReferenceLists(pictures, current, true);
        EXPECT_EQ(listPocs(REF_PIC_LIST_0), c.list0) << c.name;
        EXPECT_EQ(listPocs(REF_PIC_LIST_1), c.list1) << c.name;
        EXPECT_EQ(current.numPicTotalCurr, c.total) << c.name;
        EXPECT_EQ(referencesPrecede(current), c.precede) << c.name;
        // Every list 0 entry must have a border-extended reconstruction after building.
        for (int i = 0; i < current.numRefIdx[0]; i++)
            EXPECT_TRUE(current.refPicList[0][i]->reconstruction()->isBorderExtended()) << c.name;
    }
}

TEST_F(ReferencePictures, ModificationPicksInitialListEntries)
{
    for (int poc : { 1, 2, 3, 5 })
        addPicture(poc);
    setReferences(4, { -1, -2, -3, 1 }, { true, true, true, true });
    current.sliceType = B_SLICE;
    current.numRefIdx[0] = 3;
    current.numRefIdx[1] = 2;
    TComRefPicListModification& m = current.refPicListModification;
    // Each refPicSetIdx picks a position in the initial list: 2, 0, 3 pick 1, 3, 5 for list 0, and
    // 3, 0 pick 1, 5 for list 1.
    m.refPicListModificationFlag[0] = true;
    m.refPicSetIdx[0][0] = 2;
    m.refPicSetIdx[0][1] = 0;
    m.refPicSetIdx[0][2] = 3;
    m.refPicListModificationFlag[1] = true;
    m.refPicSetIdx[1][0] = 3;
    m.refPicSetIdx[1][1] = 0;
    buildReferenceLists(pictures, current, true);
    // Initial list 0: 3, 2, 1, 5; list 1: 5, 3, 2, 1.
    EXPECT_EQ(listPocs(REF_PIC_LIST_0), (std::vector<int32_t> { 1, 3, 5 }));
    EXPECT_EQ(listPocs(REF_PIC_LIST_1), (std::vector<int32_t> { 1, 5 }));
}

// 260 has LSBs 4 and matches the LSB-only entry; 100 matches the MSB entry by full POC. After
// short-term 298 the lists read 260 then 100, and list 0's fourth slot starts over from 298. Only
// the long-term slots carry isUsedAsLongTerm.
TEST_F(ReferencePictures, LongTermEntriesCloseTheListsWithTheirMark)
{
    TComPic* longTerm = addPicture(260); // LSBs 4 with 8 bits
    TComPic* withMsb = addPicture(100);
    addPicture(298);
    setReferences(300, { -2 }, { true }, { { 4, false, true }, { 100, true, true } });
    current.sliceType = B_SLICE;
    current.numRefIdx[0] = 4;
    current.numRefIdx[1] = 3;
    buildReferenceLists(pictures, current, true);
    // Long-term part from the last position down: the MSB entry (stored at
    // the lowest position) comes last.
    EXPECT_EQ(listPocs(REF_PIC_LIST_0), (std::vector<int32_t> { 298, 260, 100, 298 }));
    EXPECT_EQ(listPocs(REF_PIC_LIST_1), (std::vector<int32_t> { 298, 260, 100 }));
    const bool expectedMarks[4] = { false, true, true, false };
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(current.isUsedAsLongTerm[0][i], expectedMarks[i]) << i;
    EXPECT_TRUE(longTerm->isLongTerm());
    EXPECT_TRUE(withMsb->isLongTerm());
    EXPECT_TRUE(referencesPrecede(current));
}

// Only POC 3 exists and the current POC is 4. With no used entry, list 0 keeps 2 active but both
// slots stay empty. A missing POC 2 is left out and 3 fills both slots. A modification index of 7,
// beyond the single entry, still yields 3. An intra slice drops list 0 to 0 active.
TEST_F(ReferencePictures, ListsWithoutPicturesToTakeStayEmptyAndInBounds)
{
    addPicture(3);
    struct Case {
        const char* name;
        SliceType type;
        std::vector<int> deltas;
        std::vector<bool> used;
        bool modify;
        uint32_t entry;
        std::vector<int32_t> list0;
        int active0;
    };
    const Case cases[] = {
        { "no used entry", P_SLICE, { -1 }, { false }, false, 0, { -1000, -1000 }, 2 },
        { "reference not in the list", P_SLICE, { -2, -1 }, { true, true }, false, 0, { 3, 3 }, 2 },
        { "entry beyond NumPicTotalCurr", P_SLICE, { -1 }, { true }, true, 7, { 3, 3 }, 2 },
        { "intra slice", I_SLICE, { -1 }, { true }, false, 0, {}, 0 },
    };
    for (const Case& c : cases) {
        setReferences(4, c.deltas, c.used);
        current.sliceType = c.type;
        current.numRefIdx[0] = 2;
        current.numRefIdx[1] = 0;
        // Set in every case, so a modification from an earlier case cannot carry over.
        current.refPicListModification.refPicListModificationFlag[0] = c.modify;
        current.refPicListModification.refPicSetIdx[0][0] = c.entry;
        current.refPicListModification.refPicSetIdx[0][1] = c.entry;
        buildReferenceLists(pictures, current, true);
        EXPECT_EQ(current.numRefIdx[0], c.active0) << c.name;
        EXPECT_EQ(listPocs(REF_PIC_LIST_0), c.list0) << c.name;
        EXPECT_EQ(current.numRefIdx[1], 0) << c.name;
    }
}

TEST_F(ReferencePictures, IrapSlicesNoteTheirPocAndType)
{
    struct Case {
        uint32_t type;
        int32_t irapPoc;
        uint32_t irapType;
    };
    // NAL types 16, 19 and 21 record POC 12 and their own type; types 1 and 22 leave both values
    // as they were.
    for (const Case& c : { Case { 16, 12, 16 }, Case { 19, 12, 19 }, Case { 21, 12, 21 }, Case { 1, 5, 64 },
             Case { 22, 5, 64 } }) {
        current.nalUnitType = c.type;
        current.poc = 12;
        int32_t irapPoc = 5;
        uint32_t irapType = NO_IRAP_TYPE;
        noteIrapPoc(current, irapPoc, irapType);
        EXPECT_EQ(irapPoc, c.irapPoc) << c.type;
        EXPECT_EQ(irapType, c.irapType) << c.type;
    }
}

// Picks the POC closest to the lost one, skipping the lost and pilot POCs; on equal distance the
// picture earlier in the list wins. In the last case 4 is the lost POC and 9 the pilot, so nothing
// remains.
TEST_F(ReferencePictures, SubstituteCopiesTheClosestEarliestPicture)
{
    struct Case {
        const char* name;
        std::vector<int32_t> listPocs;
        int32_t lost, pilot;
        int32_t expected; // -1: none
    };
    const Case cases[] = {
        { "equal distance, later POC first in list", { 6, 2 }, 4, 10, 6 },
        { "equal distance, earlier POC first in list", { 2, 6 }, 4, 10, 2 },
        { "pilot POC excluded", { 3, 6, 2 }, 4, 3, 6 },
        { "same POC as the lost one excluded", { 4, 7 }, 4, 10, 7 },
        { "nothing qualifies", { 4, 9 }, 4, 9, -1 },
    };
    for (const Case& c : cases) {
        pictures.clear();
        for (int32_t poc : c.listPocs)
            addPicture(poc);
        const TComPic* source = findClosestPicture(pictures, c.lost, c.pilot);
        EXPECT_EQ(source ? source->slice(0)->poc : -1, c.expected) << c.name;
    }
}

// POC 300 has LSBs 44 but is the current picture and is skipped, so 44 finds POC 44. LSBs 45 match
// nothing, and the first picture, POC 20, is returned instead of null. The short-term search
// compares full POCs and returns null.
TEST_F(ReferencePictures, LongTermSearchSkipsTheCurrentPictureAndFallsBackToTheFirst)
{
    TComPic* first = addPicture(20);
    addPicture(300); // the current picture: LSBs 44
    TComPic* match = addPicture(44);
    current.poc = 300;
    EXPECT_EQ(findLongTermReference(pictures, current, 44, false), match);
    EXPECT_EQ(findLongTermReference(pictures, current, 45, false), first);
    EXPECT_EQ(findShortTermReference(pictures, 44), match);
    EXPECT_EQ(findShortTermReference(pictures, 45), nullptr);
}

// A picture of an earlier coded video sequence may share a POC with a picture
// of the current one; it must neither stay a reference nor be taken as one.
TEST_F(ReferencePictures, PicturesOfAnEarlierSequenceSharingAPocAreDropped)
{
    struct Case {
        const char* name;
        uint32_t nalUnitType;
        bool noRaslOutputFlag;
        bool oldKeepsReference;
    };
    // IDR, BLA and CRA with NoRaslOutputFlag drop the earlier picture that shares POC 0; a
    // trailing picture keeps it.
    for (const Case& c : { Case { "IDR", 19, false, false }, Case { "BLA", 16, false, false },
             Case { "CRA with NoRaslOutputFlag", 21, true, false },
             Case { "trailing picture", 1, false, true } }) {
        pictures.clear();
        TComPic* old = addPicture(0);
        TComPic* holder = addPicture(0); // the current picture, its slice 0 being the current slice
        setReferences(0, {}, {});
        current.nalUnitType = c.nalUnitType;
        current.referenced = true;
        // Copies the current slice's NAL type and reference flag into the holder. The holder's
        // slice 0 is then passed to marking, so the current picture keeps its reference.
        holder->slice(0)->copySliceInfo(current);
        markReferencePictures(pictures, *holder->slice(0), c.noRaslOutputFlag);
        EXPECT_EQ(old->slice(0)->referenced, c.oldKeepsReference) << c.name;
        EXPECT_TRUE(holder->slice(0)->referenced) << c.name;
    }

    // The picture of the new sequence is found even when the old one stands first.
    pictures.clear();
    // An unreferenced picture with POC 0 stands first; the list builder must pass over it and take
    // the referenced one.
    addPicture(0, false, false);
    TComPic* fresh = addPicture(0);
    setReferences(1, { -1 }, { true });
    current.sliceType = P_SLICE;
    current.numRefIdx[0] = 1;
    buildReferenceLists(pictures, current, true);
    EXPECT_EQ(current.refPicList[0][0], fresh);
}

} // namespace
