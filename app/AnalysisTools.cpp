/*
 * Adds the window's analysis views around its existing layout and keeps them in step with the
 * shown picture. The constructor builds the menu actions, the heat map button and dock, the
 * comparison dock and two status-bar labels. It then hooks the window's pictureShown, fileOpened
 * and fileClosed signals and the paint widget's overlay and pointer callbacks. For each shown
 * picture, capture copies the blocks and decoded samples once (m_stale guards this), and
 * rebuildHeatMap and updateMetrics read that copy. A source comparison runs on its own std::thread
 * and reports back through a queued call tagged with a job number, so only the latest run's result
 * is taken.
 */
#include "app/AnalysisTools.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>

#include "StreamDecoder.h"
#include "app/CompareDialog.h"
#include "app/PsnrChart.h"
#include "app/StageView.h"
#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/TComPic.h"
#include "navigation/NavigationProgress.h"
#include "stats/StatsRanges.h"
#include "view/HeatMapLegend.h"
#include "view/MainPaintWidget.h"

namespace {

// Formats a PSNR value with two decimals for the status-bar metrics text.
QString psnrText(double psnr) { return QString::fromStdString(formatPsnr(psnr, 2)); }

} // namespace

AnalysisTools::AnalysisTools(Zentrave* window)
    : QObject(window)
    , m_window(window)
{
    // The controls are built before the connections below, because those handlers use m_chart,
    // m_compareDock, m_legend and the other widgets these calls create.
    createActions();
    createHeatMapControls();
    createComparisonDock();
    m_metrics = new QLabel(window);
    m_metrics->setObjectName(QStringLiteral("compareMetricsLabel"));
    m_heatValue = new QLabel(window);
    m_heatValue->setObjectName(QStringLiteral("heatValueLabel"));
    // Both labels are permanent status-bar widgets, so temporary status messages do not cover
    // them. The metrics label stays hidden until updateMetrics has a comparison to show.
    window->statusBar()->addPermanentWidget(m_heatValue);
    window->statusBar()->addPermanentWidget(m_metrics);
    m_metrics->hide();

    m_ranges = new StatsRanges(this);
    m_stages = new StageView(window);
    // Cancelling the progress task drops the data export waiting for the stage view's record.
    connect(window->navigationProgress(), &NavigationProgress::taskCancelled, this,
        &AnalysisTools::cancelDataExport);
    // When the stage view's record arrives, a waiting data export is written first. The Bits map
    // is then rebuilt, since it reads that same record.
    connect(m_stages, &StageView::analysisReady, this, [this] {
        finishDataExport();
        if (heatMapShown() && m_kind == HeatMapKind::Bits) {
            rebuildHeatMap();
            paintWidget->repaint();
        }
    });
    connect(window, &Zentrave::pictureShown, this, &AnalysisTools::pictureShown);
    // Closing the file resets everything tied to the stream. The ranges get an empty stream, the
    // comparison thread is stopped and joined, the captured copy is cleared and marked stale, and
    // the comparison dock is emptied and hidden.
    connect(window, &Zentrave::fileClosed, this, [this] {
        m_ranges->setStream(std::string());
        cancelComparison();
        m_hasPicture = false;
        m_pendingExport = PendingExport::None;
        cancelDataExport();
        m_stale = true;
        m_blocks.clear();
        m_layer.clear();
        m_compared.clear();
        m_chart->setPictures({}, QString());
        m_compareDock->hide();
        updateMetrics();
    });
    // A new stream invalidates the previous comparison and its source reader. The captured picture
    // is left for the next pictureShown to replace.
    connect(window, &Zentrave::fileOpened, this, [this] {
        m_ranges->setStream(QFile::encodeName(m_window->streamPath()).toStdString());
        cancelComparison();
        m_compared.clear();
        m_source.reset();
        m_chart->setPictures({}, QString());
        m_compareDock->hide();
        updateMetrics();
    });
    if (paintWidget) {
        // The heat map is drawn over the picture through this callback; the destructor clears it
        // because it captures this.
        paintWidget->paintOverPicture = [this](QPainter& painter) { m_layer.paint(painter); };
        // Chains onto any existing pointer handler instead of replacing it, so earlier listeners
        // still get the coordinates before the heat value is updated.
        auto previous = paintWidget->onPointerMoved;
        paintWidget->onPointerMoved = [this, previous](int x, int y) {
            if (previous)
                previous(x, y);
            pointerMoved(x, y);
        };
    }
}

