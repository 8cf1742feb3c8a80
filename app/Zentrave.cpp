/*
 * Main window: it sets up the form, the shared widget references, menus and docks, then navigates
 * by posting requests to a NavigationWorker and applying the results it signals back on the GUI
 * thread. Opening runs loadBitstream, an Open request, then applyResult and takeOpenResult, which
 * starts a background scan of the picture table; once the table arrives the output order is built
 * and decode-ahead fills a PictureCache. Steps go through step(), which shows a cached picture at
 * once when there is one and otherwise posts a request. m_file numbers each open and close, so
 * results for an older file are dropped, and m_cachedShown marks a cached picture on screen whose
 * decoded picture a later result attaches.
 */
#include "app/Zentrave.h"
#include "ui_Zentrave.h"

#include "app/AnalysisTools.h"
#include "app/AppIcon.h"
#include "app/ErrorsDock.h"
#include "app/PictureTableLoader.h"
#include "app/PreferencesDialog.h"
#include "app/StartDialog.h"
#include "app/WidgetRefs.h"
#include "app/WindowConventions.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "common/TComVPS.h"
#include "navigation/DecodeAhead.h"
#include "navigation/NavigationProgress.h"
#include "navigation/PictureCache.h"
#include "stats/StatsDialog.h"
#include "streamview/StreamArea.h"
#include "tables/ParameterSetTables.h"
#include "tables/RecordFill.h"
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

// Rows added up front by lookUpWidgets to each syntax table and to the selection table.
constexpr int kSyntaxTablePool = 30;
constexpr int kSelectionTablePool = 11;

} // namespace

Zentrave::Zentrave(QWidget* parent, StartNotice notice)
    : QMainWindow(parent)
    , m_ui(new Ui::Zentrave)
    , m_worker(std::make_unique<NavigationWorker>())
{
    if (notice == StartNotice::Show) {
        // Modal, and run before the form exists, so the window appears only after it is dismissed.
        StartDialog startDialog;
        startDialog.exec();
    }

    m_ui->setupUi(this);
    // Order matters: the references are filled first, createMenus makes the File menu that
    // WindowConventions takes as its first, and createPreferencesAction needs the Quit action that
    // WindowConventions adds.
    lookUpWidgets();
    createMenus();
    connectControls();
    m_conventions = new WindowConventions(this);
    createPreferencesAction();
    m_ui->dockWidgetControlPanel->resize(20, 20);
    setWindowIcon(applicationIcon());
    createErrorsDock();

    // Pictures belong to the decoder on the worker thread: the view reads its
    // picture only between a result and the next request, and lets go of it
    // when the result says it was destroyed.
    m_progress = new NavigationProgress(statusBar(), this, m_worker.get());
    // Results come back through this signal; navigationFinished applies each and acknowledges it
    // to the worker.
    connect(m_worker.get(), &NavigationWorker::finished, this, &Zentrave::navigationFinished);

    // Pictures after the shown one are decoded ahead into the cache on a
    // thread of their own, paused while the worker runs a request.
    m_cache = std::make_unique<PictureCache>(PreferencesDialog::cacheBudgetBytes());
    // Decode-ahead writes into the same cache that step() reads from.
    m_ahead = std::make_unique<DecodeAhead>(*m_cache);
    // Reported on the decode-ahead thread, passed on through the event queue.
    connect(
        this, &Zentrave::decodeAheadReported, this, &Zentrave::decodeAheadProgressed, Qt::QueuedConnection);
    auto progressed = [this] { emit decodeAheadReported(); };
    // The cached index is ignored: any cached picture and an idle decode-ahead cause the same
    // update.
    m_ahead->onCached = [progressed](int32_t) { progressed(); };
    m_ahead->onIdle = progressed;
    m_worker->setDecodeAhead(m_ahead.get());
    // Called by the view when it needs the decoded picture behind a cached image;
    // requestDecodedPicture posts at most one request for each cached picture shown.
    m_ui->mainPaintWidget->onPictureWanted = [this] { requestDecodedPicture(); };
    m_tableLoader = new PictureTableLoader(this);

    // The Stream dock: units, syntax and bytes, charts, references, summary.
    m_streamArea = new StreamArea(this);
    addStreamDock(this, m_streamArea);
    // Stream dock requests go through goToDecodedPicture, which falls back to a POC lookup when
    // decode index and POC do not agree.
    connect(m_streamArea, &StreamArea::pictureRequested, this, &Zentrave::goToDecodedPicture);

    m_analysis = new AnalysisTools(this);
}

