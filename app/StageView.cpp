/*
 * Adds a row to the side panel that swaps the decoded picture for one decoding stage, or the
 * difference of two, scaled by a gain. Whenever a picture is shown or a file changes, update
 * starts a background analysePicture job for the shown POC and period if anything wants the record
 * and none matches. The job writes m_running on its thread and queues jobDone back, which joins
 * it, keeps the result unless it was cancelled or replaced, and refreshes the image. refreshImage
 * turns the chosen stage into an RGB image, which the paint widget's paintStage hook draws over
 * the picture.
 */
#include "app/StageView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>
#include <fstream>

#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/TComPic.h"
#include "view/MainPaintWidget.h"
#include "view/collect/PictureToRgb.h"

namespace {

// 8-bit RGB of stage samples: chroma from the sample covering each luma
// sample, grey without chroma.
QImage toImage(const StagePlanes& planes, const int bitDepths[2])
{
    // No luma plane or an empty one gives a null image, which paint skips.
    if (planes.empty() || planes.width[0] <= 0 || planes.height[0] <= 0)
        return QImage();
    const int width = planes.width[0], height = planes.height[0];
    QImage image(width, height, QImage::Format_RGB32);
    const bool chroma = planes.components == 3 && planes.width[1] > 0 && planes.height[1] > 0;
    // A chroma plane narrower or shorter than luma is read at half resolution: for 1920 luma and
    // 960 chroma columns, x = 101 reads chroma column 50.
    const int sx = chroma && planes.width[1] < width ? 1 : 0;
    const int sy = chroma && planes.height[1] < height ? 1 : 0;
    // The luma depth is clamped to 8..16; 10-bit gives a shift of 2.
    const int shift = std::clamp(bitDepths[0], 8, 16) - 8;
    // The conversion shifts chroma by the luma depth's shift.
    const int chromaScale = bitDepths[0] - bitDepths[1];
    // Neutral chroma at the luma depth, e.g. 512 for 10-bit, so pictures without chroma come out
    // grey.
    const int mid = 128 << shift;
    for (int y = 0; y < height; y++) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; x++) {
            int cb = mid, cr = mid;
            if (chroma) {
                cb = planes.at(1, x >> sx, y >> sy);
                cr = planes.at(2, x >> sx, y >> sy);
                // Chroma is brought to the luma depth: luma 10 and chroma 8 bits shift chroma left
                // by 2; a deeper chroma shifts right.
                cb = chromaScale >= 0 ? cb << chromaScale : cb >> -chromaScale;
                cr = chromaScale >= 0 ? cr << chromaScale : cr >> -chromaScale;
            }
            const Rgb8 rgb = convertSampleToRgb(planes.at(0, x, y), cb, cr, shift);
            // Alpha is forced to opaque for the RGB32 format.
            line[x] = 0xff000000u | (uint32_t(rgb.r) << 16) | (uint32_t(rgb.g) << 8) | rgb.b;
        }
    }
    return image;
}

} // namespace

