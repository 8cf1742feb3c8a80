/*
 * Hosts the stream tabs and the StreamScanJob that feeds them. openFile clears every view and
 * starts the job. Each unitsAdded batch appends rows to the unit table, adds newly seen NAL types
 * to the filter box and, at most every two seconds, redraws the size chart; finished hands the
 * full scan to all charts. Selecting a row re-reads that unit from the file, replays earlier
 * parameter sets, and fills the syntax tree and hex view. Tree rows and hex bits are mapped to
 * each other through the unit's emulation-prevention positions. Picture requests from the size
 * chart, the graph and double-clicks all leave through pictureRequested.
 */
#include "streamview/StreamArea.h"

#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <fstream>

#include "streaminfo/BitSpan.h"
#include "streaminfo/CpbModel.h"
#include "streaminfo/StreamSummary.h"
#include "streamview/CpbChart.h"
#include "streamview/HexView.h"
#include "streamview/NalTableModel.h"
#include "streamview/PictureSizeChart.h"
#include "streamview/ReferenceGraphView.h"
#include "streamview/StreamScanJob.h"
#include "streamview/SummaryView.h"
#include "streamview/SyntaxTree.h"

namespace {

// Reads up to size bytes at offset. A short read is trimmed to what arrived, and a file that
// cannot be opened or read yields an empty vector.
std::vector<uint8_t> readBytes(const std::string& path, uint64_t offset, uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    std::ifstream file(path, std::ios::binary);
    file.seekg(std::streamoff(offset));
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    bytes.resize(size_t(std::max<std::streamsize>(0, file.gcount())));
    return bytes;
}

} // namespace

StreamArea::StreamArea(QWidget* parent)
    : QWidget(parent)
    , m_job(std::make_unique<StreamScanJob>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);

    // Units: table with its filter | syntax tree over hex view.
    auto* units = new QSplitter(Qt::Horizontal, m_tabs);
    auto* left = new QWidget(units);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_typeCombo = new QComboBox(left);
    // The item data -1 stands for all types in the filter.
    m_typeCombo->addItem(tr("All types"), -1);
    leftLayout->addWidget(m_typeCombo);
    m_nalModel = new NalTableModel(this);
    // The table shows filter rows, so every index from the table is mapped to a source row before
    // use.
    m_filter = new NalTypeFilter(this);
    m_filter->setSourceModel(m_nalModel);
    m_table = new QTableView(left);
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    leftLayout->addWidget(m_table);
    auto* right = new QSplitter(Qt::Vertical, units);
    m_syntaxModel = new QStandardItemModel(this);
    m_syntaxView = new QTreeView(right);
    m_syntaxView->setModel(m_syntaxModel);
    m_syntaxView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hexView = new HexView(right);
    units->addWidget(left);
    units->addWidget(right);
    m_tabs->addTab(units, tr("Units"));

    m_sizeChart = new PictureSizeChart(m_tabs);
    m_tabs->addTab(m_sizeChart, tr("Picture sizes"));
    m_cpbChart = new CpbChart(m_tabs);
    m_tabs->addTab(m_cpbChart, tr("Buffer"));
    m_graph = new ReferenceGraphView(m_tabs);
    m_tabs->addTab(m_graph, tr("References"));
    m_summary = new SummaryView(m_tabs);
    m_tabs->addTab(m_summary, tr("Summary"));

    connect(m_typeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
        [this](int index) { m_filter->setType(m_typeCombo->itemData(index).toInt()); });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            if (current.isValid())
                selectUnit(m_filter->mapToSource(current).row());
        });
    connect(m_table, &QTableView::doubleClicked, this,
        [this](const QModelIndex& index) { activateUnit(m_filter->mapToSource(index).row()); });
    connect(m_syntaxView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            if (current.isValid())
                selectRecordRow(current.data(RecordRowRole).toInt());
        });
    // A hex click selects a tree row, whose currentRowChanged then highlights that element's bits
    // through selectRecordRow.
    connect(m_hexView, &HexView::bitClicked, this, &StreamArea::selectBit);
    connect(m_job.get(), &StreamScanJob::unitsAdded, this, &StreamArea::xUnitsAdded);
    connect(m_job.get(), &StreamScanJob::finished, this, &StreamArea::xScanFinished);
    connect(m_sizeChart, &PictureSizeChart::pictureRequested, this, &StreamArea::pictureRequested);
    connect(m_graph, &ReferenceGraphView::pictureRequested, this, &StreamArea::pictureRequested);
}

StreamArea::~StreamArea() = default;

bool StreamArea::openFile(const std::string& path)
{
    m_nalModel->clear();
    m_syntaxModel->clear();
    m_hexView->setBytes({}, 0);
    m_record.clear();
    // One flag per NAL type value; types are masked to six bits below, so indices stay below 64.
    m_typesListed.assign(64, false);
    // Keeps only the first item, "All types".
    while (m_typeCombo->count() > 1)
        m_typeCombo->removeItem(1);
    // The graph holds a pointer into the scanner's pictures, so it is released before a new scan
    // starts.
    m_graph->setPictures(nullptr);
    m_cpbChart->setScan(nullptr);
    // Starts the clock that xUnitsAdded uses to throttle size-chart updates.
    m_chartRefresh.start();
    return m_job->start(path);
}

void StreamArea::finishScan() { m_job->runToEnd(); }