AnalysisTools::~AnalysisTools()
{
    // Joins the comparison thread, which uses this object, before the members it touches are
    // destroyed.
    cancelComparison();
    if (paintWidget) {
        paintWidget->paintOverPicture = nullptr;
    }
}

void AnalysisTools::attachStatsDialog(StatsDialog* dialog, FrameStatistics* shown)
{
    // The ranges start on the key of the picture shown now; later changes come through
    // pictureShown.
    m_ranges->attach(dialog, shown);
    m_ranges->setShownPicture(m_window->shownKey().period, m_window->shownKey().poc);
}

void AnalysisTools::createActions()
{
    // The first menu-bar entry is taken as File. The new actions go just before Close, or are
    // appended when no Close action is found, because insertAction appends for a null action.
    QMenu* file = m_window->menuBar()->actions().first()->menu();
    QAction* before = m_window->findChild<QAction*>(QStringLiteral("actionClose"));
    auto add = [&](const char* name, const QString& text) {
        auto* action = new QAction(text, m_window);
        action->setObjectName(QLatin1String(name));
        file->insertAction(before, action);
        return action;
    };
    connect(add("actionCompareSource", tr("Compare with source...")), &QAction::triggered, this,
        &AnalysisTools::openCompareDialog);
    connect(add("actionExportPicture", tr("Export picture...")), &QAction::triggered, this,
        &AnalysisTools::exportPictureDialog);
    connect(add("actionExportData", tr("Export data...")), &QAction::triggered, this,
        &AnalysisTools::exportDataDialog);
    // Separates the added actions from Close.
    file->insertSeparator(before);
}

void AnalysisTools::createHeatMapControls()
{
    // The mode button joins Prediction, Transform and Stats at the end of their row.
    auto* last = m_window->findChild<QRadioButton*>(QStringLiteral("radioButtonStats"));
    // Without the Stats button, the heat map button is parented to the window and placed in no
    // layout.
    QWidget* panel = last ? last->parentWidget() : nullptr;
    m_heatButton = new QRadioButton(tr("Heat map"), panel ? panel : m_window);
    m_heatButton->setObjectName(QStringLiteral("radioButtonHeatMap"));
    if (panel) {
        const QList<QBoxLayout*> rows = panel->findChildren<QBoxLayout*>();
        for (QBoxLayout* row : rows) {
            // Searches each box layout under the panel for the one holding the Stats button and
            // inserts the new button right after it.
            const int at = row->indexOf(last);
            if (at >= 0) {
                row->insertWidget(at + 1, m_heatButton);
                break;
            }
        }
    }
    // Unchecking happens when another radio button of the same row is chosen, which turns the heat
    // map mode off.
    connect(m_heatButton, &QRadioButton::toggled, this, [this](bool on) { showHeatMap(on); });

    m_heatDock = new QDockWidget(tr("Heat map"), m_window);
    m_heatDock->setObjectName(QStringLiteral("dockHeatMap"));
    auto* content = new QWidget(m_heatDock);
    auto* layout = new QVBoxLayout(content);
    m_kindBox = new QComboBox(content);
    // The combo index equals the HeatMapKind value, which both setHeatMapKind and the activated
    // handler rely on.
    for (int k = 0; k < int(HeatMapKind::Count); k++)
        m_kindBox->addItem(tr(kindInfo(HeatMapKind(k)).name));
    layout->addWidget(m_kindBox);
    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(new QLabel(tr("Opacity"), content));
    m_opacity = new QSlider(Qt::Horizontal, content);
    m_opacity->setRange(0, 100);
    // The slider works in percent: an opacity of 0.35 shows as 35.
    m_opacity->setValue(int(std::lround(m_layer.opacity() * 100)));
    opacityRow->addWidget(m_opacity, 1);
    layout->addLayout(opacityRow);
    m_legend = new HeatMapLegend(content);
    layout->addWidget(m_legend);
    layout->addStretch(1);
    m_heatDock->setWidget(content);
    m_window->addDockWidget(Qt::LeftDockWidgetArea, m_heatDock);
    m_heatDock->hide();
    // activated fires only on a user choice, so the setCurrentIndex call in setHeatMapKind does
    // not loop back here.
    connect(m_kindBox, QOverload<int>::of(&QComboBox::activated), this,
        [this](int index) { setHeatMapKind(HeatMapKind(index)); });
    // setOpacity writes the slider back only when the rounded value differs, which stops
    // valueChanged from recursing.
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) { setOpacity(value / 100.0); });
}