StageView::StageView(Zentrave* window)
    : QObject(window)
    , m_window(window)
{
    // One row below the display mode buttons of the side panel; the state
    // of the decode in the status bar.
    m_box = new QWidget(window);
    m_box->setObjectName(QStringLiteral("widgetStage"));
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("Stage"), m_box));
    m_stageBox = new QComboBox(m_box);
    m_stageBox->setObjectName(QStringLiteral("comboBoxStage"));
    m_stageBox->addItem(tr("Decoded picture"));
    // Items follow DecodingStage order after "Decoded picture", so the combo index is always stage
    // + 1.
    for (int s = 0; s < int(DecodingStage::Count); s++)
        m_stageBox->addItem(tr(stageName(DecodingStage(s))));
    row->addWidget(m_stageBox, 1);
    // The row takes the panel's width as it is, never widens it.
    m_stageBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_stageBox->setMinimumContentsLength(4);
    m_differenceBox = new QCheckBox(tr("minus"), m_box);
    m_differenceBox->setObjectName(QStringLiteral("checkBoxStageDifference"));
    row->addWidget(m_differenceBox);
    m_minusBox = new QComboBox(m_box);
    m_minusBox->setObjectName(QStringLiteral("comboBoxStageMinus"));
    for (int s = 0; s < int(DecodingStage::Count); s++)
        m_minusBox->addItem(tr(stageName(DecodingStage(s))));
    // The second stage defaults to BeforeDeblocking.
    m_minusBox->setCurrentIndex(int(DecodingStage::BeforeDeblocking));
    m_minusBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_minusBox->setMinimumContentsLength(4);
    row->addWidget(m_minusBox, 1);
    m_gainBox = new QSpinBox(m_box);
    m_gainBox->setObjectName(QStringLiteral("spinBoxStageGain"));
    m_gainBox->setRange(1, 64);
    m_gainBox->setValue(m_gain);
    m_gainBox->setPrefix(QStringLiteral("\u00d7"));
    m_gainBox->setToolTip(tr("Gain of the residual and of differences"));
    row->addWidget(m_gainBox);
    m_status = new QLabel(window);
    m_status->setObjectName(QStringLiteral("labelStageStatus"));
    window->statusBar()->addPermanentWidget(m_status);

    // The row is placed only when the panel's layout is a box layout; otherwise it stays unplaced.
    if (auto* panel = window->findChild<QWidget*>(QStringLiteral("dockWidgetContents"))) {
        if (auto* column = qobject_cast<QBoxLayout*>(panel->layout()))
            column->addWidget(m_box);
    }

    // activated fires on user choices only, so setStage's own setCurrentIndex does not call back
    // here.
    connect(m_stageBox, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { setStage(i - 1); });
    auto difference = [this] {
        setDifference(
            m_differenceBox->isChecked() ? DecodingStage(m_minusBox->currentIndex()) : DecodingStage::Count);
    };
    // setDifference blocks this box's signals while it sets it, so toggled does not loop back.
    connect(m_differenceBox, &QCheckBox::toggled, this, difference);
    connect(m_minusBox, QOverload<int>::of(&QComboBox::activated), this, difference);
    connect(
        m_gainBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int gain) { setGain(gain); });
    connect(window, &Zentrave::pictureShown, this, &StageView::pictureShown);
    connect(window, &Zentrave::fileOpened, this, &StageView::fileChanged);
    connect(window, &Zentrave::fileClosed, this, &StageView::fileChanged);
    // The hook is installed only when a paint widget exists; the destructor removes it.
    if (paintWidget)
        paintWidget->paintStage = [this](QPainter& painter) { paint(painter); };
}

StageView::~StageView()
{
    // The thread captures this, so it is joined before the object goes away.
    stopJob();
    if (paintWidget)
        paintWidget->paintStage = nullptr;
}

void StageView::setStage(int stage)
{
    // Out-of-range stages are clamped to -1 (decoded picture) through the last stage.
    m_stage = std::clamp(stage, -1, int(DecodingStage::Count) - 1);
    if (m_stageBox->currentIndex() != m_stage + 1)
        m_stageBox->setCurrentIndex(m_stage + 1);
    update();
}

void StageView::setDifference(DecodingStage minus)
{
    m_minus = minus;
    const bool on = minus != DecodingStage::Count;
    // Keeps setChecked from firing toggled and re-entering setDifference.
    const QSignalBlocker quiet(m_differenceBox);
    m_differenceBox->setChecked(on);
    if (on)
        m_minusBox->setCurrentIndex(int(minus));
    // A difference needs no new decode, since the record holds every stage.
    refreshImage();
}

void StageView::setGain(int gain)
{
    m_gain = std::clamp(gain, 1, 64);
    if (m_gainBox->value() != m_gain)
        m_gainBox->setValue(m_gain);
    refreshImage();
}

