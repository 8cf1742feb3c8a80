#include "app/Zentrave.h"
#include "ui_Zentrave.h"

#include "app/AppIcon.h"
#include "app/StartDialog.h"
#include "app/WidgetRefs.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "common/TComVPS.h"
#include "navigation/NavigationProgress.h"
#include "stats/StatsDialog.h"
#include "tables/ParameterSetTables.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLCDNumber>
#include <QMenuBar>
#include <QStatusBar>

namespace {

constexpr int kSyntaxTablePool = 30;
constexpr int kSelectionTablePool = 11;

} // namespace

Zentrave::Zentrave(QWidget* parent, StartNotice notice)
    : QMainWindow(parent)
    , m_ui(new Ui::Zentrave)
    , m_worker(std::make_unique<NavigationWorker>())
{
    if (notice == StartNotice::Show) {
        StartDialog startDialog;
        startDialog.exec();
    }

    m_ui->setupUi(this);
    lookUpWidgets();
    createMenus();
    connectControls();
    m_ui->dockWidgetControlPanel->resize(20, 20);
    setWindowIcon(applicationIcon());

    // Pictures belong to the decoder on the worker thread: the view reads its
    // picture only between a result and the next request, and lets go of it
    // when the result says it was destroyed.
    m_progress = new NavigationProgress(statusBar(), this, m_worker.get());
    connect(m_worker.get(), &NavigationWorker::finished, this, &Zentrave::navigationFinished);
}

Zentrave::~Zentrave()
{
    m_worker->shutdown();
    // The references must not outlive the widgets they point to.
    if (paintWidget == m_ui->mainPaintWidget) {
        paintWidget = nullptr;
        vpsTable = spsTable = ppsTable = sliceTable = nullptr;
        cuTable = puTable = tuTable = selectionTable = nullptr;
    }
    vpsSyntaxRecord().clear();
}

void Zentrave::lookUpWidgets()
{
    paintWidget = findChild<MainPaintWidget*>(QStringLiteral("mainPaintWidget"));

    const struct {
        TableWidget** reference;
        const char* objectName;
        int pool;
    } tables[] = {
        { &vpsTable, "VPStableWidget", kSyntaxTablePool },
        { &spsTable, "SPStableWidget", kSyntaxTablePool },
        { &ppsTable, "PPStableWidget", kSyntaxTablePool },
        { &sliceTable, "SLICEtableWidget", kSyntaxTablePool },
        { &cuTable, "CUtableWidget", kSyntaxTablePool },
        { &puTable, "PUtableWidget", kSyntaxTablePool },
        { &tuTable, "TUtableWidget", kSyntaxTablePool },
        { &selectionTable, "selectionInfoTableWidget", kSelectionTablePool },
    };
    for (const auto& table : tables) {
        *table.reference = findChild<TableWidget*>(QLatin1String(table.objectName));
        if (*table.reference)
            (*table.reference)->addRows(table.pool);
    }
}

void Zentrave::createMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("File"));
    m_openAction = new QAction(tr("Open Bitstream"), this);
    connect(m_openAction, &QAction::triggered, this, &Zentrave::OpenBitstreamSlot);
    m_fileMenu->addAction(m_openAction);
    statusBar();
}

void Zentrave::connectControls()
{
    connect(m_ui->pushButtonPrevFrame, &QPushButton::clicked, this, &Zentrave::PrevBtnClicked);
    connect(m_ui->pushButtonNextFrame, &QPushButton::clicked, this, &Zentrave::NextBtnClicked);
    connect(m_ui->radioButtonPrediction, &QRadioButton::clicked, this, &Zentrave::PredictionRadioBtnClicked);
    m_ui->radioButtonPrediction->click();
    connect(m_ui->radioButtonTransform, &QRadioButton::clicked, this, &Zentrave::TransformRadioBtnClicked);
    connect(m_ui->radioButtonStats, &QRadioButton::clicked, this, &Zentrave::StatsRadioBtnClicked);
}

void Zentrave::openBitstream(const QString& path)
{
    m_ui->labelFilePath->setText(path);
    loadBitstream(path);
}

void Zentrave::loadBitstream(const QString& path)
{
    // The platform's file-name encoding, whatever its length.
    // (the worker encodes the path in the platform's file-name encoding)
    m_file++;
    NavigationRequest request;
    request.kind = NavigationRequest::Open;
    request.path = path;
    post(request);
}

