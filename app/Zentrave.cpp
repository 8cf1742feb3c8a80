#include "app/Zentrave.h"
#include "ui_Zentrave.h"

#include "app/AppIcon.h"
#include "app/ErrorsDock.h"
#include "app/StartDialog.h"
#include "app/WidgetRefs.h"
#include "app/WindowConventions.h"
#include "common/TComVPS.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "tables/ParameterSetTables.h"
#include "stats/StatsDialog.h"
#include "streamview/StreamArea.h"
#include "tables/TableWidget.h"
#include "view/MainPaintWidget.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLCDNumber>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include <fstream>

namespace {

constexpr int kSyntaxTablePool = 30;
constexpr int kSelectionTablePool = 11;

} // namespace

Zentrave::Zentrave(QWidget* parent, StartNotice notice)
    : QMainWindow(parent)
    , m_ui(new Ui::Zentrave)
{
    if (notice == StartNotice::Show) {
        StartDialog startDialog;
        startDialog.exec();
    }

    m_ui->setupUi(this);
    lookUpWidgets();
    createMenus();
    connectControls();
    m_conventions = new WindowConventions(this);
    m_ui->dockWidgetControlPanel->resize(20, 20);
    setWindowIcon(applicationIcon());
    createErrorsDock();

    // Pictures belong to the decoder: the view lets go of its picture
    // whenever they are destroyed.
    m_navigator.onPicturesDropped = [] {
        if (paintWidget)
            paintWidget->setPicture(nullptr);
    };

    // The Stream dock: units, syntax and bytes, charts, references, summary.
    m_streamArea = new StreamArea(this);
    addStreamDock(this, m_streamArea);
    connect(m_streamArea, &StreamArea::pictureRequested, this, &Zentrave::goToPicture);
}

Zentrave::~Zentrave()
{
    m_navigator.close();
    // The references must not outlive the widgets they point to.
    if (paintWidget == m_ui->mainPaintWidget) {
        paintWidget = nullptr;
        vpsTable = spsTable = ppsTable = sliceTable = nullptr;
        cuTable = puTable = tuTable = selectionTable = nullptr;
    }
}

void Zentrave::lookUpWidgets()
{
    paintWidget = findChild<MainPaintWidget*>(QStringLiteral("mainPaintWidget"));

    const struct {
        TableWidget** reference;
        const char* objectName;
        int pool;
    } tables[] = {
        {&vpsTable, "VPStableWidget", kSyntaxTablePool},
        {&spsTable, "SPStableWidget", kSyntaxTablePool},
        {&ppsTable, "PPStableWidget", kSyntaxTablePool},
        {&sliceTable, "SLICEtableWidget", kSyntaxTablePool},
        {&cuTable, "CUtableWidget", kSyntaxTablePool},
        {&puTable, "PUtableWidget", kSyntaxTablePool},
        {&tuTable, "TUtableWidget", kSyntaxTablePool},
        {&selectionTable, "selectionInfoTableWidget", kSelectionTablePool},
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
    connect(m_ui->radioButtonPrediction, &QRadioButton::clicked, this,
            &Zentrave::PredictionRadioBtnClicked);
    m_ui->radioButtonPrediction->click();
    connect(m_ui->radioButtonTransform, &QRadioButton::clicked, this,
            &Zentrave::TransformRadioBtnClicked);
    connect(m_ui->radioButtonStats, &QRadioButton::clicked, this, &Zentrave::StatsRadioBtnClicked);
}

void Zentrave::openBitstream(const QString& path)
{
    m_ui->labelFilePath->setText(path);
    loadBitstream(path);
}

void Zentrave::loadBitstream(const QString& path)
{
    // Containers are read through the HEVC stream extracted from them.
    const QString streamPath = m_conventions->streamPathFor(path);
    if (streamPath.isEmpty())
        return;
    // The platform's file-name encoding, whatever its length.
    const QByteArray localPath = QFile::encodeName(streamPath);
    m_errorsDock->clear();
    if (!m_navigator.open(localPath.toStdString()))
        return;
    m_currentFile = path;
    m_streamPath = streamPath;
    std::ifstream headers(localPath.toStdString(), std::ios::binary);
    m_pictureTable.build(headers);
    emit fileOpened(path);
    m_streamArea->openFile(localPath.toStdString());
    if (TComPic* picture = m_navigator.current()) {
        showFrame(picture);
        return;
    }
    // Nothing at POC 0: the whole file has been read. Say so when nothing of
    // it could be decoded.
    TDecTop& core = m_navigator.driver()->decoder;
    if (!m_navigator.stopped() && core.anyPictureDecoded()) {
        updateErrors(nullptr);
        return;
    }
    core.finishStream();
    updateErrors(nullptr);
    const auto& records = core.report().records();
    QString text = tr("The file cannot be decoded.");
    if (!records.empty())
        text += "\n" + QString::fromStdString(records.front().message);
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Zentrave"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Zentrave::createErrorsDock()
{
    m_errorsDock = new ErrorsDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_errorsDock);
    m_errorsDock->hide();
    m_errorsDock->onPictureRequested = [this](int32_t poc) { goToPicture(poc); };
}

void Zentrave::updateErrors(const TComPic* picture)
{
    if (const TAppDecTop* driver = m_navigator.driver()) {
        const DecodeReport& report = driver->decoder.report();
        m_errorsDock->update(report);
        if (!report.records().empty())
            m_errorsDock->show();
    }
    m_errorsDock->showPictureStatus(picture);
}

void Zentrave::showFrame(TComPic* picture)
{
    const int32_t number = m_navigator.frameIndex();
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
    m_streamArea->setShownPoc(number);
    if (const TAppDecTop* driver = m_navigator.driver())
        fillVpsTable(driver->decoder.vpsRecord());
    updateErrors(picture);
    if (const TComSlice* slice = picture->slice(0)) {
        if (slice->sps)
            fillSpsTable(*slice->sps);
        if (slice->pps)
            fillPpsTable(*slice->pps);
    }
    emit pictureShown();
}

void Zentrave::OpenBitstreamSlot()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Bitstream"), QString(),
                                                      WindowConventions::openDialogFilters());
    if (!path.isEmpty())
        openBitstream(path);
}

void Zentrave::PrevBtnClicked()
{
    if (TComPic* picture = m_navigator.previous())
        showFrame(picture);
}

void Zentrave::NextBtnClicked()
{
    if (TComPic* picture = m_navigator.next())
        showFrame(picture);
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
