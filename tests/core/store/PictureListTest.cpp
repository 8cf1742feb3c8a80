// Obtaining picture buffers: growth up to the SPS limit, the reuse rules,
// growth beyond it, and what a reused picture keeps.
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "common/SEIMessages.h"

namespace {

// The access object is declared before the list, so it is built first and destroyed after the list
// that holds its address. Its created and destroyed counts track slice objects.
struct ListFixture {
    FakeSliceAccess access;
    PictureList list{&access};
    // For layer 0 this SPS allows two buffers, so a third picture is made only by growing past the
    // limit.
    TComSPS sps = makeSps(64, 64, 32, 3, 1, 2);
    TComPPS pps = makePps();

    // layer indexes the SPS per-layer buffering values, as the deep-layer test below shows.
    TComPic* obtain(uint32_t layer = 0) { return list.obtainBuffer(sps, pps, layer); }
    // A finished picture: reconstructed, its first slice referenced or not.
    static void finish(TComPic* pic, int poc, bool referenced, bool neededForOutput)
    {
        // The poc is written on slice 0, the slice that the picture's poc() reads, as the exchange
        // test shows.
        FakeSliceAccess::of(pic->slice(0)).poc = poc;
        FakeSliceAccess::of(pic->slice(0)).referenced = referenced;
        pic->setReconstructed(true);
        pic->setNeededForOutput(neededForOutput);
    }
};

}  // namespace

TEST(PictureList, GrowsToTheLimitThenReusesTheFirstFreeBuffer)
{
    ListFixture f;
    TComPic* a = f.obtain();
    TComPic* b = f.obtain();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(f.list.size(), 2u);
    ListFixture::finish(a, 0, true, true);
    ListFixture::finish(b, 1, false, true);

    struct Step {
        const char* what;
        bool aReferenced, aNeeded, bReferenced, bNeeded;
        int chosen;  // 0 a, 1 b, 2 a new picture
    };
    // A buffer is reused only when it is neither referenced nor needed for output. Being
    // referenced alone still forces a new picture.
    const Step steps[] = {
        {"both still needed", true, true, false, true, 2},
        {"b output but referenced", true, true, true, false, 2},
        {"b free", true, true, false, false, 1},
        {"both free: the first in list order", false, false, false, false, 0},
    };
    for (const Step& s : steps) {
        // Each step builds its own fixture, so buffers from one step never serve another.
        ListFixture g;
        TComPic* pa = g.obtain();
        TComPic* pb = g.obtain();
        ListFixture::finish(pa, 0, s.aReferenced, s.aNeeded);
        ListFixture::finish(pb, 1, s.bReferenced, s.bNeeded);
        // Extending b's border lets a reuse of b show that the flag was cleared.
        pb->reconstruction()->extendBorder();
        TComPic* got = g.obtain();
        ASSERT_NE(got, nullptr) << s.what;
        const TComPic* expected = s.chosen == 0 ? pa : s.chosen == 1 ? pb : nullptr;
        if (expected) {
            EXPECT_EQ(got, expected) << s.what;
            EXPECT_EQ(g.list.size(), 2u) << s.what;
            EXPECT_FALSE(got->isReconstructed()) << s.what;
            EXPECT_FALSE(got->reconstruction()->isBorderExtended()) << s.what;
        } else {
            EXPECT_NE(got, pa) << s.what;
            EXPECT_NE(got, pb) << s.what;
            EXPECT_EQ(g.list.size(), 3u) << s.what;
            // Growing past the limit raises the limit to the new list size.
            EXPECT_EQ(g.list.bufferLimit(), 3u) << s.what;
        }
        // Whether reused or newly made, the picture handed out is not needed for output.
        EXPECT_FALSE(got->isNeededForOutput()) << s.what;
    }
}

