// The picture cache and decode-ahead: budget and eviction order on made-up
// pictures; in the window, steps shown from the cache, pictures decoded
// again after eviction, another file or a close while decoding ahead, and
// the picture, number and tables shown together while stepping fast.
// Waits on signals with a timeout, never on the clock.

#include "BitstreamNavigator.h"
#include "app/PreferencesDialog.h"
#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/MD5.h"
#include "common/TComPic.h"
#include "common/TComPicYuv.h"
#include "common/TComSPS.h"
#include "common/TComSlice.h"
#include "navigation/DecodeAhead.h"
#include "navigation/PictureCache.h"
#include "support/Corpus.h"
#include "support/PictureMd5.h"
#include "support/WindowWait.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"
#include "view/collect/PictureToRgb.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLCDNumber>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::shared_ptr<const CachedPicture> madeUp(int32_t poc)
{
    auto picture = std::make_shared<CachedPicture>();
    picture->poc = poc;
    picture->index = poc;
    picture->rgb = QImage(100, 100, QImage::Format_RGB32);
    return picture;
}

TEST(PictureCache, KeepsWithinBudgetEvictingTheLeastRecentlyShown)
{
    const size_t one = madeUp(0)->bytes();
    PictureCache cache(3 * one + one / 2);
    const int32_t any = INT32_MAX; // inserts of the shown picture keep nothing
    struct Op {
        char what; // i: insert shown, a: insert ahead (not shown), s: show
        int32_t poc;
        int32_t keep; // the picture on screen, for 'a'
        bool accepted;
        std::vector<int32_t> order; // afterwards, first evicted first
    };
    const Op ops[] = {
        { 'i', 0, any, true, { 0 } },
        { 'i', 1, any, true, { 0, 1 } },
        { 'i', 2, any, true, { 0, 1, 2 } },
        { 's', 0, any, true, { 1, 2, 0 } },
        { 'i', 3, any, true, { 2, 0, 3 } }, // 1 was shown least recently
        { 's', 9, any, false, { 2, 0, 3 } },
        { 'a', 4, 3, true, { 0, 3, 4 } },
        { 'a', 5, 3, true, { 3, 4, 5 } },
        // Only the shown one (3) and pictures decoded ahead of it: no room.
        { 's', 3, any, true, { 4, 5, 3 } },
        { 'a', 6, 3, false, { 4, 5, 3 } },
        { 'i', 3, any, true, { 4, 5, 3 } }, // the same POC replaces, evicts nothing
        // On screen 4: 5, decoded ahead, is passed over; 3, shown before, goes.
        { 's', 4, any, true, { 5, 3, 4 } },
        { 'a', 6, 4, true, { 5, 4, 6 } },
        // The picture on screen is passed over even when least recently shown.
        { 'i', 1, any, true, { 4, 6, 1 } },
        { 'a', 7, 4, true, { 4, 6, 7 } },
        { 'a', 8, 4, false, { 4, 6, 7 } },
    };
    for (size_t i = 0; i < sizeof ops / sizeof ops[0]; i++) {
        const Op& op = ops[i];
        bool accepted = false;
        if (op.what == 's')
            accepted = cache.show(op.poc) != nullptr;
        else
            accepted = cache.insert(madeUp(op.poc), op.what == 'i', op.keep);
        EXPECT_EQ(accepted, op.accepted) << "op " << i;
        EXPECT_EQ(cache.evictionOrder(), op.order) << "op " << i;
        EXPECT_LE(cache.bytes(), cache.budget()) << "op " << i;
    }
    // Too large for the budget: refused. A smaller budget evicts down to it.
    PictureCache small(one - 1);
    EXPECT_FALSE(small.insert(madeUp(0), true));
    EXPECT_EQ(small.bytes(), 0u);
    cache.setBudget(one + one / 2);
    EXPECT_EQ(cache.evictionOrder(), std::vector<int32_t>({ 7 }));
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_FALSE(cache.contains(7));
}

TEST(PictureCache, BudgetFromTheEnvironmentTheSavedValueOrTheDefault)
{
    const struct {
        const char* env; // null: unset
        long long saved;
        size_t mb;
    } cases[] = {
        { nullptr, -1, 1024 },
        { nullptr, 300, 300 },
        { "64", 300, 64 },
        { "0", -1, 0 },
        { "lots", 300, 300 },
        { "-5", -1, 1024 },
    };
    for (const auto& c : cases) {
        if (c.env)
            qputenv("ZENTRAVE_CACHE_MB", c.env);
        else
            qunsetenv("ZENTRAVE_CACHE_MB");
        EXPECT_EQ(pictureCacheBudgetBytes(c.saved), c.mb << 20)
            << (c.env ? c.env : "unset") << " " << c.saved;
    }
    qunsetenv("ZENTRAVE_CACHE_MB");

    QStandardPaths::setTestModeEnabled(true);
    PreferencesDialog dialog;
    dialog.cacheSpinBox()->setValue(256);
    dialog.save();
    EXPECT_EQ(PreferencesDialog::savedCacheMb(), 256);
    EXPECT_EQ(PreferencesDialog::cacheBudgetBytes(), size_t(256) << 20);
    qputenv("ZENTRAVE_CACHE_MB", "32");
    EXPECT_EQ(PreferencesDialog::cacheBudgetBytes(), size_t(32) << 20);
    qunsetenv("ZENTRAVE_CACHE_MB");
    dialog.cacheSpinBox()->setValue(int(PictureCache::kDefaultBudgetMb));
    dialog.save();
}

