#pragma once
// Top-level window charting the statistics of the shown picture: the value
// type and group combo boxes, the percent check box and the pie chart.

#include <QDialog>

class QCheckBox;
class QComboBox;
class StatsPaintWidget;
struct FrameStatistics;

class StatsDialog : public QDialog {
    Q_OBJECT

public:
    explicit StatsDialog(QWidget* parent = nullptr);

    // The main window hands over its block right after construction; the
    // chart reads the same block.
    void setStatistics(FrameStatistics* statistics);
    FrameStatistics* statistics() const { return m_statistics; }
    StatsPaintWidget* chart() const { return m_paintWidget; }

    // Repaints the chart at once, after the counters changed.
    void repaintChart();

public slots:
    void StatsTypeComboBoxSlot();
    void StatsModeComboBoxSlot();
    void StatsPercentCheckBoxSlot();

private:
    void buildForm();

    QComboBox* m_typeComboBox = nullptr;
    QComboBox* m_modeComboBox = nullptr;
    QCheckBox* m_percentCheckBox = nullptr;
    StatsPaintWidget* m_paintWidget = nullptr;
    FrameStatistics* m_statistics = nullptr;
};