TEST(PictureList, UnfinishedUnneededPictureIsTakenEvenIfReferenced)
{
    ListFixture f;
    TComPic* a = f.obtain();
    TComPic* b = f.obtain();
    ListFixture::finish(a, 0, true, true);
    // b is never reconstructed and never marked for output, so it is taken although referenced.
    FakeSliceAccess::of(b->slice(0)).referenced = true;  // never finished
    EXPECT_EQ(f.obtain(), b);
    EXPECT_EQ(f.list.size(), 2u);
}

TEST(PictureList, ExtraBuffersStayForTheRestOfTheStream)
{
    ListFixture f;
    // Both pictures stay referenced and needed, so the third obtain must grow the list.
    for (int i = 0; i < 2; ++i)
        ListFixture::finish(f.obtain(), i, true, true);
    TComPic* third = f.obtain();
    ASSERT_EQ(f.list.size(), 3u);
    ListFixture::finish(third, 2, true, true);
    // The first picture becomes free; with the raised limit of 3 the list
    // is full, so it is reused rather than a fourth being made.
    ListFixture::finish(f.list.at(0), 0, false, false);
    EXPECT_EQ(f.obtain(), f.list.at(0));
    EXPECT_EQ(f.list.size(), 3u);
    EXPECT_EQ(f.list.bufferLimit(), 3u);
    // A deeper temporal layer with a larger SPS limit grows the list again.
    f.sps.maxDecPicBuffering[2] = 5;
    TComPic* deep = f.obtain(2);
    EXPECT_EQ(f.list.size(), 4u);
    EXPECT_EQ(deep, f.list.at(3));
    EXPECT_EQ(f.list.bufferLimit(), 6u);
}

TEST(PictureList, ReusedPictureKeepsNoSeiSlicesOrFlagsOfItsPreviousUse)
{
    ListFixture f;
    // With a one-buffer limit and one picture in the list, the next obtain takes this picture back
    // once it is free.
    f.sps.maxDecPicBuffering[0] = 1;
    TComPic* pic = f.obtain();
    pic->allocateNewSlice();
    pic->seiMessages().push_back(std::make_shared<SEINoDisplay>());
    pic->setUsedByCurrent(true);
    pic->setCurrentSliceIdx(1);
    ListFixture::finish(pic, 7, false, false);
    FakeSliceAccess::of(pic->slice(1)).poc = 7;
    // Lookup is by poc, not by list position: before the reuse no picture has poc 0.
    ASSERT_EQ(f.list.findByPoc(0), nullptr);
    ASSERT_EQ(f.list.findByPoc(7), pic);

    EXPECT_EQ(f.obtain(), pic);
    EXPECT_TRUE(pic->seiMessages().empty());
    EXPECT_EQ(pic->sliceCount(), 1u);
    EXPECT_EQ(pic->currentSliceIdx(), 0u);
    EXPECT_FALSE(pic->usedByCurrent());
    EXPECT_EQ(pic->poc(), 0);
    // Only one of the created slices is still alive, so the reuse destroyed the extra slice.
    EXPECT_EQ(f.access.created - f.access.destroyed, 1);
}