void StageView::setBitsWanted(bool wanted)
{
    m_bitsWanted = wanted;
    update();
}

void StageView::setRecordWanted(bool wanted)
{
    m_recordWanted = wanted;
    // When neither a stage, the Bits map nor an export wants the record, a running job is
    // cancelled.
    if (!this->wanted())
        stopJob();
    update();
}

const AnalysedPicture* StageView::analysed() const
{
    // A record counts only for the POC and period shown; a stale one reads as none.
    return m_result && m_result->poc == m_poc && m_result->period == m_period ? m_result.get() : nullptr;
}

void StageView::pictureShown()
{
    const TComPic* picture = paintWidget ? paintWidget->picture() : nullptr;
    // Without a decoded picture, frameIndex() is taken as the POC.
    m_poc = picture ? picture->poc() : m_window->frameIndex();
    m_period = m_window->shownKey().period;
    update();
}

void StageView::fileChanged()
{
    stopJob();
    m_result.reset();
    // encodeName gives the local 8-bit path for the std::string file API.
    m_stream = QFile::encodeName(m_window->streamPath()).toStdString();
    m_poc = -1;
    update();
}

void StageView::update()
{
    // A job starts only when something wants the record, a picture and stream exist, no matching
    // record is held, and no job for the same POC and period is already running.
    if (wanted() && m_poc >= 0 && !m_stream.empty() && !analysed()
        && !(running() && m_jobPoc == m_poc && m_jobPeriod == m_period))
        startJob();
    refreshImage();
}

void StageView::startJob()
{
    stopJob();
    // Safe to clear only after stopJob has joined the previous thread.
    m_cancel = false;
    m_jobPoc = m_poc;
    m_jobPeriod = m_period;
    const uint64_t job = ++m_jobs;
    const std::string path = m_stream;
    const PictureKey key { m_period, m_poc };
    const int poc = m_poc;
    m_status->setText(tr("Decoding POC %1 ...").arg(poc));
    // path and key are copies; m_running is written only here and read after the join in jobDone.
    m_job = std::thread([this, job, path, key] {
        m_running = std::make_unique<AnalysedPicture>(
            analysePicture(path, key, true, [this] { return m_cancel.load(); }));
        // Queued so jobDone runs on the owner's thread.
        QMetaObject::invokeMethod(
            this, [this, job] { jobDone(job); }, Qt::QueuedConnection);
    });
}

void StageView::stopJob()
{
    m_cancel = true;
    if (m_job.joinable())
        m_job.join();
}

void StageView::jobDone(uint64_t job)
{
    // A job replaced since reports nothing.
    if (job != m_jobs)
        return;
    // Joined before m_running is read, so the thread's write is complete.
    if (m_job.joinable())
        m_job.join();
    // A job stopped by stopJob keeps its result out of m_result.
    if (m_cancel)
        return;
    m_result = std::move(m_running);
    m_status->setText(m_result && m_result->found
            ? tr("POC %1: %2 bits").arg(m_result->poc).arg(m_result->pictureBits, 0, 'f', 0)
            : tr("POC %1 not found").arg(m_jobPoc));
    refreshImage();
    emit analysisReady();
    // The shown picture may have changed meanwhile.
    update();
}

void StageView::refreshImage()
{
    const AnalysedPicture* record = analysed();
    QImage image;
    // Without a chosen stage or a found record the image is null, and the decoded picture shows as
    // usual.
    if (m_stage >= 0 && record && record->found)
        image = toImage(record->display(DecodingStage(m_stage), m_minus, m_gain), record->bitDepths);
    m_image = image;
    if (paintWidget)
        paintWidget->update();
}

void StageView::paint(QPainter& painter) const
{
    // Drawn at the origin, in picture samples.
    if (m_stage >= 0 && !m_image.isNull())
        painter.drawImage(0, 0, m_image);
}
