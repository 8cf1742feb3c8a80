#pragma once
// Top-level window charting the statistics of the shown picture. For now only
// the window itself: the chart and its controls are added later.

#include <QDialog>

struct FrameStatistics;

class StatsDialog : public QDialog {
    Q_OBJECT

public:
    explicit StatsDialog(QWidget* parent = nullptr);

    // The main window hands over its block right after construction.
    void setStatistics(FrameStatistics* statistics) { m_statistics = statistics; }
    FrameStatistics* statistics() const { return m_statistics; }

private:
    FrameStatistics* m_statistics = nullptr;
};