TEST(PictureList, UnusableSpsGivesNoBufferAndLeavesTheListAsItWas)
{
    struct Case {
        const char* what;
        uint32_t limit;
        bool secondFree;  // not referenced, not needed for output: reusable
    };
    const Case cases[] = {
        {"below the limit", 3, false},
        {"a reusable picture", 2, true},
        {"at the limit, nothing reusable", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListFixture f;
        f.sps.maxDecPicBuffering[0] = c.limit;
        TComPic* first = f.obtain();
        TComPic* second = f.obtain();
        ListFixture::finish(first, 4, true, true);
        ListFixture::finish(second, 5, !c.secondFree, !c.secondFree);
        second->reconstruction()->extendBorder();
        // Saved so the failed obtain can be shown to leave the limit where it was.
        const uint32_t limit = f.list.bufferLimit();

        TComSPS bad = f.sps;
        // A CTU size of 128 is refused, as in the sizing tests, so this SPS cannot be served.
        bad.maxCUWidth = bad.maxCUHeight = 128;
        EXPECT_EQ(f.list.obtainBuffer(bad, f.pps, 0), nullptr);
        EXPECT_EQ(f.list.size(), 2u);
        EXPECT_EQ(f.list.bufferLimit(), limit);
        EXPECT_EQ(second->poc(), 5);
        EXPECT_TRUE(second->isReconstructed());
        ASSERT_NE(second->reconstruction(), nullptr);
        EXPECT_TRUE(second->reconstruction()->isBorderExtended());
        EXPECT_EQ(second->picSym().ctuCount(), 4u);

        // The next usable SPS is served by the rules as if nothing happened.
        TComPic* next = f.obtain();
        // Without a reusable buffer the list grows to index 2 in both cases: below the limit of 3,
        // and past the limit of 2.
        EXPECT_EQ(next, c.secondFree ? second : f.list.at(2));
        EXPECT_EQ(f.list.size(), c.secondFree ? 2u : 3u);
    }
}

TEST(PictureList, SortingOrdersByPoc)
{
    ListFixture g;
    g.sps.maxDecPicBuffering[0] = 3;
    const int pocs[] = {8, 2, 5};
    for (int poc : pocs)
        FakeSliceAccess::of(g.obtain()->slice(0)).poc = poc;
    g.list.sortByPoc();
    EXPECT_EQ(g.list.at(0)->poc(), 2);
    EXPECT_EQ(g.list.at(1)->poc(), 5);
    EXPECT_EQ(g.list.at(2)->poc(), 8);
}

TEST(PictureList, ExchangingASliceHandsBackTheReplacedObject)
{
    ListFixture f;
    TComPic* pic = f.obtain();
    TComSlice* original = pic->slice(0);
    // The slice is made through the same access object, so the created and destroyed counts
    // include it.
    TComSlice* pilot = f.access.createSlice();
    FakeSliceAccess::of(pilot).poc = 12;
    EXPECT_EQ(pic->exchangeSlice(0, pilot), original);
    EXPECT_EQ(pic->poc(), 12);
    // Index 3 holds no slice in this picture and yields nullptr.
    EXPECT_EQ(pic->exchangeSlice(3, original), nullptr);
    // The replaced slice is handed back and no longer held by the picture, so it is destroyed
    // here. release frees the rest, and the counts balance.
    f.access.destroySlice(original);
    f.list.release();
    EXPECT_EQ(f.access.created, f.access.destroyed);
}

TEST(PictureList, ClearingKeepsBuffersForTheSameGeometryOnly)
{
    ListFixture f;
    TComPic* a = f.obtain();
    TComPic* b = f.obtain();
    ListFixture::finish(a, 3, true, true);
    ListFixture::finish(b, 4, true, true);
    b->reconstruction()->extendBorder();
    f.list.clear();
    EXPECT_TRUE(f.list.empty());
    EXPECT_EQ(f.list.findByPoc(3), nullptr);
    // Clearing empties the list but keeps both buffers aside as spares.
    EXPECT_EQ(f.list.spareCount(), 2u);

    // Same geometry: the kept buffers come back, as fresh pictures.
    TComPic* first = f.obtain();
    EXPECT_TRUE(first == a || first == b);
    EXPECT_FALSE(first->isReconstructed());
    EXPECT_FALSE(first->isNeededForOutput());
    EXPECT_FALSE(first->reconstruction()->isBorderExtended());
    EXPECT_EQ(first->poc(), 0);
    EXPECT_EQ(f.list.size(), 1u);
    EXPECT_EQ(f.list.spareCount(), 1u);

    // Another geometry frees what is kept and makes a picture of its size.
    f.list.clear();
    // 128 x 64 in 32x32 CTUs is 4 x 2 = 8 CTUs.
    f.sps = makeSps(128, 64, 32, 3, 1, 2);
    TComPic* wide = f.obtain();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(f.list.spareCount(), 0u);
    EXPECT_EQ(wide->picSym().ctuCount(), 8u);
    EXPECT_EQ(f.list.size(), 1u);
    f.list.release();
    EXPECT_EQ(f.access.created, f.access.destroyed);
}