void AnalysisTools::createComparisonDock()
{
    m_compareDock = new QDockWidget(tr("Comparison"), m_window);
    m_compareDock->setObjectName(QStringLiteral("dockComparison"));
    m_chart = new PsnrChart(m_compareDock);
    m_compareDock->setWidget(m_chart);
    m_window->addDockWidget(Qt::BottomDockWidgetArea, m_compareDock);
    m_compareDock->hide();
    // Clicking a picture in the chart asks the window to go to that output picture.
    connect(m_chart, &PsnrChart::pictureRequested, m_window, &Zentrave::goToOutputPicture);
}

void AnalysisTools::showHeatMap(bool on)
{
    if (!paintWidget)
        return;
    if (on) {
        // A picture shown from the cache has its decoded picture only on request.
        m_window->requestDecodedPicture();
        // Checks the button when showHeatMap is called directly. When called from the toggled
        // handler the button is already checked, so toggled is not sent again.
        m_heatButton->setChecked(true);
        paintWidget->setDisplayMode(MainPaintWidget::HeatMapMode);
        m_heatDock->show();
        // Reads the shown picture if the view allows it. capture returns at once when the picture
        // was already read.
        capture();
        // The stage view decodes bits only for the Bits kind.
        m_stages->setBitsWanted(m_kind == HeatMapKind::Bits);
        rebuildHeatMap();
    } else {
        m_stages->setBitsWanted(false);
        m_heatDock->hide();
        m_heatValue->clear();
        if (paintWidget->displayMode() == MainPaintWidget::HeatMapMode) {
            // Back to the mode the panel's buttons name.
            auto* prediction = m_window->findChild<QRadioButton*>(QStringLiteral("radioButtonPrediction"));
            // A missing Prediction button falls back to Prediction mode.
            paintWidget->setDisplayMode(prediction && !prediction->isChecked()
                    ? MainPaintWidget::TransformMode
                    : MainPaintWidget::PredictionMode);
        }
    }
    paintWidget->repaint();
}

bool AnalysisTools::heatMapShown() const
{
    return paintWidget && paintWidget->displayMode() == MainPaintWidget::HeatMapMode;
}

void AnalysisTools::setHeatMapKind(HeatMapKind kind)
{
    m_kind = kind;
    m_kindBox->setCurrentIndex(int(kind));
    // Bits are requested only while the heat map is on, so choosing Bits while it is off starts no
    // decode.
    m_stages->setBitsWanted(heatMapShown() && kind == HeatMapKind::Bits);
    rebuildHeatMap();
    if (paintWidget)
        paintWidget->repaint();
}

void AnalysisTools::setOpacity(double opacity)
{
    // Clamped to 0..1: for example, 1.4 becomes 1.0 and the slider shows 100.
    m_layer.setOpacity(std::clamp(opacity, 0.0, 1.0));
    const int value = int(std::lround(m_layer.opacity() * 100));
    // Skipping an equal value stops the slider's valueChanged from calling back into setOpacity.
    if (m_opacity->value() != value)
        m_opacity->setValue(value);
    // update schedules a single repaint, so dragging the slider does not repaint on every step.
    if (paintWidget)
        paintWidget->update();
}

