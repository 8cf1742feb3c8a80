// Slice headers and reference picture management over real streams: the
// corpus and, where present, the conformance streams. Pictures are obtained,
// marked and referenced as the decoder top does, with the parsed slice
// headers standing in for decoded pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CorpusSlices.h"
#include "common/PictureList.h"
#include "common/TComSliceAccess.h"
#include "dec/TDecReferencePictures.h"
#include "support/Corpus.h"

namespace slicetest {
namespace {

// Holds the POCs that a slice's reference picture set marks as used by the current picture, so
// list entries can be checked against them.
struct UsedPocs {
    std::set<int32_t> all;
    std::set<int32_t> longTermLsbs; // long-term entries without MSB
    int32_t lsbMask = -1;
    int32_t closestBefore = INT32_MIN; // first used negative entry
    int32_t closestAfter = INT32_MIN; // first used positive entry
};

// Set entries run negative first, then positive, then long-term. A short-term POC is the slice POC
// plus its delta. A long-term POC is taken as stored, and one without MSB is kept by its LSB only.
// Example: with 8 POC bits the mask is 255, so a long-term POC of 300 without MSB goes in as 44.
UsedPocs usedPocs(const TComSlice& slice)
{
    UsedPocs used;
    used.lsbMask = (1 << slice.sps->bitsForPOC) - 1;
    const TComReferencePictureSet& rps = slice.localRPS;
    for (int i = 0; i < rps.numberOfPictures; i++) {
        if (!rps.used[i])
            continue;
        const bool longTerm = i >= rps.numberOfNegativePictures + rps.numberOfPositivePictures;
        const int32_t poc = longTerm ? rps.POC[i] : slice.poc + rps.deltaPOC[i];
        if (longTerm && !rps.checkLTMSB[i])
            used.longTermLsbs.insert(poc & used.lsbMask);
        else
            used.all.insert(poc);
        // An index below the negative count is never long-term, so this records the first used
        // negative entry in set order. The next check does the same for positive entries.
        if (i < rps.numberOfNegativePictures && used.closestBefore == INT32_MIN)
            used.closestBefore = poc;
        if (!longTerm && i >= rps.numberOfNegativePictures && used.closestAfter == INT32_MIN)
            used.closestAfter = poc;
    }
    return used;
}

// Skips what the decoder top skips at a random access point: slices before
// the first IRAP picture, RASL pictures before the random-access POC and
// RASL pictures of a BLA picture.
class RandomAccess {
public:
    // The first kept picture fixes the random-access POC. A CRA or BLA picture sets it to its own
    // POC, and an IDR sets it to the negated unset value. Any picture before these is skipped.
    bool skip(const TComSlice& slice)
    {
        if (m_randomAccessPoc == RANDOM_ACCESS_POC_UNSET) {
            if (slice.isIRAP() && !slice.isIDR())
                m_randomAccessPoc = slice.poc;
            else if (slice.isIDR())
                m_randomAccessPoc = -RANDOM_ACCESS_POC_UNSET;
            else
                return true;
        }
        // RASL pictures older than the random-access point refer to pictures that were never
        // decoded.
        if (slice.isRASL() && slice.poc < m_randomAccessPoc)
            return true;
        // Types 16 to 18 are the BLA types in HEVC; RASL pictures with a POC below such a picture
        // are skipped.
        if (slice.isRASL() && m_irapType >= 16 && m_irapType <= 18 && slice.poc < m_irapPoc)
            return true;
        // Only kept pictures reach noteIrapPoc, which is handed the tracked IRAP POC and type.
        noteIrapPoc(slice, m_irapPoc, m_irapType);
        return false;
    }
    int32_t randomAccessPoc() const { return m_randomAccessPoc; }

private:
    int32_t m_randomAccessPoc = RANDOM_ACCESS_POC_UNSET;
    int32_t m_irapPoc = 0;
    uint32_t m_irapType = NO_IRAP_TYPE;
};

// Runs availability, marking and list construction over the stream's slices.
// Used references must always be found; with allNamed, unused ones too.
void checkReferenceManagement(const std::string& name, ParsedStream& parsed, bool allNamed, bool lowDelay)
{
    TComSliceAccess access;
    PictureList pictures(&access);
    RandomAccess randomAccess;
    TComPic* picture = nullptr;
    uint32_t sliceIndex = 0;
    bool skipping = false;
    std::map<int32_t, TComPic*> latestWithPoc; // the last decoded picture of each POC
    // Pictures of one CTU: only the POC bits of the SPS matter here. Slices
    // name the same small SPS as their pictures (references must fit them).
    std::map<const TComSPS*, std::unique_ptr<TComSPS>> smallSps;

    for (const auto& entry : parsed.slices) {
        TComSlice& pilot = entry->slice;
        // Makes one shrunk SPS per parsed SPS, keyed by its address and created once, so every
        // slice and picture of that SPS share one object. One-CTU pictures keep the buffers small.
        std::unique_ptr<TComSPS>& small = smallSps[entry->sps.get()];
        if (!small) {
            small = std::make_unique<TComSPS>(*entry->sps);
            small->picWidthInLumaSamples = small->maxCUWidth;
            small->picHeightInLumaSamples = small->maxCUHeight;
        }
        pilot.sps = small.get();
        const std::string where = name + " POC " + std::to_string(pilot.poc);
        ASSERT_TRUE(entry->parsed) << where;
        pilot.referenced = true;
        if (entry->firstInPicture) {
            // The previous picture is finished before the next picture's references are checked,
            // so it can be found as a reference.
            if (picture)
                picture->setReconstructed(true);
            // skipping also holds for the picture's later segments, which the else branch drops.
            skipping = randomAccess.skip(pilot);
            if (skipping)
                continue;
            std::string messages;
            DecodeReport log;
            log.setLogSink([&messages](LogChannel, const std::string& text) { messages += text; });
            // With allNamed, every reference, used or not, must be present and nothing may be
            // logged; otherwise a result of -2 is also accepted.
            const int32_t missing
                = findMissingReferences(pictures, pilot, true, randomAccess.randomAccessPoc(), false, &log);
            if (allNamed) {
                EXPECT_EQ(messages, "") << where;
                EXPECT_EQ(missing, 0) << where;
            } else {
                EXPECT_TRUE(missing == 0 || missing == -2) << where << messages;
            }

            // The buffer is taken after the check, so the current picture is not among the
            // candidates. Marking then happens before any list is built.
            picture = pictures.obtainBuffer(*small, *entry->pps, entry->temporalId);
            ASSERT_NE(picture, nullptr) << where;
            markReferencePictures(pictures, pilot);
            // POCs restart after each IDR, so a short-term reference must resolve to the newest
            // picture with that POC.
            latestWithPoc[pilot.poc] = picture;
            sliceIndex = 0;
        } else {
            if (skipping)
                continue;
            ASSERT_NE(picture, nullptr) << where;
            // Each later segment of a picture gets its own slice within the same picture.
            picture->allocateNewSlice();
            sliceIndex++;
        }
        TComSlice& slice = *picture->slice(sliceIndex);
        slice.copySliceInfo(pilot);
        picture->setCurrentSliceIdx(sliceIndex);
        // A dependent segment uses the lists of the segment it depends on, so its lists are not
        // checked again.
        if (slice.dependentSliceSegmentFlag)
            continue;

        buildReferenceLists(pictures, slice, true);
        storeReferencePocs(slice);
        // Building the lists must not change the count that the header parser derived.
        EXPECT_EQ(slice.numPicTotalCurr, pilot.numPicTotalCurr) << where;
        const UsedPocs used = usedPocs(slice);
        for (int list = 0; list < 2; list++) {
            for (int i = 0; i < slice.numRefIdx[list]; i++) {
                ASSERT_NE(slice.refPicList[list][i], nullptr) << where;
                EXPECT_NE(slice.refPicList[list][i], picture) << where;
                const int32_t poc = slice.refPOCList[list][i];
                // Long-term entries without MSB are matched by their LSB.
                EXPECT_TRUE(used.all.count(poc) || used.longTermLsbs.count(poc & used.lsbMask))
                    << where << " list " << list;
                if (!slice.isUsedAsLongTerm[list][i]) {
                    EXPECT_EQ(slice.refPicList[list][i], latestWithPoc[poc])
                        << where << " list " << list << " entry " << i;
                }
            }
        }
        const TComRefPicListModification& modification = slice.refPicListModification;
        // Without list modification, list 0 must start with the first used negative entry and list
        // 1 with the first used positive one.
        if (slice.numRefIdx[0] > 0 && used.closestBefore != INT32_MIN
            && !modification.refPicListModificationFlag[0]) {
            EXPECT_EQ(slice.refPOCList[0][0], used.closestBefore) << where;
        }
        if (slice.numRefIdx[1] > 0 && used.closestAfter != INT32_MIN
            && !modification.refPicListModificationFlag[1]) {
            EXPECT_EQ(slice.refPOCList[1][0], used.closestAfter) << where;
        }
        if (lowDelay) {
            EXPECT_TRUE(referencesPrecede(slice)) << where;
        }
    }
}

// Every substream but the last ends with its alignment byte, never zero.
void checkSubstreamEnds(const std::string& name, const ParsedStream& parsed)
{
    // Positions are summed from headerEnd. Each end must stay strictly inside the RBSP, which
    // leaves room for the last substream, and the byte just before it must be nonzero.
    for (const auto& entry : parsed.slices) {
        size_t position = entry->headerEnd;
        for (uint32_t size : entry->slice.substreamSizes) {
            ASSERT_GT(size, 0u) << name;
            position += size;
            ASSERT_LT(position, entry->rbsp.size()) << name << " POC " << entry->slice.poc;
            EXPECT_NE(entry->rbsp[position - 1], 0) << name << " POC " << entry->slice.poc;
        }
    }
}

TEST(CorpusReferenceLists, EveryPictureFindsItsReferencesAndFillsItsLists)
{
    for (const CorpusStream& stream : loadCorpus()) {
        ParsedStream parsed = parseStreamSlices(stream.path);
        ASSERT_TRUE(parsed.opened) << stream.name;
        // A stream counts as low delay when --bframes, which is 4 unless given, is 0.
        checkReferenceManagement(stream.name, parsed, true, stream.option("--bframes", 4) == 0);
    }
}

TEST(ConformanceSliceHeaders, HeadersParseAndReferencesAreFound)
{
    const std::string folder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance";
    const std::vector<std::string> names = bitstreamNames(folder);
    // Without conformance streams the test is skipped rather than failed.
    if (names.empty())
        GTEST_SKIP() << "no conformance streams in " << folder;
    for (const std::string& name : names) {
        ParsedStream parsed = parseStreamSlices(folder + "/" + name);
        ASSERT_TRUE(parsed.opened) << name;
        ASSERT_FALSE(parsed.slices.empty()) << name;
        checkSubstreamEnds(name, parsed);
        // Conformance streams may name unused references that are absent, so allNamed is false
        // here.
        checkReferenceManagement(name, parsed, false, false);
    }
}

} // namespace
} // namespace slicetest