std::string corpus(const char* name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

std::string imageMd5(const QImage& image)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < image.height(); y++)
        bytes.insert(bytes.end(), image.constScanLine(y), image.constScanLine(y) + image.width() * 4);
    return MD5::hexDigest(bytes.data(), bytes.size());
}

// What the view must show for each POC: the RGB of a separate decode.
std::map<int32_t, std::string> expectedImages(const std::string& path, int32_t last)
{
    std::map<int32_t, std::string> md5s;
    BitstreamNavigator navigator;
    if (!navigator.open(path))
        return md5s;
    for (int32_t poc = 0; poc <= last; poc++) {
        const TComPic* picture = navigator.goTo(poc);
        if (!picture)
            break;
        const TComPicYuv& yuv = *picture->reconstruction();
        QImage rgb(yuv.width(COMPONENT_Y), yuv.height(COMPONENT_Y), QImage::Format_RGB32);
        convertPictureToRgb(yuv, picture->sps().bitDepths[0], reinterpret_cast<uint32_t*>(rgb.bits()),
            rgb.bytesPerLine() / 4);
        md5s[poc] = imageMd5(rgb);
    }
    return md5s;
}

class DecodeAheadTest : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip); }
    void TearDown() override { window.reset(); }

    void settle() { ASSERT_TRUE(waitForNavigation(*window)) << "no result within 30 s"; }
    void settleAhead()
    {
        QSignalSpy progressed(window.get(), &Zentrave::decodeAheadProgressed);
        while (!window->decodeAhead()->idle())
            ASSERT_TRUE(progressed.wait(30000)) << "decode-ahead did not finish within 30 s";
    }
    void open(const std::string& path)
    {
        window->openBitstream(QString::fromStdString(path));
        settle();
    }
    void clickNext() { window->findChild<QPushButton*>(QStringLiteral("pushButtonNextFrame"))->click(); }
    int lcd() const
    {
        return window->findChild<QLCDNumber*>(QStringLiteral("lcdNumberFrameNumber"))->intValue();
    }

    std::unique_ptr<Zentrave> window;
};

