// The window's navigation through its worker thread: results shown in order,
// requests superseded, cancelled and abandoned, the window closed mid-work.
// Waits on signals with a timeout, never on the clock.

#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "navigation/NavigationProgress.h"
#include "navigation/NavigationWorker.h"
#include "support/WindowWait.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"

#include <QElapsedTimer>
#include <QLCDNumber>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

QString corpusPath(const char* name)
{
    return QString::fromStdString(std::string(ZENTRAVE_STREAMS) + "/" + name);
}

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip); }
    void TearDown() override { window.reset(); }

    void settle() { ASSERT_TRUE(waitForNavigation(*window)) << "no result within 30 s"; }
    void post(NavigationRequest::Kind kind, int target = 0)
    {
        NavigationRequest request;
        request.kind = kind;
        request.key.poc = target;
        window->navigationWorker()->post(request);
    }

    // The number, the LCD, the view's picture and the SPS table agree.
    void expectShowing(int poc)
    {
        EXPECT_EQ(window->frameIndex(), poc);
        EXPECT_EQ(window->findChild<QLCDNumber*>(QStringLiteral("lcdNumberFrameNumber"))->intValue(), poc);
        ASSERT_NE(paintWidget->picture(), nullptr);
        EXPECT_EQ(paintWidget->picture()->poc(), poc);
        EXPECT_FALSE(paintWidget->image().isNull());
        ASSERT_GT(spsTable->rowCount(), 0);
        EXPECT_EQ(spsTable->item(0, 0)->text(), QStringLiteral("sps_video_parameter_set_id"));
    }

    // open_gop.bin at POC 5; the picture the view shows.
    QImage showOpenGopAtFive()
    {
        window->openBitstream(corpusPath("open_gop.bin"));
        settle();
        window->goToFrame(5);
        settle();
        expectShowing(5);
        return paintWidget->image();
    }

    std::unique_ptr<Zentrave> window;
};

TEST_F(WorkerTest, OpenNextPreviousGoToShowPictureAndTablesOfOnePoc)
{
    window->openBitstream(corpusPath("open_gop.bin"));
    settle();
    expectShowing(0);
    const struct {
        NavigationRequest::Kind kind;
        int target;
        int expected;
    } steps[] = {
        { NavigationRequest::Next, 0, 1 },
        { NavigationRequest::GoTo, 21, 21 },
        { NavigationRequest::Previous, 0, 20 },
        { NavigationRequest::GoTo, 2, 2 },
        { NavigationRequest::GoTo, 99, 2 },
        { NavigationRequest::Next, 0, 3 },
    };
    for (const auto& step : steps) {
        if (step.kind == NavigationRequest::GoTo)
            window->goToFrame(step.target);
        else
            post(step.kind);
        settle();
        if (step.target == 99) {
            // No such picture: the search read to the end and the number
            // stays; the view shows the picture only if it still exists.
            EXPECT_EQ(window->frameIndex(), 2);
            if (paintWidget->picture()) {
                EXPECT_EQ(paintWidget->picture()->poc(), 2);
            }
            continue;
        }
        expectShowing(step.expected);
    }
}

TEST_F(WorkerTest, NewerRequestsReplaceWaitingOnes)
{
    window->openBitstream(corpusPath("open_gop.bin"));
    settle();
    QSignalSpy results(window.get(), &Zentrave::navigationResultTaken);
    // The first Next may run; every later one waits in the one slot until
    // the window has taken the first result, and the last replaces the rest.
    for (int i = 0; i < 5; i++)
        post(NavigationRequest::Next);
    window->goToFrame(10);
    settle();
    expectShowing(10);
    ASSERT_GE(results.count(), 1);
    EXPECT_LE(results.count(), 2);
}