Zentrave::~Zentrave()
{
    // The worker and decode-ahead threads are stopped in the body, before the members they use are
    // destroyed.
    m_worker->shutdown();
    m_ahead->shutdown();
    m_tableLoader->cancel();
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
        // A table not found keeps a null reference and gets no rows.
        if (*table.reference)
            (*table.reference)->addRows(table.pool);
    }
}

void Zentrave::createMenus()
{
    // This menu is the first in the bar and Open the first action in it, which
    // WindowConventions::createFileMenu relies on.
    m_fileMenu = menuBar()->addMenu(tr("File"));
    m_openAction = new QAction(tr("Open Bitstream"), this);
    connect(m_openAction, &QAction::triggered, this, &Zentrave::OpenBitstreamSlot);
    m_fileMenu->addAction(m_openAction);
    // statusBar() creates the status bar when there is none yet, so it exists before
    // NavigationProgress and WindowConventions use it.
    statusBar();
}

void Zentrave::createPreferencesAction()
{
    auto* action = new QAction(tr("Preferences..."), this);
    action->setObjectName(QStringLiteral("actionPreferences"));
    action->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Comma));
    connect(action, &QAction::triggered, this, &Zentrave::showPreferences);
    // actionQuit is added by WindowConventions, so this runs after it; Preferences and a separator
    // end up just above Quit.
    QAction* quit = findChild<QAction*>(QStringLiteral("actionQuit"));
    m_fileMenu->insertAction(quit, action);
    m_fileMenu->insertSeparator(quit);
}

void Zentrave::connectControls()
{
    connect(m_ui->pushButtonPrevFrame, &QPushButton::clicked, this, &Zentrave::PrevBtnClicked);
    connect(m_ui->pushButtonNextFrame, &QPushButton::clicked, this, &Zentrave::NextBtnClicked);
    connect(m_ui->radioButtonPrediction, &QRadioButton::clicked, this, &Zentrave::PredictionRadioBtnClicked);
    // Clicking after the connect runs PredictionRadioBtnClicked, so the view starts in prediction
    // mode.
    m_ui->radioButtonPrediction->click();
    connect(m_ui->radioButtonTransform, &QRadioButton::clicked, this, &Zentrave::TransformRadioBtnClicked);
    connect(m_ui->radioButtonStats, &QRadioButton::clicked, this, &Zentrave::StatsRadioBtnClicked);
}

void Zentrave::openBitstream(const QString& path)
{
    // Shown before loading; if extraction fails, streamPathFor replaces the text with the reason.
    m_ui->labelFilePath->setText(path);
    loadBitstream(path);
}

void Zentrave::loadBitstream(const QString& path)
{
    // Containers are read through the HEVC stream extracted from them.
    const QString streamPath = m_conventions->streamPathFor(path);
    // An empty path means the container could not be read; the open file, its cache and any
    // pending open stay as they were.
    if (streamPath.isEmpty())
        return;
    // The worker encodes the path in the platform's file-name encoding.
    m_errorsDock->clear();
    // The table scan, decode-ahead and cached pictures all belong to the previous file and are
    // dropped.
    m_tableLoader->cancel();
    m_ahead->close();
    m_cache->clear();
    m_cachedShown = -1;
    // m_file counts opens and closes; navigationFinished ignores results carrying an older count.
    m_file++;
    // While this is set, post() refuses all but Open, and the paths wait in m_opening* until
    // takeOpenResult accepts them.
    m_openPending = true;
    m_openingFile = path;
    m_openingStreamPath = streamPath;
    NavigationRequest request;
    request.kind = NavigationRequest::Open;
    request.path = streamPath;
    post(request);
}

bool Zentrave::post(const NavigationRequest& request)
{
    // A step posted now would replace the waiting open.
    if (m_openPending && request.kind != NavigationRequest::Open)
        return false;
    // The view must not read its picture while the worker runs; navigationFinished,
    // cancelNavigation or pictureTableLoaded make it readable again once nothing is busy.
    if (paintWidget)
        paintWidget->setPictureReadable(false);
    m_worker->post(request);
    return true;
}

