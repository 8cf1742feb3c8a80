// Reference picture management over the corpus streams' real GOP structures:
// pictures are obtained, marked and referenced as the decoder top does, with
// the parsed slice headers standing in for decoded pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "CorpusSlices.h"
#include "common/PictureList.h"
#include "common/TComSliceAccess.h"
#include "dec/TDecReferencePictures.h"
#include "support/Corpus.h"

namespace slicetest {
namespace {

struct UsedPocs {
    std::set<int32_t> all;
    int32_t closestBefore = INT32_MIN;  // first used negative entry
    int32_t closestAfter = INT32_MIN;   // first used positive entry
};

UsedPocs usedPocs(const TComSlice& slice)
{
    UsedPocs used;
    const TComReferencePictureSet& rps = slice.localRPS;
    for (int i = 0; i < rps.numberOfPictures; i++) {
        if (!rps.used[i])
            continue;
        const bool longTerm = i >= rps.numberOfNegativePictures + rps.numberOfPositivePictures;
        const int32_t poc = longTerm ? rps.POC[i] : slice.poc + rps.deltaPOC[i];
        used.all.insert(poc);
        if (i < rps.numberOfNegativePictures && used.closestBefore == INT32_MIN)
            used.closestBefore = poc;
        if (!longTerm && i >= rps.numberOfNegativePictures && used.closestAfter == INT32_MIN)
            used.closestAfter = poc;
    }
    return used;
}

TEST(CorpusReferenceLists, EveryPictureFindsItsReferencesAndFillsItsLists)
{
    int checkedSlices = 0;
    for (const CorpusStream& stream : loadCorpus()) {
        ParsedStream parsed = parseStreamSlices(stream.path);
        ASSERT_TRUE(parsed.opened) << stream.name;
        TComSliceAccess access;
        PictureList pictures(&access);
        int32_t randomAccessPoc = RANDOM_ACCESS_POC_UNSET;
        TComPic* picture = nullptr;
        uint32_t sliceIndex = 0;
        std::map<int32_t, TComPic*> latestWithPoc;  // the last decoded picture of each POC

        for (const auto& entry : parsed.slices) {
            TComSlice& pilot = entry->slice;
            const std::string where = stream.name + " POC " + std::to_string(pilot.poc);
            pilot.referenced = true;
            if (entry->firstInPicture) {
                if (picture)
                    picture->setReconstructed(true);
                if (randomAccessPoc == RANDOM_ACCESS_POC_UNSET)
                    randomAccessPoc = pilot.isIDR() ? -RANDOM_ACCESS_POC_UNSET : pilot.poc;
                testing::internal::CaptureStdout();
                const int32_t missing = findMissingReferences(pictures, pilot, true, randomAccessPoc, false);
                EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << where;
                EXPECT_EQ(missing, 0) << where;

                picture = pictures.obtainBuffer(*entry->sps, *entry->pps, entry->temporalId);
                ASSERT_NE(picture, nullptr) << where;
                markReferencePictures(pictures, pilot);
                latestWithPoc[pilot.poc] = picture;
                sliceIndex = 0;
            } else {
                ASSERT_NE(picture, nullptr) << where;
                picture->allocateNewSlice();
                sliceIndex++;
            }
            TComSlice& slice = *picture->slice(sliceIndex);
            slice.copySliceInfo(pilot);
            picture->setCurrentSliceIdx(sliceIndex);
            if (slice.dependentSliceSegmentFlag)
                continue;

            buildReferenceLists(pictures, slice, true);
            storeReferencePocs(slice);
            EXPECT_EQ(slice.numPicTotalCurr, pilot.numPicTotalCurr) << where;
            const UsedPocs used = usedPocs(slice);
            for (int list = 0; list < 2; list++) {
                for (int i = 0; i < slice.numRefIdx[list]; i++) {
                    ASSERT_NE(slice.refPicList[list][i], nullptr) << where;
                    EXPECT_NE(slice.refPicList[list][i], picture) << where;
                    EXPECT_TRUE(used.all.count(slice.refPOCList[list][i])) << where << " list " << list;
                    EXPECT_EQ(slice.refPicList[list][i], latestWithPoc[slice.refPOCList[list][i]])
                        << where << " list " << list << " entry " << i;
                }
            }
            if (slice.numRefIdx[0] > 0 && used.closestBefore != INT32_MIN)
                EXPECT_EQ(slice.refPOCList[0][0], used.closestBefore) << where;
            if (slice.numRefIdx[1] > 0 && used.closestAfter != INT32_MIN)
                EXPECT_EQ(slice.refPOCList[1][0], used.closestAfter) << where;
            if (stream.option("--bframes", 4) == 0)
                EXPECT_TRUE(referencesPrecede(slice)) << where;
            checkedSlices++;
        }
    }
    EXPECT_GT(checkedSlices, 0);
}

} // namespace
} // namespace slicetest