TEST_F(WorkerTest, GoingToAPocTheStreamLacksKeepsTheLastPicture)
{
    const QImage before = showOpenGopAtFive();

    // The whole stream is read looking for it, and its pictures dropped.
    window->goToFrame(100000);
    settle();
    EXPECT_EQ(window->frameIndex(), 5);
    EXPECT_EQ(paintWidget->image(), before);

    // Navigation goes on from there.
    post(NavigationRequest::GoTo, 6);
    settle();
    expectShowing(6);
}

TEST_F(WorkerTest, CancelInTheMiddleOfASeekKeepsTheLastPicture)
{
    const QImage before = showOpenGopAtFive();

    // Cancelled on the worker thread as its first picture of the seek is done.
    NavigationWorker* worker = window->navigationWorker();
    QObject::connect(
        worker, &NavigationWorker::progress, worker, [worker] { worker->cancel(); }, Qt::DirectConnection);
    QSignalSpy results(window.get(), &Zentrave::navigationResultTaken);
    window->goToFrame(22);
    settle();
    QObject::disconnect(worker, &NavigationWorker::progress, worker, nullptr);
    ASSERT_EQ(results.count(), 1);
    EXPECT_TRUE(results.at(0).at(0).value<NavigationResult>().cancelled);
    EXPECT_EQ(window->frameIndex(), 5);
    EXPECT_EQ(paintWidget->image(), before);

    // Navigation goes on from the picture shown.
    post(NavigationRequest::Next);
    settle();
    expectShowing(6);
}

TEST_F(WorkerTest, EscapeCancelsAndProgressShowsAfterAWhile)
{
    const std::string path = std::string(ZENTRAVE_SHARED_STREAMS) + "/real/bbb1080_50f.bin";
    if (!std::ifstream(path).good())
        GTEST_SKIP() << "no " << path;
    window->show();
    window->openBitstream(QString::fromStdString(path));
    settle();
    expectShowing(0);

    // Long enough for the indication to appear: wait until 300 ms passed
    // during a seek across the whole stream.
    // Progress reaches the window through its event queue (a spy on the
    // worker's signal would be called on the worker thread).
    int reported = 0;
    QObject relay;
    QObject::connect(
        window->navigationWorker(), &NavigationWorker::progress, &relay, [&] { reported++; },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    window->goToFrame(49);
    // At least one picture of the seek reported too (a slow build, such as
    // the thread sanitizer's, may take longer than that for the first).
    QTest::qWaitFor([&] { return (clock.elapsed() >= 300 && reported > 0) || !window->isBusy(); }, 60000);
    if (!window->isBusy())
        GTEST_SKIP() << "the seek ended within 300 ms";
    EXPECT_TRUE(window->navigationProgress()->isShown());
    EXPECT_TRUE(window->navigationProgress()->text().contains(QStringLiteral("pictures decoded")))
        << window->navigationProgress()->text().toStdString();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_LT(window->frameIndex(), 49);
    EXPECT_FALSE(paintWidget->image().isNull());
    EXPECT_FALSE(window->navigationProgress()->isShown());
}

TEST_F(WorkerTest, OpeningAnotherFileDuringWorkShowsTheNewFile)
{
    window->openBitstream(corpusPath("open_gop.bin"));
    settle();
    window->goToFrame(23);
    post(NavigationRequest::Next);
    window->openBitstream(corpusPath("odd_size.bin"));
    settle();
    expectShowing(0);
    EXPECT_NE(paintWidget->image().width(), 416) << "still open_gop's picture";
    post(NavigationRequest::Next);
    settle();
    expectShowing(1);
}

TEST_F(WorkerTest, ClosingDuringWorkIsSafe)
{
    for (int round = 0; round < 3; round++) {
        window->openBitstream(corpusPath("open_gop.bin"));
        if (round > 0)
            settle();
        window->goToFrame(23 - round);
        window.reset();
        window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip);
    }
    window->openBitstream(corpusPath("ra_main.bin"));
    settle();
    expectShowing(0);
}

} // namespace