void Zentrave::goToFrame(int32_t n)
{
    NavigationRequest request;
    request.kind = NavigationRequest::GoTo;
    // Targets POC n in the shown period; like any request, it is refused while an open waits.
    request.key = PictureKey { m_shownKey.period, n };
    post(request);
}

void Zentrave::setShown(const PictureKey& key)
{
    m_shownKey = key;
    m_shownPoc = key.poc;
    // The index comes from m_order; the table loader's callback calls this again once the order is
    // built, so an early picture gets its index.
    m_shownIndex = m_order.indexOf(key);
}

const PictureTableEntry* Zentrave::shownEntry() const
{
    // Null when nothing is shown or when the table holds no entry for the shown picture's decode
    // index.
    if (m_shownIndex < 0 || m_shownIndex >= m_order.size())
        return nullptr;
    const size_t decode = size_t(m_order.decodeIndex(m_shownIndex));
    return decode < m_pictureTable.pictures().size() ? &m_pictureTable.pictures()[decode] : nullptr;
}

void Zentrave::cancelNavigation()
{
    m_worker->cancel();
    // When the worker is still busy after cancelling, its finished result restores readability
    // instead.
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
    // Results of a file opened (or closed) before the latest are dropped unseen.
    if (result.file == m_file)
        applyResult(result);
    // Acknowledged only after applying, so the picture and decoder state read in applyResult
    // cannot change before this point.
    m_worker->acknowledge();
    // Emitted for every result, including those of an older file that were not applied.
    emit navigationResultTaken(result);
    if (!m_worker->busy()) {
        if (paintWidget)
            paintWidget->setPictureReadable(true);
        emit navigationIdle();
    }
}

void Zentrave::takeOpenResult(const NavigationResult& result)
{
    m_openPending = false;
    if (!result.opened) {
        // The worker closed the file it had: nothing is open any more.
        const bool hadFile = !m_currentFile.isEmpty();
        m_pictureTable.clear();
        m_order = PictureOrder();
        m_currentFile.clear();
        m_streamPath.clear();
        // Emitted only when something was open, so a failed open with no file before it emits
        // nothing.
        if (hadFile)
            emit fileClosed();
        return;
    }
    // Only now do the paths of the open request become the current file.
    m_currentFile = m_openingFile;
    m_streamPath = m_openingStreamPath;
    const std::string localPath = QFile::encodeName(m_streamPath).toStdString();
    // A whole-file scan: on its own thread, the first picture does not wait.
    m_pictureTable.clear();
    m_order = PictureOrder();
    // The callback swaps the scanned table in and rebuilds the order; a picture already on screen
    // is looked up again so it gets its output index.
    m_tableLoader->start(localPath, [this](PictureTable& table) {
        std::swap(m_pictureTable, table);
        m_order = PictureOrder(m_pictureTable);
        if (m_shownPoc >= 0)
            setShown(m_shownKey);
        pictureTableLoaded();
    });
    // Emitted before the table exists; WindowConventions sets the title, the recent list and the
    // pending fit from it.
    emit fileOpened(m_currentFile);
    m_streamArea->openFile(localPath);
    m_progress->watchIndex();
}

void Zentrave::pictureTableLoaded()
{
    // The picture shown before the order was known is cached now.
    if (m_uncachedShown && m_shownIndex >= 0 && m_uncachedShown->period == m_shownKey.period
        && m_uncachedShown->poc == m_shownPoc) {
        // The cache needs an output index, which the early picture lacked until the order was
        // built.
        m_uncachedShown->index = m_shownIndex;
        m_cache->insert(std::move(m_uncachedShown), true);
    }
    m_uncachedShown.reset();
    startDecodeAhead();
    // Emitted again so listeners see the shown picture now that its index is known.
    if (m_shownPoc >= 0)
        emit pictureShown();
    // isBusy() counts the table loader, so readability and navigationIdle can only be given now.
    if (!isBusy()) {
        if (paintWidget)
            paintWidget->setPictureReadable(true);
        emit navigationIdle();
    }
}