TEST_F(DecodeAheadTest, StepsWithinTheCacheShowAtOnceAndDecodeOnlyOnRequest)
{
    const std::string path = corpus("open_gop.bin");
    const auto expected = expectedImages(path, 23);
    ASSERT_EQ(expected.size(), 24u);
    const std::vector<std::string> md5s = readPictureMd5s(corpus("open_gop.md5"));
    open(path);
    settleAhead();
    for (int32_t poc = 0; poc < 24; poc++)
        EXPECT_TRUE(window->pictureCache()->contains(poc)) << poc;

    QSignalSpy results(window.get(), &Zentrave::navigationResultTaken);
    for (int32_t poc = 1; poc <= 3; poc++) {
        clickNext();
        // Shown by the click itself; with nothing selected the worker
        // decodes nothing.
        EXPECT_EQ(window->frameIndex(), poc);
        EXPECT_EQ(lcd(), poc);
        EXPECT_EQ(imageMd5(paintWidget->image()), expected.at(poc));
        EXPECT_EQ(paintWidget->picture(), nullptr);
        EXPECT_FALSE(window->isBusy());
        QCoreApplication::processEvents();
        EXPECT_EQ(results.count(), poc - 1);
        window->requestDecodedPicture();
        settle();
        EXPECT_EQ(results.count(), poc);
        ASSERT_NE(paintWidget->picture(), nullptr);
        EXPECT_EQ(paintWidget->picture()->poc(), poc);
        EXPECT_EQ(pictureMd5(*paintWidget->picture()), md5s[size_t(poc)]);
        EXPECT_EQ(imageMd5(paintWidget->image()), expected.at(poc));
    }
    // Previous within the cache; a click on the view asks for the decoded
    // picture and is answered once it came.
    window->findChild<QPushButton*>(QStringLiteral("pushButtonPrevFrame"))->click();
    EXPECT_EQ(window->frameIndex(), 2);
    EXPECT_EQ(imageMd5(paintWidget->image()), expected.at(2));
    EXPECT_EQ(paintWidget->picture(), nullptr);
    EXPECT_FALSE(window->isBusy());
    const QPoint centre = paintWidget->rect().center();
    QMouseEvent move(QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(paintWidget, &move);
    QTest::mouseClick(paintWidget, Qt::LeftButton, Qt::NoModifier, centre);
    settle();
    EXPECT_EQ(results.count(), 4);
    ASSERT_NE(paintWidget->picture(), nullptr);
    EXPECT_FALSE(paintWidget->selection().cuSizeText.empty());
    EXPECT_EQ(paintWidget->picture()->poc(), 2);
    EXPECT_EQ(pictureMd5(*paintWidget->picture()), md5s[2]);
    // With a place selected, a jump within the cache asks for the decoded
    // picture itself.
    ASSERT_TRUE(window->goToPicture(20));
    EXPECT_EQ(imageMd5(paintWidget->image()), expected.at(20));
    EXPECT_TRUE(window->isBusy());
    settle();
    EXPECT_EQ(results.count(), 5);
    ASSERT_NE(paintWidget->picture(), nullptr);
    EXPECT_EQ(paintWidget->picture()->poc(), 20);
    EXPECT_FALSE(paintWidget->selection().cuSizeText.empty());
    ASSERT_GT(spsTable->rowCount(), 0);
    EXPECT_EQ(spsTable->item(0, 0)->text(), QStringLiteral("sps_video_parameter_set_id"));
}

// An export asked for while a cached picture's decode is still to come goes
// on once it arrives (its file dialog opens) instead of doing nothing.
TEST_F(DecodeAheadTest, ExportOfACachedPictureWaitsForItsDecode)
{
    open(corpus("open_gop.bin"));
    settleAhead();
    clickNext();
    ASSERT_EQ(paintWidget->picture(), nullptr);
    QAction* exportData = window->findChild<QAction*>(QStringLiteral("actionExportData"));
    ASSERT_NE(exportData, nullptr);
    QString asked;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            asked = dialog->windowTitle();
            dialog->reject();
        }
    });
    watcher.start(20);
    exportData->trigger();
    EXPECT_TRUE(asked.isEmpty()); // nothing to export yet
    settle();
    for (int i = 0; i < 500 && asked.isEmpty(); i++)
        QTest::qWait(10);
    EXPECT_EQ(asked, QStringLiteral("Export data"));
    ASSERT_NE(paintWidget->picture(), nullptr);
    EXPECT_EQ(paintWidget->picture()->poc(), 1);
}

TEST_F(DecodeAheadTest, EvictedPictureDecodesAgainToTheSameMd5)
{
    const std::string path = corpus("open_gop.bin");
    const std::vector<std::string> md5s = readPictureMd5s(corpus("open_gop.md5"));
    open(path);
    settleAhead();
    // Room for about three pictures: decode-ahead stops at the budget.
    const size_t one = window->pictureCache()->bytes() / 24;
    window->setCacheBudget(3 * one + one / 2);
    EXPECT_LE(window->pictureCache()->bytes(), window->pictureCache()->budget());
    std::map<int32_t, std::string> shown;
    for (int32_t poc = 1; poc <= 10; poc++) {
        clickNext();
        window->requestDecodedPicture();
        settle();
        settleAhead();
        ASSERT_EQ(window->frameIndex(), poc);
        ASSERT_NE(paintWidget->picture(), nullptr);
        EXPECT_EQ(pictureMd5(*paintWidget->picture()), md5s[size_t(poc)]) << poc;
        shown[poc] = imageMd5(paintWidget->image());
        EXPECT_LE(window->pictureCache()->bytes(), window->pictureCache()->budget()) << poc;
        EXPECT_TRUE(window->pictureCache()->contains(poc));
    }
    // Each visit lets decode-ahead bring its followers back: it settles
    // before the next visit, which must find its picture evicted.
    for (int32_t poc : { 2, 5, 7 }) {
        ASSERT_FALSE(window->pictureCache()->contains(poc)) << poc << " still cached";
        ASSERT_TRUE(window->goToPicture(poc));
        settle();
        ASSERT_NE(paintWidget->picture(), nullptr);
        EXPECT_EQ(paintWidget->picture()->poc(), poc);
        EXPECT_EQ(pictureMd5(*paintWidget->picture()), md5s[size_t(poc)]) << poc;
        EXPECT_EQ(imageMd5(paintWidget->image()), shown[poc]) << poc;
        settleAhead();
        window->goToPicture(10);
        settle();
        settleAhead();
    }
    // A step out of the cache right after one within it: the later one shows.
    // Back at 10, decode-ahead refilled 11 past the pictures of the visits.
    ASSERT_TRUE(window->pictureCache()->contains(11));
    clickNext();
    EXPECT_EQ(window->frameIndex(), 11);
    ASSERT_FALSE(window->pictureCache()->contains(3));
    ASSERT_TRUE(window->goToPicture(3));
    settle();
    EXPECT_EQ(window->frameIndex(), 3);
    ASSERT_NE(paintWidget->picture(), nullptr);
    EXPECT_EQ(paintWidget->picture()->poc(), 3);
    EXPECT_EQ(pictureMd5(*paintWidget->picture()), md5s[3]);
}

