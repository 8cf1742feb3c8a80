#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <sys/resource.h>

#include "view/RgbImagePool.h"

namespace {

// Page faults taken by the calling thread.
long threadFaults()
{
    struct rusage usage { };
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Under a sanitizer the shadow memory faults as well.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kFaultsCounted = false;
#else
constexpr bool kFaultsCounted = true;
#endif

// Writes every byte, as a conversion does; the faults it took (0 when not
// counted).
long fill(QImage& image)
{
    const long before = threadFaults();
    std::memset(image.bits(), 0x5a, size_t(image.sizeInBytes()));
    return kFaultsCounted ? threadFaults() - before : 0;
}

} // namespace

// Sizes of their own, so that no other test's buffers are found.
TEST(RgbImagePool, ReadyBuffersComeFaultedInAndOnlyToTheView)
{
    constexpr int w = 1000, h = 700;
    RgbImagePool::prepare(w, h);
    ASSERT_TRUE(RgbImagePool::waitReady(w, h));
    // A background taker passes the ready buffers over: a fresh one faults.
    QImage background = RgbImagePool::take(w, h);
    ASSERT_FALSE(background.isNull());
    if (kFaultsCounted) {
        EXPECT_GT(fill(background), 0);
    }
    // The view's takes get them, refilled in the background when it asks again.
    QImage images[2];
    for (QImage& image : images) {
        RgbImagePool::prepare(w, h);
        ASSERT_TRUE(RgbImagePool::waitReady(w, h));
        image = RgbImagePool::take(w, h, true);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(w, h));
        EXPECT_EQ(fill(image), 0);
    }
    EXPECT_NE(images[0].constBits(), images[1].constBits());
    EXPECT_NE(images[0].constBits(), background.constBits());
}

TEST(RgbImagePool, ViewAtAnotherSizeGivesTheReadyBuffersBackAsSpares)
{
    constexpr int w = 1000, h = 702;
    RgbImagePool::prepare(w, h);
    ASSERT_TRUE(RgbImagePool::waitReady(w, h));
    RgbImagePool::prepare(1000, 704);
    EXPECT_FALSE(RgbImagePool::waitReady(w, h));
    // A background taker of the old size gets them, faulted in already.
    QImage spare = RgbImagePool::take(w, h);
    ASSERT_FALSE(spare.isNull());
    EXPECT_EQ(fill(spare), 0);
    // An image dropped gives its buffer to the next taker of its size.
    const uchar* bits = spare.constBits();
    spare = QImage();
    EXPECT_EQ(RgbImagePool::take(w, h).constBits(), bits);
}
