#pragma once
// The window's analysis views, added around its own layout: the "Heat map"
// display mode (kind, opacity, legend in the Heat map dock, the value under
// the pointer in the status bar); File > Compare with source... (a
// background decode of the whole stream against the source, the PSNR chart
// in the Comparison dock, PSNR/SSIM of the shown picture in the status bar,
// the difference heat map); File > Export picture and Export data; the
// "Decoding stage" box (app/StageView), whose record the Bits map reads.

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "PictureKey.h"
#include "blocks/BlockTable.h"
#include "compare/SourceComparison.h"
#include "compare/YuvFrame.h"
#include "heatmap/HeatMap.h"
#include "view/HeatMapLayer.h"

class HeatMapLegend;
class PsnrChart;
class QComboBox;
class QDockWidget;
class QLabel;
class QRadioButton;
class QSlider;
class StatsDialog;
class StageView;
class StatsRanges;
class Zentrave;
struct FrameStatistics;

class AnalysisTools : public QObject {
    Q_OBJECT

public:
    explicit AnalysisTools(Zentrave* window);
    ~AnalysisTools() override;

    // Heat map mode on or off (the Prediction and Transform buttons turn it off).
    void showHeatMap(bool on);
    bool heatMapShown() const;
    void setHeatMapKind(HeatMapKind kind);
    HeatMapKind heatMapKind() const { return m_kind; }
    void setOpacity(double opacity);
    const HeatMapLayer& heatMapLayer() const { return m_layer; }
    HeatMapLegend* legend() const { return m_legend; }
    QLabel* heatValueLabel() const { return m_heatValue; }

    // PNG of the view as shown (wholePicture false) or of the whole picture
    // at 100% with the same overlays. False when there is no picture or the
    // file cannot be written.
    bool exportPicture(const QString& path, bool wholePicture);
    // CSV of the shown picture's CU/PU/TU table with the bits of each CU.
    // Without the stage view's record of the picture, the picture is decoded
    // once more on the stage view's thread first (progress in the status
    // bar, Esc cancels) and the file is written when it comes. False when
    // there is no picture; dataExported tells when the file was written.
    bool exportData(const QString& path);
    // The shown picture's table as last read (heat map shown or data exported).
    const std::vector<BlockRow>& shownBlocks() const { return m_blocks; }

    // Compares the open stream with the source on a background thread;
    // comparisonFinished when done.
    void startComparison(const QString& source, const SourceFormat& rawFormat);
    bool comparisonRunning() const { return m_job.joinable(); }
    const std::vector<ComparedPicture>& comparedPictures() const { return m_compared; }
    const QString& comparisonMessage() const { return m_comparisonMessage; }
    PsnrChart* chart() const { return m_chart; }
    QLabel* metricsLabel() const { return m_metrics; }
    // The compared picture shown, or null.
    const ComparedPicture* shownComparison() const;

    // The statistics dialog's Range box (stats/StatsRanges).
    void attachStatsDialog(StatsDialog* dialog, FrameStatistics* shown);
    StatsRanges* statsRanges() const { return m_ranges; }
    // The "Decoding stage" box; also decodes the shown picture's bits for the Bits map.
    StageView* stageView() const { return m_stages; }

signals:
    void comparisonFinished();
    // A data export ended: written or not.
    void dataExported(const QString& path, bool written);

private:
    void createActions();
    void createHeatMapControls();
    void createComparisonDock();
    void pictureShown();
    // Reads the shown picture's blocks and samples if not yet read; false when
    // it cannot be read now. resultShown: called while its result is shown.
    bool capture(bool resultShown = false);
    void rebuildHeatMap();
    void pointerMoved(int x, int y);
    void comparisonDone(uint64_t job);
    void cancelComparison();
    void updateMetrics();
    void openCompareDialog();
    void exportPictureDialog();
    void exportDataDialog();
    // Writes the data export waiting for the stage view's record.
    void finishDataExport();
    void cancelDataExport();
    // Warns when not written; dataExported.
    void reportDataExport(const QString& path, bool written);
    bool writeData(const QString& path, const std::vector<BlockRow>& blocks);

    Zentrave* m_window;
    HeatMapKind m_kind = HeatMapKind::Qp;
    HeatMapLayer m_layer;
    QRadioButton* m_heatButton = nullptr;
    QDockWidget* m_heatDock = nullptr;
    QComboBox* m_kindBox = nullptr;
    QSlider* m_opacity = nullptr;
    HeatMapLegend* m_legend = nullptr;
    QLabel* m_heatValue = nullptr;
    QLabel* m_metrics = nullptr;

    // The shown picture, kept after the decoder moves on.
    std::vector<BlockRow> m_blocks;
    YuvFrame m_decoded;
    uint64_t m_decodedHash = 0;
    int m_poc = -1;
    int m_sizeWidth = 0, m_sizeHeight = 0; // luma samples, uncropped
    bool m_hasPicture = false;
    // An export asked for while the shown picture was still to come.
    enum class PendingExport { None, Picture, Data };
    PendingExport m_pendingExport = PendingExport::None;
    bool m_stale = true; // m_blocks and m_decoded are not the shown picture's
    // A data export waiting for the record of m_dataExportKey.
    QString m_dataExportPath;
    PictureKey m_dataExportKey;

    // Comparison.
    QDockWidget* m_compareDock = nullptr;
    PsnrChart* m_chart = nullptr;
    std::thread m_job;
    uint64_t m_jobs = 0; // comparisons started
    std::unique_ptr<SourceComparison> m_running;
    std::vector<ComparedPicture> m_compared;
    QString m_comparisonMessage;
    QString m_sourcePath;
    SourceFormat m_sourceFormat;
    std::unique_ptr<SourceReader> m_source; // the difference map's reader
    StatsRanges* m_ranges = nullptr;
    StageView* m_stages = nullptr;
};
