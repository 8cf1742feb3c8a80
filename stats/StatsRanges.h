#pragma once
// The Range box of the statistics dialog: the shown picture (the window's
// own counters), or sums over the whole stream, the GOP of the shown
// picture, the pictures of one type or of one TemporalId. The sums come
// from one background decode of the stream, started the first time a range
// is chosen and kept until another file opens.

#include <QObject>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "stats/gather/FrameStatistics.h"
#include "stats/gather/StatisticsAggregate.h"

class QComboBox;
class StatsDialog;

class StatsRanges : public QObject {
    Q_OBJECT

public:
    enum Range { ShownPicture, WholeStream, ShownGop, IPictures, PPictures, BPictures, FirstTemporalId };

    explicit StatsRanges(QObject* parent = nullptr);
    ~StatsRanges() override;

    // Puts the Range box at the top of the dialog; shown holds the shown
    // picture's counters and the chart settings.
    void attach(StatsDialog* dialog, FrameStatistics* shown);
    // The stream the sums read; forgets the sums of the one before.
    void setStream(const std::string& path);
    // The picture on display, by its period (coded video sequence) and POC.
    void setShownPicture(int period, int poc);
    // A Range value, or FirstTemporalId + n for TemporalId n.
    void setRange(int range);
    int range() const { return m_range; }
    // The counters the chart shows for a range other than the shown picture.
    const FrameStatistics& totals() const { return m_totals; }
    int totalPictures() const { return m_pictures; }
    bool passRunning() const { return m_pass.joinable() && !m_done; }
    QComboBox* rangeBox() const { return m_box; }

signals:
    void passFinished();

private:
    struct Picture {
        int period = 0;
        int poc = 0;
        PictureGroupKey key;
        FrameStatistics statistics;
    };
    void startPass();
    void stopPass();
    void passDone(uint64_t pass);
    void update();

    StatsDialog* m_dialog = nullptr;
    FrameStatistics* m_shown = nullptr;
    QComboBox* m_box = nullptr;
    std::string m_stream;
    int m_shownPeriod = -1;
    int m_shownPoc = -1;
    int m_range = ShownPicture;
    FrameStatistics m_totals;
    int m_pictures = 0;
    std::vector<Picture> m_records; // decoding order; filled by the pass
    bool m_haveRecords = false;
    std::thread m_pass;
    uint64_t m_passes = 0; // passes started
    std::atomic<bool> m_cancel { false };
    std::atomic<bool> m_done { false };
    std::vector<Picture> m_passRecords; // written by the pass only
};