void Zentrave::startDecodeAhead()
{
    // Not started with a zero budget, without a file or while the table loads; pictureTableLoaded
    // and setCacheBudget call it again later.
    if (m_cache->budget() == 0 || m_currentFile.isEmpty() || m_tableLoader->running())
        return;
    std::vector<PictureKey> pictures;
    // Every key in output order, so the positions given to follow() are output indices.
    for (int32_t i = 0; i < m_order.size(); i++)
        pictures.push_back(m_order.key(i));
    m_ahead->open(QFile::encodeName(m_streamPath).toStdString(), std::move(pictures));
    if (m_shownIndex >= 0)
        m_ahead->follow(m_shownIndex);
}

bool Zentrave::isBusy() const { return m_worker->busy() || m_tableLoader->running(); }

void Zentrave::applyResult(const NavigationResult& result)
{
    if (m_cachedShown >= 0 && result.kind != NavigationRequest::Open
        && result.kind != NavigationRequest::Close) {
        // The picture is on screen already: the view takes the decoded one
        // behind it. Results of steps superseded since are passed over.
        if (result.picture && m_cachedShown < m_order.size() && result.key == m_order.key(m_cachedShown)) {
            m_cachedShown = -1;
            if (paintWidget)
                paintWidget->attachPicture(result.picture);
            updateErrors(result.picture);
            emit pictureShown();
        } else if (result.picturesDropped && paintWidget) {
            paintWidget->releasePicture();
        }
        return;
    }
    if (result.kind == NavigationRequest::Open) {
        // The order of the file before goes; the new one comes with its table.
        m_order = PictureOrder();
        clearShown();
        if (result.picture)
            setShown(result.key);
        takeOpenResult(result);
    } else if (result.kind == NavigationRequest::Close) {
        clearShown();
    } else if (result.picture) {
        setShown(result.key);
    }
    if (result.picture) {
        // A decoded picture replaces whatever the view showed, cached or not.
        showFrame(result.picture);
    } else if (paintWidget
        && (result.picturesDropped || result.kind == NavigationRequest::Open
            || result.kind == NavigationRequest::Close)) {
        // A cancelled request, or a step whose picture is not in the stream,
        // leaves the last picture on screen, detached.
        const bool step = result.kind != NavigationRequest::Open && result.kind != NavigationRequest::Close;
        // A step without a picture releases it; a cancelled open releases it, keeping the old
        // picture visible; any other open or close result clears the view.
        if (step || (result.cancelled && result.kind == NavigationRequest::Open))
            paintWidget->releasePicture();
        else
            paintWidget->setPicture(nullptr);
        paintWidget->repaint();
    }
    // An open that succeeded but yielded no picture and was not cancelled.
    if (result.kind == NavigationRequest::Open && result.opened && !result.picture && !result.cancelled)
        reportUndecodable();
}

void Zentrave::reportUndecodable()
{
    // Nothing at POC 0: the whole file has been read. Say so when nothing of
    // it could be decoded.
    updateErrors(nullptr);
    // No message when there is no driver or any picture was decoded; otherwise the first report
    // record's message follows the text.
    const TAppDecTop* driver = m_worker->navigator().driver();
    if (!driver || driver->decoder.anyPictureDecoded())
        return;
    const auto& records = driver->decoder.report().records();
    QString text = tr("The file cannot be decoded.");
    if (!records.empty())
        text += "\n" + QString::fromStdString(records.front().message);
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Zentrave"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() rather than exec(), so this returns at once and results keep being processed while
    // the box is up.
    box->open();
}

void Zentrave::createErrorsDock()
{
    m_errorsDock = new ErrorsDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_errorsDock);
    m_errorsDock->hide();
    m_errorsDock->onPictureRequested = [this](int64_t byteOffset, int32_t poc) {
        // A negative offset passes -1 as the decode index; when its output index does not carry
        // that POC, goToOutputPicture falls back to goToPicture(poc).
        goToDecodedPicture(byteOffset >= 0 ? m_streamArea->pictureAtOffset(uint64_t(byteOffset)) : -1, poc);
    };
}

void Zentrave::updateErrors(const TComPic* picture)
{
    // Read between a result and its acknowledgement, while the worker waits.
    if (const TAppDecTop* driver = m_worker->navigator().driver()) {
        const DecodeReport& report = driver->decoder.report();
        m_errorsDock->setStreamBytes(m_worker->navigator().fileData(), m_worker->navigator().fileSize());
        m_errorsDock->update(report);
        // Shown when there are records; nothing here hides it again.
        if (!report.records().empty())
            m_errorsDock->show();
    }
    // Done even without a driver; a null picture comes from reportUndecodable.
    m_errorsDock->showPictureStatus(picture);
}