void Zentrave::post(const NavigationRequest& request)
{
    if (paintWidget)
        paintWidget->setPictureReadable(false);
    m_worker->post(request);
}

void Zentrave::goToFrame(int32_t n)
{
    NavigationRequest request;
    request.kind = NavigationRequest::GoTo;
    request.target = n;
    post(request);
}

void Zentrave::cancelNavigation()
{
    m_worker->cancel();
    if (!m_worker->busy()) {
        if (paintWidget)
            paintWidget->setPictureReadable(true);
        emit navigationIdle();
    }
}

void Zentrave::navigationFinished(const NavigationResult& signalled)
{
    // The worker waits for the acknowledgement, so its last result is the
    // one signalled; taken under its lock, with the picture it wrote.
    const NavigationResult result = m_worker->lastResult();
    Q_ASSERT(result.picture == signalled.picture);
    Q_UNUSED(signalled);
    // Results of a file opened before the latest open are dropped unseen.
    if (result.file == m_file)
        applyResult(result);
    m_worker->acknowledge();
    emit navigationResultTaken(result);
    if (!m_worker->busy()) {
        if (paintWidget)
            paintWidget->setPictureReadable(true);
        emit navigationIdle();
    }
}

void Zentrave::applyResult(const NavigationResult& result)
{
    if (result.kind == NavigationRequest::Open) {
        m_shownIndex = result.picture ? result.frameIndex : -1;
        if (result.opened)
            m_progress->watchIndex();
    } else if (result.picture) {
        m_shownIndex = result.frameIndex;
    }
    if (result.picture) {
        showFrame(result.picture);
    } else if (paintWidget && (result.picturesDropped || result.kind == NavigationRequest::Open)) {
        // A cancelled request leaves the last picture on screen, detached.
        if (result.cancelled)
            paintWidget->releasePicture();
        else
            paintWidget->setPicture(nullptr);
    }
}

void Zentrave::showFrame(TComPic* picture)
{
    const int32_t number = m_shownIndex;
    if (paintWidget) {
        auto* lcd = findChild<QLCDNumber*>(QStringLiteral("lcdNumberFrameNumber"));
        if (lcd) {
            int digits = 10;
            if (number < 10)
                digits = 1;
            else if (number < 100)
                digits = 2;
            else if (number < 1000)
                digits = 3;
            else if (number < 10000)
                digits = 4;
            else if (number < 100000)
                digits = 5;
            lcd->setDigitCount(digits);
            lcd->display(number);
        }
        paintWidget->setStatistics(&m_frameStatistics);
        paintWidget->setPicture(picture);
        paintWidget->repaint();
    }
    if (m_statsDialog)
        m_statsDialog->repaintChart();
    fillVpsTable();
    if (const TComSlice* slice = picture->slice(0)) {
        if (slice->sps)
            fillSpsTable(*slice->sps);
        if (slice->pps)
            fillPpsTable(*slice->pps);
    }
}

void Zentrave::OpenBitstreamSlot()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Bitstream"), QString(), tr("Bitstream (*.bin);;All (*.*)"));
    if (!path.isEmpty())
        openBitstream(path);
}

void Zentrave::PrevBtnClicked()
{
    NavigationRequest request;
    request.kind = NavigationRequest::Previous;
    post(request);
}

void Zentrave::NextBtnClicked()
{
    NavigationRequest request;
    request.kind = NavigationRequest::Next;
    post(request);
}

void Zentrave::PredictionRadioBtnClicked()
{
    if (m_statsDialog)
        m_statsDialog->close();
    paintWidget->setDisplayMode(MainPaintWidget::PredictionMode);
    paintWidget->repaint();
}

void Zentrave::TransformRadioBtnClicked()
{
    if (m_statsDialog)
        m_statsDialog->close();
    paintWidget->setDisplayMode(MainPaintWidget::TransformMode);
    paintWidget->repaint();
}

void Zentrave::StatsRadioBtnClicked()
{
    if (m_statsDialog) {
        m_statsDialog->close();
    } else {
        m_statsDialog = std::make_unique<StatsDialog>();
        m_statsDialog->setStatistics(&m_frameStatistics);
    }
    m_statsDialog->show();
}

void Zentrave::closeEvent(QCloseEvent* event)
{
    if (m_statsDialog)
        m_statsDialog->close();
    QMainWindow::closeEvent(event);
}