void AnalysisTools::pictureShown()
{
    const TComPic* picture = paintWidget ? paintWidget->picture() : nullptr;
    // A cached picture leaves the paint widget with no picture, which counts as no picture here.
    m_hasPicture = picture != nullptr;
    // A picture from the cache has no decoded picture behind it: the ranges follow its key.
    const PictureKey shown = m_window->shownKey();
    m_ranges->setShownPicture(shown.period, shown.poc);
    if (!picture) {
        m_blocks.clear();
        m_layer.clear();
        return;
    }
    m_poc = picture->poc();
    // A data export goes with the picture it was asked for.
    if (!m_dataExportPath.isEmpty() && !(m_window->shownKey() == m_dataExportKey))
        cancelDataExport();
    m_sizeWidth = int(picture->picWidth());
    m_sizeHeight = int(picture->picHeight());
    // Nothing is read while no analysis view asks for it.
    m_stale = true;
    // resultShown is true here because the picture is being shown as a result, so it may be read
    // even when the view would not allow it otherwise.
    if (heatMapShown() || !m_compared.empty())
        capture(true);
    if (heatMapShown())
        rebuildHeatMap();
    updateMetrics();
    // A pending export is run once. It is cleared before being posted so a later pictureShown does
    // not post it again. The zero timer lets this handler return before the dialog opens.
    if (m_pendingExport != PendingExport::None) {
        const PendingExport pending = m_pendingExport;
        m_pendingExport = PendingExport::None;
        QTimer::singleShot(0, this, [this, pending] {
            if (pending == PendingExport::Picture)
                exportPictureDialog();
            else
                exportDataDialog();
        });
    }
}

bool AnalysisTools::capture(bool resultShown)
{
    // Already read for this picture, so the answer is just whether there is a picture.
    if (!m_stale)
        return m_hasPicture;
    // The picture is read only while the decoder leaves it alone: while its
    // result is being shown, or while the view may read it.
    const bool readable = paintWidget && (resultShown || paintWidget->pictureReadable());
    const TComPic* picture = readable ? paintWidget->picture() : nullptr;
    if (!picture)
        return false;
    // Copies the blocks and samples so the maps and the comparison no longer depend on the
    // decoder's buffers. The hash identifies this decoded picture in shownComparison.
    m_blocks = listBlocks(*picture);
    copyDecodedPicture(*picture, m_decoded);
    m_decodedHash = frameHash(m_decoded);
    m_stale = false;
    return true;
}

void AnalysisTools::rebuildHeatMap()
{
    // With no picture, both the layer and the legend are emptied.
    if (!m_hasPicture) {
        m_layer.clear();
        m_legend->setLegend(HeatLegend {});
        return;
    }
    if (m_kind == HeatMapKind::Difference) {
        const ComparedPicture* shown = shownComparison();
        YuvFrame source;
        // Any of these gives the hint legend instead of a map: no comparison for the shown POC, no
        // source reader, a failed read, or a source whose size differs from the decoded picture.
        if (!shown || !m_source || !m_source->read(shown->outputIndex, source)
            || source.width != m_decoded.width || source.height != m_decoded.height) {
            m_layer.clear();
            HeatLegend none;
            none.title = tr("No source picture: File > Compare with source...").toStdString();
            m_legend->setLegend(none);
            return;
        }
        m_layer.setMap(differenceMap(m_decoded, source));
    } else if (m_kind == HeatMapKind::Bits) {
        // Counted by a decode of the shown picture of its own.
        const AnalysedPicture* record = m_stages->analysed();
        // The record is missing or not yet found, so a waiting legend is shown; analysisReady
        // rebuilds the map when the record comes.
        if (!record || !record->found) {
            m_layer.clear();
            HeatLegend none;
            none.title = tr("Counting the bits of POC %1...").arg(m_poc).toStdString();
            m_legend->setLegend(none);
            return;
        }
        m_layer.setMap(buildHeatMap(m_kind, record->blocks, m_sizeWidth, m_sizeHeight));
    } else {
        // The remaining kinds read the blocks captured from the shown picture.
        m_layer.setMap(buildHeatMap(m_kind, m_blocks, m_sizeWidth, m_sizeHeight));
    }
    m_legend->setLegend(legendOf(m_layer.map()));
}

