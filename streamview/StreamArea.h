#pragma once
// The "Stream" area: tabs with the NAL unit table (type filter) beside the
// selected unit's syntax tree and hex view, the picture size chart, the coded
// picture buffer chart, the reference structure and the summary. It scans the
// opened file in time slices and grows while scanning; it asks the window
// for pictures through pictureRequested.

#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "common/SyntaxRecord.h"

class CpbChart;
class HexView;
class NalTableModel;
class NalTypeFilter;
class PictureSizeChart;
class QComboBox;
class QDockWidget;
class QMainWindow;
class QModelIndex;
class QStandardItemModel;
class QTableView;
class QTabWidget;
class QTreeView;
class ReferenceGraphView;
class StreamScanJob;
class SummaryView;

class StreamArea : public QWidget {
    Q_OBJECT

public:
    explicit StreamArea(QWidget* parent = nullptr);
    ~StreamArea() override;

    // Starts scanning a file; false when it cannot be read.
    bool openFile(const std::string& path);
    // Scans what is left at once (tests).
    void finishScan();
    // The picture on display, highlighted in the charts and graph.
    void setShownPicture(int period, int poc);

    // Shows unit row (of the table model) in the syntax tree and hex view.
    void selectUnit(int row);
    // A double-click on a unit: a slice asks for its picture.
    void activateUnit(int row);
    // The decoding-order picture of the slice unit at this byte offset, as
    // far as the file has been scanned; -1 otherwise.
    int pictureAtOffset(uint64_t offset) const;
    // Selects the syntax element holding a stored bit of the selected unit.
    void selectBit(uint32_t storedBit);
    // Highlights a record row's bits in the hex view.
    void selectRecordRow(int recordRow);

    StreamScanJob& job() const { return *m_job; }
    NalTableModel& nalModel() const { return *m_nalModel; }
    NalTypeFilter& typeFilter() const { return *m_filter; }
    QComboBox& typeCombo() const { return *m_typeCombo; }
    QStandardItemModel& syntaxModel() const { return *m_syntaxModel; }
    QTreeView& syntaxView() const { return *m_syntaxView; }
    HexView& hexView() const { return *m_hexView; }
    const SyntaxRecord& selectedRecord() const { return m_record; }
    PictureSizeChart& sizeChart() const { return *m_sizeChart; }
    CpbChart& cpbChart() const { return *m_cpbChart; }
    ReferenceGraphView& referenceGraph() const { return *m_graph; }
    SummaryView& summary() const { return *m_summary; }
    QTabWidget& tabs() const { return *m_tabs; }

signals:
    // A picture by its decoding-order position, with its POC.
    void pictureRequested(int decodeIndex, int poc);

private:
    void xUnitsAdded(size_t first);
    void xScanFinished();

    std::unique_ptr<StreamScanJob> m_job;
    NalTableModel* m_nalModel = nullptr;
    NalTypeFilter* m_filter = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_syntaxModel = nullptr;
    QTreeView* m_syntaxView = nullptr;
    HexView* m_hexView = nullptr;
    PictureSizeChart* m_sizeChart = nullptr;
    CpbChart* m_cpbChart = nullptr;
    ReferenceGraphView* m_graph = nullptr;
    SummaryView* m_summary = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::vector<bool> m_typesListed;
    SyntaxRecord m_record;
    std::vector<uint32_t> m_epb; // of the selected unit
    QElapsedTimer m_chartRefresh; // the size chart follows a long scan every two seconds
};

// Adds the Stream area as a dock at the bottom of a main window.
QDockWidget* addStreamDock(QMainWindow* window, StreamArea* area);