TEST_F(DecodeAheadTest, OpeningAnotherFileDuringDecodeAheadKeepsOnlyTheNewFile)
{
    open(corpus("odd_size.bin"));
    const int width = paintWidget->image().width(); // coded width: odd_size crops
    ASSERT_NE(width, 416);
    window->openBitstream(QString::fromStdString(corpus("open_gop.bin")));
    settle();
    // Open the next file as soon as decode-ahead has cached its first picture.
    QSignalSpy progressed(window.get(), &Zentrave::decodeAheadProgressed);
    ASSERT_TRUE(progressed.wait(30000));
    open(corpus("odd_size.bin"));
    settleAhead();
    const std::vector<int32_t> pocs = window->pictureCache()->evictionOrder();
    ASSERT_FALSE(pocs.empty());
    for (int32_t poc : pocs) {
        const auto picture = window->pictureCache()->show(poc);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->rgb.width(), width) << "POC " << poc << " of the first file";
    }
    EXPECT_EQ(pocs.size(), 6u);
    clickNext();
    window->requestDecodedPicture();
    settle();
    EXPECT_EQ(window->frameIndex(), 1);
    EXPECT_EQ(paintWidget->image().width(), width);
    ASSERT_NE(paintWidget->picture(), nullptr);
    EXPECT_EQ(paintWidget->picture()->poc(), 1);
}

TEST_F(DecodeAheadTest, ClosingOrDestroyingTheWindowDuringDecodeAheadIsSafe)
{
    const std::string path = corpus("ra_main.bin");
    window->openBitstream(QString::fromStdString(path));
    settle();
    QSignalSpy progressed(window.get(), &Zentrave::decodeAheadProgressed);
    ASSERT_TRUE(progressed.wait(30000));
    window->closeBitstream();
    settle();
    settleAhead();
    EXPECT_EQ(window->pictureCache()->bytes(), 0u) << "a picture of the closed file was cached";
    EXPECT_EQ(window->frameIndex(), -1);

    for (int round = 0; round < 3; round++) {
        window->openBitstream(QString::fromStdString(path));
        settle();
        if (round > 0) {
            QSignalSpy more(window.get(), &Zentrave::decodeAheadProgressed);
            ASSERT_TRUE(more.wait(30000));
        }
        clickNext();
        window.reset();
        window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip);
    }
}

TEST_F(DecodeAheadTest, SteppingFastShowsPictureNumberAndTablesOfOnePoc)
{
    const std::string path = corpus("ra_main.bin");
    const auto expected = expectedImages(path, 16);
    ASSERT_EQ(expected.size(), 17u);
    open(path);
    // Every picture shown, from the cache or decoded, is whole: its number,
    // its image and the parameter set tables agree.
    int shownCount = 0;
    QObject::connect(window.get(), &Zentrave::pictureShown, window.get(), [&] {
        shownCount++;
        const int32_t poc = window->frameIndex();
        EXPECT_EQ(lcd(), poc);
        ASSERT_TRUE(expected.count(poc)) << poc;
        EXPECT_EQ(imageMd5(paintWidget->image()), expected.at(poc)) << poc;
        if (paintWidget->picture()) {
            EXPECT_EQ(paintWidget->picture()->poc(), poc);
        }
        ASSERT_GT(spsTable->rowCount(), 0);
        EXPECT_EQ(spsTable->item(0, 0)->text(), QStringLiteral("sps_video_parameter_set_id"));
    });
    // Held key: a press each time the window takes events, not waiting for
    // results. Presses made while the picture after the shown one is not
    // ready yet ask for it again; nothing piles up behind the worker.
    QSignalSpy results(window.get(), &Zentrave::navigationResultTaken);
    for (int i = 0; i < 16; i++) {
        clickNext();
        QCoreApplication::processEvents();
    }
    settle();
    const int32_t last = window->frameIndex();
    EXPECT_GE(last, 1);
    EXPECT_LE(last, 16);
    EXPECT_GE(shownCount, 1);
    EXPECT_LE(results.count(), 16);
    window->requestDecodedPicture();
    settle();
    ASSERT_NE(paintWidget->picture(), nullptr);
    EXPECT_EQ(paintWidget->picture()->poc(), last);
    EXPECT_EQ(imageMd5(paintWidget->image()), expected.at(last));
}

} // namespace