void AnalysisTools::pointerMoved(int x, int y)
{
    // Clears the label when the mode is off or no map has been built.
    if (!heatMapShown() || m_layer.isEmpty()) {
        m_heatValue->clear();
        return;
    }
    // The difference map covers the cropped picture from its top left.
    m_heatValue->setText(QString::fromStdString(valueText(m_layer.map(), x, y)));
}

bool AnalysisTools::exportPicture(const QString& path, bool wholePicture)
{
    if (!paintWidget || paintWidget->image().isNull())
        return false;
    QImage image;
    if (!wholePicture) {
        // grab gives the widget as it is on screen, at its current zoom and offset.
        image = paintWidget->grab().toImage();
    } else {
        // The same view at 100%, as large as the picture.
        const double scale = paintWidget->scale();
        const double ox = paintWidget->offsetX(), oy = paintWidget->offsetY();
        const QSize size = paintWidget->size();
        const QSize whole(paintWidget->pictureWidth(), paintWidget->pictureHeight());
        paintWidget->setUpdatesEnabled(false);
        paintWidget->resize(whole);
        paintWidget->setView(1, 0, 0);
        image = QImage(whole, QImage::Format_RGB32);
        image.fill(Qt::black);
        paintWidget->render(&image);
        paintWidget->resize(size);
        paintWidget->setView(scale, ox, oy);
        paintWidget->setUpdatesEnabled(true);
    }
    // Also false when the PNG cannot be written.
    return image.save(path, "PNG");
}

bool AnalysisTools::exportData(const QString& path)
{
    // Without resultShown, capture reads only when the view allows it, so the export can fail
    // while the picture is not readable.
    if (!m_hasPicture || !capture())
        return false;
    // A new export replaces any export still waiting.
    cancelDataExport();
    const AnalysedPicture* record = m_stages->analysed();
    // When the stage view's record is already there, the file is written at once with its bits.
    if (record && record->found) {
        reportDataExport(path, writeData(path, record->blocks));
        return true;
    }
    // The bits need a decode of the picture of its own: on the stage view's thread.
    m_dataExportPath = path;
    // The key ties the wait to this picture; pictureShown cancels the export when another picture
    // is shown.
    m_dataExportKey = m_window->shownKey();
    m_window->navigationProgress()->startTask(tr("Counting the bits of POC %1 for the export").arg(m_poc));
    // Requests the record from the stage view; its analysisReady signal then leads to
    // finishDataExport.
    m_stages->setRecordWanted(true);
    return true;
}

void AnalysisTools::finishDataExport()
{
    if (m_dataExportPath.isEmpty())
        return;
    const AnalysedPicture* record = m_stages->analysed();
    if (!record)
        return; // another picture's
    const QString path = m_dataExportPath;
    m_dataExportPath.clear();
    m_window->navigationProgress()->finishTask();
    // When the record did not find the picture, the blocks captured from the view are written
    // instead.
    const bool written = writeData(path, record->found ? record->blocks : m_blocks);
    m_stages->setRecordWanted(false);
    reportDataExport(path, written);
}

void AnalysisTools::reportDataExport(const QString& path, bool written)
{
    if (!written) {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Export data"), tr("Cannot write %1").arg(path),
            QMessageBox::Ok, m_window);
        // Opened non-modally and deleted when closed, so this method returns at once.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    // Emitted on failure as well as on success.
    emit dataExported(path, written);
}

void AnalysisTools::cancelDataExport()
{
    // With no export waiting, the progress task is left alone.
    if (m_dataExportPath.isEmpty())
        return;
    m_dataExportPath.clear();
    m_window->navigationProgress()->finishTask();
    m_stages->setRecordWanted(false);
}