void Zentrave::showFrame(TComPic* picture)
{
    const int32_t number = m_shownPoc;
    if (paintWidget) {
        auto* lcd = findChild<QLCDNumber*>(QStringLiteral("lcdNumberFrameNumber"));
        if (lcd) {
            // Digits from the POC: e.g. 7 needs 1 and 12345 needs 5, while 100000 and above get
            // 10.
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
    // The decoded picture replaces any cached one, so a later result is not attached over it.
    m_cachedShown = -1;
    if (m_statsDialog)
        m_statsDialog->repaintChart();
    m_streamArea->setShownPicture(m_shownKey.period, number);
    if (const TAppDecTop* driver = m_worker->navigator().driver())
        fillVpsTable(driver->decoder.vpsRecord());
    updateErrors(picture);
    // SPS and PPS come from the picture's first slice; a missing one leaves its table as it was.
    if (const TComSlice* slice = picture->slice(0)) {
        if (slice->sps)
            fillSpsTable(*slice->sps);
        if (slice->pps)
            fillPpsTable(*slice->pps);
    }
    // Done after the view has converted the picture, since the entry reuses the view's image and
    // layers.
    cacheShownPicture(picture);
    emit pictureShown();
}

void Zentrave::cacheShownPicture(TComPic* picture)
{
    m_uncachedShown.reset();
    // Nothing is cached without a view, with the cache off, or while the view has no converted
    // image.
    if (!paintWidget || m_cache->budget() == 0 || paintWidget->image().isNull())
        return;
    auto entry = std::make_shared<CachedPicture>();
    entry->index = m_shownIndex;
    entry->period = m_shownKey.period;
    entry->poc = m_shownPoc;
    entry->rgb = paintWidget->image(); // shared, not copied
    entry->layers = paintWidget->layers();
    entry->statistics = m_frameStatistics;
    entry->pictureSizeText = paintWidget->selection().pictureSizeText;
    entry->concealed = picture->isConcealed();
    if (const TAppDecTop* driver = m_worker->navigator().driver())
        entry->vps = driver->decoder.vpsRecord();
    if (const TComSlice* slice = picture->slice(0)) {
        if (slice->sps)
            entry->sps = slice->sps->record;
        if (slice->pps)
            entry->pps = slice->pps->record;
    }
    // Without an output index, while the table still loads, the entry waits in m_uncachedShown for
    // pictureTableLoaded.
    if (m_shownIndex < 0) {
        m_uncachedShown = std::move(entry);
        return;
    }
    m_cache->insert(std::move(entry), true);
    // Decode-ahead moves on from the picture now shown.
    m_ahead->follow(m_shownIndex);
}

void Zentrave::clearShown()
{
    // -1 means nothing is shown; other methods test m_shownIndex >= 0 and m_shownPoc >= 0.
    m_shownIndex = -1;
    m_shownPoc = -1;
    m_shownKey = PictureKey {};
    m_uncachedShown.reset();
}

void Zentrave::showCached(const std::shared_ptr<const CachedPicture>& picture)
{
    setShown(PictureKey { picture->period, picture->poc });
    // Marks that the decoded picture is not attached yet; applyResult attaches it when a result
    // for this key arrives.
    m_cachedShown = picture->index;
    // Cleared so requestDecodedPicture can post once for this cached picture.
    m_decodeRequested = false;
    if (auto* lcd = findChild<QLCDNumber*>(QStringLiteral("lcdNumberFrameNumber"))) {
        // Digits from the POC's text length, e.g. 1234 gives 4, and never fewer than 1.
        lcd->setDigitCount(std::max(1, int(QString::number(picture->poc).size())));
        lcd->display(picture->poc);
    }
    if (paintWidget) {
        paintWidget->setStatistics(&m_frameStatistics);
        paintWidget->setConvertedPicture(
            picture->rgb, picture->layers, picture->statistics, picture->pictureSizeText);
        paintWidget->repaint();
    }
    if (m_statsDialog)
        m_statsDialog->repaintChart();
    m_streamArea->setShownPicture(picture->period, picture->poc);
    // The error records come from those stored with the cached picture, not from the decoder.
    m_errorsDock->update(picture->records);
    if (!picture->records.empty())
        m_errorsDock->show();
    m_errorsDock->showPictureStatus(picture->poc, picture->concealed);
    if (vpsTable)
        fillRecordTable(*vpsTable, picture->vps);
    if (spsTable && picture->sps.size())
        fillRecordTable(*spsTable, picture->sps);
    if (ppsTable && picture->pps.size())
        fillRecordTable(*ppsTable, picture->pps);
    m_ahead->follow(picture->index);
    emit pictureShown();
    // The heat map and picture comparison need the decoded picture, so one is requested right
    // away.
    if (m_analysis && (m_analysis->heatMapShown() || !m_analysis->comparedPictures().empty()))
        requestDecodedPicture();
}

bool Zentrave::step(int32_t index, NavigationRequest::Kind kind)
{
    NavigationRequest request;
    request.kind = kind;
    if (m_currentFile.isEmpty() || m_openPending || m_order.empty()) {
        // No order yet: Next and Previous by POC, in the shown period.
        request.key = PictureKey { m_shownKey.period, m_shownPoc };
        // GoTo needs an order and fails here; Next and Previous are posted with the shown POC.
        return kind != NavigationRequest::GoTo && post(request);
    }
    if (index < 0 || index >= m_order.size())
        return false;
    request.key = m_order.key(index);
    request.hasKey = true;
    // A cached picture is shown without any request; the decoded one is asked for only when the
    // view or the analysis tools need it.
    if (auto cached = m_cache->show(index)) {
        showCached(cached);
        return true;
    }
    // The posted picture is decoded, so no cached picture waits for it.
    m_cachedShown = -1;
    return post(request);
}

void Zentrave::requestDecodedPicture()
{
    if (m_cachedShown < 0 || m_decodeRequested || m_openPending)
        return;
    NavigationRequest request;
    request.kind = NavigationRequest::GoTo;
    request.key = m_order.key(m_cachedShown);
    request.hasKey = true;
    // Stays false when post() refuses, so a later call can try again.
    m_decodeRequested = post(request);
}

void Zentrave::setCacheBudget(size_t bytes)
{
    const bool wasOn = m_cache->budget() > 0;
    m_cache->setBudget(bytes);
    // Budget zero stops decode-ahead and empties the cache; a switch from zero starts decode-ahead
    // unless an open waits, in which case pictureTableLoaded starts it.
    if (bytes == 0) {
        m_ahead->close();
        m_cache->clear();
    } else if (!wasOn && !m_openPending) {
        startDecodeAhead();
    }
}

void Zentrave::showPreferences()
{
    PreferencesDialog dialog(this);
    // Only an accepted dialog applies the budget.
    if (dialog.exec() == QDialog::Accepted)
        setCacheBudget(PreferencesDialog::cacheBudgetBytes());
}

void Zentrave::OpenBitstreamSlot()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Bitstream"), QString(), WindowConventions::openDialogFilters());
    if (!path.isEmpty())
        openBitstream(path);
}

void Zentrave::PrevBtnClicked()
{
    // With a file open nothing happens at the start: POC 0 or below before the order is known,
    // output index 0 or below after; e.g. shown index 3 steps to 2.
    if (!m_currentFile.isEmpty() && (m_order.empty() ? m_shownPoc <= 0 : m_shownIndex <= 0))
        return;
    step(m_shownIndex - 1, NavigationRequest::Previous);
}

// Past the last index step() returns false; without an order it posts a Next by POC.
void Zentrave::NextBtnClicked() { step(m_shownIndex + 1, NavigationRequest::Next); }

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
    // A second click closes the open dialog and shows it again; the first creates it on the shared
    // frame statistics.
    if (m_statsDialog) {
        m_statsDialog->close();
    } else {
        m_statsDialog = std::make_unique<StatsDialog>();
        m_statsDialog->setStatistics(&m_frameStatistics);
        m_analysis->attachStatsDialog(m_statsDialog.get(), &m_frameStatistics);
    }
    m_statsDialog->show();
}

void Zentrave::closeEvent(QCloseEvent* event)
{
    // The statistics dialog has no parent and is its own window, so it is closed with the main
    // window.
    if (m_statsDialog)
        m_statsDialog->close();
    QMainWindow::closeEvent(event);
}