// first is the index of the first unit in this batch.
void StreamArea::xUnitsAdded(size_t first)
{
    const std::vector<NalInfo>& nals = m_job->scanner().nals();
    m_nalModel->append(nals, first);
    for (size_t i = first; i < nals.size(); i++) {
        const uint32_t type = nals[i].type & 63;
        if (!m_typesListed[type]) {
            m_typesListed[type] = true;
            m_typeCombo->addItem(QString::fromLatin1(nalUnitTypeName(type)), int(type));
        }
    }
    // While the scan runs, the size chart is redrawn from all pictures found so far, but only once
    // more than 2000 ms have passed since the last redraw.
    if (m_job->running() && m_chartRefresh.elapsed() > 2000) {
        m_sizeChart->setPictures(m_job->scanner().pictures(), streamFrameRate(m_job->scanner()));
        m_chartRefresh.restart();
    }
}

void StreamArea::xScanFinished()
{
    const StreamScanner& scan = m_job->scanner();
    m_sizeChart->setPictures(scan.pictures(), streamFrameRate(scan));
    m_cpbChart->setScan(&scan);
    // A pointer into the scanner, valid until openFile releases it for the next scan.
    m_graph->setPictures(&scan.pictures());
    m_summary->setSummary(summarizeStream(scan));
}

void StreamArea::setShownPicture(int period, int poc)
{
    m_sizeChart->setShownPicture(period, poc);
    m_graph->setShownPicture(period, poc);
}

void StreamArea::selectUnit(int row)
{
    if (row < 0 || row >= m_nalModel->rowCount())
        return;
    const NalTableModel::Row& unit = m_nalModel->row(row);
    // Bytes are taken again from the file at the unit's recorded offset and size.
    std::vector<uint8_t> bytes = readBytes(m_job->path(), unit.offset, unit.size);
    // Positions of emulation-prevention bytes, used to translate between syntax bits and stored
    // bits.
    m_epb = emulationPreventionPositions(bytes);
    // Parameter sets before the unit, so that a slice header finds its own.
    UnitSyntaxReader reader;
    // Replays every earlier unit whose type lies from NAL_VPS to NAL_PPS through the same reader,
    // each re-read from the file, so the work grows with the row number.
    for (int i = 0; i < row; i++) {
        const NalTableModel::Row& earlier = m_nalModel->row(i);
        if (earlier.type < NAL_VPS || earlier.type > NAL_PPS)
            continue;
        InputNALUnit nal;
        nal.bitstream.payload() = readBytes(m_job->path(), earlier.offset, earlier.size);
        if (nal.bitstream.payload().empty())
            continue;
        parseNalUnit(nal);
        reader.read(nal);
    }
    // Cleared even when the read fails, so the tree then shows nothing.
    m_record.clear();
    if (!bytes.empty()) {
        InputNALUnit nal;
        nal.bitstream.payload() = bytes;
        parseNalUnit(nal);
        m_record = reader.read(nal).record;
    }
    fillSyntaxTree(*m_syntaxModel, m_record);
    m_syntaxView->expandAll();
    m_syntaxView->resizeColumnToContents(0);
    // bytes are moved only after their last use above.
    m_hexView->setBytes(std::move(bytes), unit.offset);
}

void StreamArea::activateUnit(int row)
{
    if (row < 0 || row >= m_nalModel->rowCount())
        return;
    const NalTableModel::Row& unit = m_nalModel->row(row);
    // Only slice units lead to a picture; unit.picture is sent as the decoding index.
    if (unit.slice)
        emit pictureRequested(unit.picture, unit.poc);
}

int StreamArea::pictureAtOffset(uint64_t offset) const
{
    // Rows are in file order.
    int low = 0, high = m_nalModel->rowCount();
    // Binary search for the first row whose offset is not below the given one. With rows at
    // offsets 0, 40 and 95, offset 40 ends at row 1, an exact match; offset 50 ends at row 2,
    // whose offset 95 differs, so the result is -1.
    while (low < high) {
        const int mid = (low + high) / 2;
        if (m_nalModel->row(mid).offset < offset)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == m_nalModel->rowCount())
        return -1;
    const NalTableModel::Row& unit = m_nalModel->row(low);
    return unit.offset == offset && unit.slice ? unit.picture : -1;
}

void StreamArea::selectRecordRow(int recordRow)
{
    if (recordRow < 0 || size_t(recordRow) >= m_record.size())
        return;
    const SyntaxBits& bits = m_record.bits(size_t(recordRow));
    // An element with no bits clears the highlight.
    if (bits.length == 0) {
        m_hexView->setHighlight(0, 0);
        return;
    }
    // Converts the element's bit range into stored positions that include emulation-prevention
    // bytes.
    const StoredSpan span = storedSpan(bits, m_epb);
    m_hexView->setHighlight(span.begin, span.end);
}

void StreamArea::selectBit(uint32_t storedBit)
{
    // The reverse mapping, from a stored bit to the record row that holds it.
    const int row = rowAtStoredBit(m_record, storedBit, m_epb);
    if (row < 0)
        return;
    const QModelIndex index = syntaxTreeIndex(*m_syntaxModel, row);
    if (index.isValid())
        m_syntaxView->setCurrentIndex(index); // highlights through selectRecordRow
}

QDockWidget* addStreamDock(QMainWindow* window, StreamArea* area)
{
    auto* dock = new QDockWidget(QObject::tr("Stream"), window);
    // QMainWindow::saveState and restoreState identify docks by object name.
    dock->setObjectName(QStringLiteral("dockWidgetStream"));
    // The tabs' own minimum would make the window taller than a 1080-line
    // screen; the dock may be made as small as a tab bar and a few rows.
    area->setMinimumSize(240, 120);
    dock->setWidget(area);
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
    return dock;
}
