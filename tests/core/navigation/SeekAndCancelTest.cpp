// Go to, cancelled steps and the background index, checked against the
// corpus's per-picture MD5s (8-bit 4:2:0 streams without cropping).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BitstreamNavigator.h"
#include "common/MD5.h"
#include "common/TComPic.h"
#include "common/TComPicYuv.h"
#include "support/Corpus.h"
#include "support/PictureMd5.h"

namespace {

// Opens a stream with a BitstreamNavigator and drives it through scripted go-to, next and previous
// steps, comparing each returned picture's MD5 with the per-POC reference list read from the
// corpus's .md5 file. Cancelling uses two callbacks that share the test's counters: onProgress
// records how many pictures of the current step are finished, and shouldStop turns true once that
// count reaches the step's cancelAfter. A second test opens the same file with and without the
// background index and requires both NAL indexes to match entry by entry, with the background scan
// having covered the whole file.
struct Reference {
    std::string path;
    std::vector<std::string> md5s; // by POC
};

Reference reference(const char* name)
{
    // A name such as open_gop gives both the stream open_gop.bin and its reference open_gop.md5,
    // whose entries are indexed by POC.
    const std::string base = std::string(ZENTRAVE_STREAMS) + "/" + name;
    return { base + ".bin", readPictureMd5s(base + ".md5") };
}

// One operation on the navigator: go to a picture, or step, optionally
// cancelled once that many pictures of the step are finished.
struct Step {
    enum Kind { GoTo, Next, Previous } kind;
    int target; // GoTo
    int cancelAfter; // -1: run to the end
    int expectedPoc; // the frame index afterwards
};

TEST(NavigatorSeek, GoToAndCancelledStepsReachTheReferencePictures)
{
    struct Case {
        const char* stream;
        bool backgroundIndex;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "open_gop", false,
            { { Step::GoTo, 20, -1, 20 }, { Step::GoTo, 3, -1, 3 },
                { Step::GoTo, 23, 2, 3 }, // cancelled: stays at 3
                { Step::Next, 0, -1, 4 }, // after a cancel the step seeks again
                { Step::GoTo, 17, -1, 17 }, { Step::Previous, 0, -1, 16 },
                { Step::GoTo, 1, 1, 16 }, // cancelled backward seek
                { Step::Previous, 0, -1, 15 }, { Step::GoTo, 30, -1, 15 } } }, // no such picture
        { "ra_main", true,
            { { Step::GoTo, 16, -1, 16 }, { Step::GoTo, 0, -1, 0 },
                { Step::Next, 0, 0, 0 }, // cancelled before any picture
                { Step::Next, 0, -1, 1 }, { Step::GoTo, 9, -1, 9 } } },
    };
    for (const Case& c : cases) {
        const Reference ref = reference(c.stream);
        BitstreamNavigator navigator;
        // Both callbacks capture finished and cancelAfter by reference, so resetting them before
        // each step sets that step's limit; a cancelAfter of -1 keeps shouldStop false.
        int finished = 0, cancelAfter = -1;
        navigator.onProgress = [&](int32_t done, int32_t) { finished = done; };
        // With cancelAfter 0 this is true before any picture finishes, which is how the ra_main
        // Next step stays at 0.
        navigator.shouldStop = [&] { return cancelAfter >= 0 && finished >= cancelAfter; };
        ASSERT_TRUE(navigator.open(ref.path, c.backgroundIndex));
        ASSERT_NE(navigator.current(), nullptr);
        // Opening already yields a current picture, and it must match the reference for POC 0.
        EXPECT_EQ(pictureMd5(*navigator.current()), ref.md5s[0]);
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step& step = c.steps[i];
            finished = 0;
            cancelAfter = step.cancelAfter;
            TComPic* picture = step.kind == Step::GoTo ? navigator.goTo(step.target)
                : step.kind == Step::Next              ? navigator.next()
                                                       : navigator.previous();
            // The limit is cleared right after the call, so shouldStop reports false until the
            // next step sets a new one.
            cancelAfter = -1;
            EXPECT_EQ(navigator.cancelled(), step.cancelAfter >= 0) << c.stream << " step " << i;
            EXPECT_EQ(navigator.frameIndex(), step.expectedPoc) << c.stream << " step " << i;
            // A cancelled step, or a GoTo that ends elsewhere than its target (GoTo 30 leaving the
            // position at 15), must return null; every other step must return the picture at
            // expectedPoc.
            if (step.cancelAfter >= 0 || (step.kind == Step::GoTo && step.target != step.expectedPoc)) {
                EXPECT_EQ(picture, nullptr) << c.stream << " step " << i;
                continue;
            }
            ASSERT_NE(picture, nullptr) << c.stream << " step " << i;
            EXPECT_EQ(picture->poc(), step.expectedPoc);
            // The POC doubles as the index into the MD5 list.
            EXPECT_EQ(pictureMd5(*picture), ref.md5s[size_t(step.expectedPoc)]) << c.stream << " step " << i;
        }
    }
}

TEST(NavigatorSeek, BackgroundIndexEqualsTheIndexBuiltAtOnce)
{
    for (const char* name : { "idr_periodic", "open_gop", "headers_aud_hrd" }) {
        const Reference ref = reference(name);
        BitstreamNavigator atOnce, inBackground;
        ASSERT_TRUE(atOnce.open(ref.path, false));
        ASSERT_TRUE(inBackground.open(ref.path, true));
        const NalIndex& a = atOnce.nalIndex();
        const NalIndex& b = inBackground.nalIndex();
        // Entries are compared by stream position and unit count only.
        ASSERT_EQ(a.size(), b.size()) << name;
        for (size_t i = 0; i < a.size(); i++) {
            EXPECT_EQ(a[i].streamPosition, b[i].streamPosition) << name;
            EXPECT_EQ(a[i].unitCount, b[i].unitCount) << name;
        }
        size_t scanned = 0, total = 0;
        // progress fills scanned and total through its reference arguments; a finished scan has
        // read every byte, so both must equal the file size.
        inBackground.index().progress(scanned, total);
        EXPECT_EQ(scanned, total) << name;
        EXPECT_EQ(total, inBackground.fileSize()) << name;
    }
}

} // namespace