bool AnalysisTools::writeData(const QString& path, const std::vector<BlockRow>& blocks)
{
    QFile file(path);
    // Truncate replaces an existing file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::string csv = blocksCsv(blocks);
    // Succeeds only if every byte of the CSV was written; a short write returns false.
    return file.write(csv.data(), qint64(csv.size())) == qint64(csv.size());
}

void AnalysisTools::exportPictureDialog()
{
    m_window->requestDecodedPicture();
    if (!m_hasPicture) {
        // Shown from the cache: the export goes on once the picture arrives.
        m_pendingExport = m_window->streamPath().isEmpty() ? PendingExport::None : PendingExport::Picture;
        return;
    }
    QMessageBox ask(QMessageBox::Question, tr("Export picture"),
        tr("Export the view as shown, or the whole picture at 100%?"), QMessageBox::NoButton, m_window);
    QPushButton* view = ask.addButton(tr("View as shown"), QMessageBox::AcceptRole);
    QPushButton* whole = ask.addButton(tr("Whole picture at 100%"), QMessageBox::AcceptRole);
    ask.addButton(QMessageBox::Cancel);
    ask.exec();
    // Closing the box or choosing Cancel ends the export here.
    if (ask.clickedButton() != view && ask.clickedButton() != whole)
        return;
    const QString path = QFileDialog::getSaveFileName(
        m_window, tr("Export picture"), QStringLiteral("poc%1.png").arg(m_poc), tr("PNG images (*.png)"));
    // An empty path means the save dialog was cancelled.
    if (!path.isEmpty() && !exportPicture(path, ask.clickedButton() == whole))
        QMessageBox::warning(m_window, tr("Export picture"), tr("Cannot write %1").arg(path));
}

void AnalysisTools::exportDataDialog()
{
    m_window->requestDecodedPicture();
    if (!m_hasPicture) {
        // Uses the same waiting rule as the picture export.
        m_pendingExport = m_window->streamPath().isEmpty() ? PendingExport::None : PendingExport::Data;
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        m_window, tr("Export data"), QStringLiteral("poc%1_cus.csv").arg(m_poc), tr("CSV files (*.csv)"));
    if (!path.isEmpty() && !exportData(path))
        QMessageBox::warning(m_window, tr("Export data"), tr("Cannot write %1").arg(path));
}

void AnalysisTools::openCompareDialog()
{
    m_window->requestDecodedPicture();
    // The dialog needs an open stream; without one it does not open.
    if (m_window->streamPath().isEmpty())
        return;
    // capture fills m_decoded so the raw fields start from the stream's size, chroma format and
    // bit depth. When the picture cannot be read, the last captured copy is used.
    capture();
    SourceFormat stream { m_decoded.width, m_decoded.height, m_decoded.chromaFormat, m_decoded.bitDepth };
    CompareDialog dialog(stream, m_window);
    dialog.setSourcePath(m_sourcePath);
    // An accepted dialog with an empty path starts nothing.
    if (dialog.exec() == QDialog::Accepted && !dialog.sourcePath().isEmpty())
        startComparison(dialog.sourcePath(), dialog.rawFormat());
}

void AnalysisTools::startComparison(const QString& source, const SourceFormat& rawFormat)
{
    // Stops any running comparison first, and its queued result is then ignored.
    cancelComparison();
    capture(); // the stream's format for a raw source
    m_sourcePath = source;
    m_sourceFormat = rawFormat;
    m_compared.clear();
    m_source.reset();
    m_comparisonMessage.clear();
    m_chart->setPictures({}, tr("Comparing..."));
    m_compareDock->show();
    const std::string stream = QFile::encodeName(m_window->streamPath()).toStdString();
    // m_running owns the comparison, and the thread gets a raw pointer to it. cancelComparison
    // joins the thread before resetting m_running.
    m_running = std::make_unique<SourceComparison>(QFile::encodeName(source).toStdString(), rawFormat);
    SourceComparison* comparison = m_running.get();
    // Job number of this run; comparisonDone drops any report whose number is not the latest.
    const uint64_t job = ++m_jobs;
    // The thread decodes the stream again from the file with a decoder of its own.
    m_job = std::thread([this, stream, comparison, job] {
        std::ifstream in(stream, std::ios::binary);
        StreamDecoder decoder;
        decoder.driver().decoder.report().setLogSink(nullptr); // no log lines from the background
        decoder.onPictureOutput = [&](TComPic& picture) {
            // When add refuses a picture because the comparison failed or was cancelled, setting
            // eof on the input ends the decode early.
            if (!comparison->add(picture) && (comparison->failed() || comparison->cancelled()))
                in.setstate(std::ios::eofbit);
        };
        decoder.decode(in);
        comparison->finish();
        // Hands the result back to the GUI thread through a queued call.
        QMetaObject::invokeMethod(
            this, [this, job] { comparisonDone(job); }, Qt::QueuedConnection);
    });
}

