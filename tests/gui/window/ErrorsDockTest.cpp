// The Errors dock: hidden for a clean stream; for a damaged one it lists the
// decoder's records with their NAL unit and POC, shows whether the picture on display was
// concealed, and a double-click on a record steps to its picture.

#include "app/Zentrave.h"
#include "support/WindowWait.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray corpusBytes(const char* name)
{
    QFile file(QString(ZENTRAVE_STREAMS) + "/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Opened {
    std::unique_ptr<Zentrave> window;
    QDockWidget* dock = nullptr;
    QTableWidget* table = nullptr;
    QLabel* status = nullptr;
};

Opened openBytes(const QByteArray& bytes, const QTemporaryDir& dir)
{
    const QString path = dir.path() + "/stream.bin";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    Opened opened;
    opened.window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip);
    opened.window->openBitstream(path);
    EXPECT_TRUE(waitForNavigation(*opened.window));
    opened.dock = opened.window->findChild<QDockWidget*>("dockWidgetErrors");
    opened.table = opened.window->findChild<QTableWidget*>("tableErrors");
    opened.status = opened.window->findChild<QLabel*>("labelPictureStatus");
    return opened;
}

} // namespace

TEST(ErrorsDock, HiddenForACleanStream)
{
    QTemporaryDir dir;
    const Opened opened = openBytes(corpusBytes("intra_main.bin"), dir);
    ASSERT_TRUE(opened.dock && opened.table && opened.status);
    EXPECT_TRUE(opened.dock->isHidden());
    EXPECT_EQ(opened.table->rowCount(), 0);
    EXPECT_EQ(opened.status->text(), "Picture 0: decoded");
}

TEST(ErrorsDock, ListsRecordsShowsConcealmentAndStepsToTheRecordsPicture)
{
    // Random bytes over the back half of the slice data of picture 1 (the first TRAIL_R unit).
    QByteArray bytes = corpusBytes("ld_p_weightp.bin");
    ASSERT_FALSE(bytes.isEmpty());
    const int trail = bytes.indexOf(QByteArray("\x00\x00\x01\x02\x01", 5));
    const int next = bytes.indexOf(QByteArray("\x00\x00\x01", 3), trail + 4);
    ASSERT_GT(trail, 0);
    ASSERT_GT(next, trail);
    for (int i = (trail + next) / 2; i < next - 4; i++)
        bytes[i] = char(0x5a + i % 7);

    QTemporaryDir dir;
    const Opened opened = openBytes(bytes, dir);
    ASSERT_TRUE(opened.dock && opened.table && opened.status);
    EXPECT_EQ(opened.status->text(), "Picture 0: decoded");

    QMetaObject::invokeMethod(opened.window.get(), "NextBtnClicked");
    ASSERT_TRUE(waitForNavigation(*opened.window));
    ASSERT_EQ(opened.window->frameIndex(), 1);
    EXPECT_FALSE(opened.dock->isHidden());
    ASSERT_GT(opened.table->rowCount(), 0);
    EXPECT_EQ(opened.table->item(0, 0)->text(), "error");
    EXPECT_EQ(opened.table->item(0, 3)->text(), "1");
    // The NAL unit column: the damaged unit's index in the file.
    int unitsBefore = 0;
    for (int at = bytes.indexOf(QByteArray("\x00\x00\x01", 3)); at >= 0 && at < trail;
         at = bytes.indexOf(QByteArray("\x00\x00\x01", 3), at + 3))
        unitsBefore++;
    EXPECT_EQ(opened.table->item(0, 2)->text(), QString::number(unitsBefore));
    EXPECT_EQ(opened.status->text(), "Picture 1: concealed (not all of it could be decoded)");

    // Stepping back and forth decodes picture 1 again: its records are listed once.
    const int rows = opened.table->rowCount();
    QMetaObject::invokeMethod(opened.window.get(), "PrevBtnClicked");
    ASSERT_TRUE(waitForNavigation(*opened.window));
    ASSERT_EQ(opened.window->frameIndex(), 0);
    EXPECT_EQ(opened.status->text(), "Picture 0: decoded");

    // Double-clicking the record of picture 1 steps to it.
    emit opened.table->cellDoubleClicked(0, 0);
    ASSERT_TRUE(waitForNavigation(*opened.window));
    EXPECT_EQ(opened.window->frameIndex(), 1);
    EXPECT_EQ(opened.table->rowCount(), rows);
}