void AnalysisTools::cancelComparison()
{
    // Cancels first so the decode loop ends soon, then joins.
    if (m_running)
        m_running->cancel();
    if (m_job.joinable())
        m_job.join();
    // Its queued report is dropped.
    m_jobs++;
    m_running.reset();
}

void AnalysisTools::comparisonDone(uint64_t job)
{
    // A comparison replaced by a newer one reports nothing.
    if (job != m_jobs)
        return;
    // The thread posts this report as its last step, so the join only reaps it.
    if (m_job.joinable())
        m_job.join();
    if (!m_running)
        return;
    m_compared = m_running->pictures();
    m_comparisonMessage = QString::fromStdString(m_running->message());
    std::string error;
    // The source reader for the difference map is opened only when the comparison did not fail.
    // Its raw format is resolved against the decoded picture's format.
    if (!m_running->failed())
        m_source = SourceReader::open(QFile::encodeName(m_sourcePath).toStdString(),
            resolveRawFormat(m_sourceFormat, m_decoded), error);
    m_running.reset();
    m_chart->setPictures(m_compared, m_comparisonMessage);
    // Recaptures if the copy is stale, so the hash matches the shown picture before the metrics
    // look it up.
    capture();
    updateMetrics();
    if (heatMapShown() && m_kind == HeatMapKind::Difference) {
        rebuildHeatMap();
        paintWidget->repaint();
    }
    emit comparisonFinished();
}

const ComparedPicture* AnalysisTools::shownComparison() const
{
    if (!m_hasPicture)
        return nullptr;
    // Among compared pictures with the shown POC, the one whose hash matches the decoded samples
    // wins, otherwise the first with that POC. When POCs repeat in a stream, the hash tells those
    // pictures apart.
    const ComparedPicture* samePoc = nullptr;
    for (const ComparedPicture& p : m_compared) {
        if (p.poc != m_poc)
            continue;
        if (p.hash == m_decodedHash)
            return &p;
        if (!samePoc)
            samePoc = &p;
    }
    return samePoc;
}

void AnalysisTools::updateMetrics()
{
    const ComparedPicture* shown = shownComparison();
    // -1 marks no picture in the chart.
    m_chart->setShownIndex(shown ? shown->outputIndex : -1);
    if (!shown) {
        // With no comparison, the label is hidden and empty. With a comparison that lacks the
        // shown picture, it says "not compared".
        m_metrics->setVisible(!m_compared.empty());
        m_metrics->setText(m_compared.empty() ? QString() : tr("not compared"));
        return;
    }
    const PictureMetrics& m = shown->metrics;
    QString text = tr("PSNR Y %1").arg(psnrText(m.psnr[0]));
    // Chroma PSNR is added only for three planes, so a 4:0:0 picture shows Y alone.
    if (m.planes == 3)
        text += tr(" Cb %1 Cr %2").arg(psnrText(m.psnr[1]), psnrText(m.psnr[2]));
    // SSIM is shown with four decimals: 0.987654 shows as 0.9877.
    text += tr(" dB | SSIM %1").arg(m.ssim, 0, 'f', 4);
    m_metrics->setText(text);
    m_metrics->show();
}
