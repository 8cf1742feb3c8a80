/*
 * Lists decoder warnings and errors in a six-column table and shows whether the current picture
 * was decoded whole or concealed. update appends records from a DecodeReport and skips any whose
 * offset, POC, CTU and message were already listed, so the same growing report can be passed
 * again. NAL numbers missing from a record are looked up by byte offset in a NalUnitOffsets index
 * built by setStreamBytes. Double-clicking a row passes its offset and POC to onPictureRequested.
 */
#include "app/ErrorsDock.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "NalUnitOffsets.h"
#include "common/TComPic.h"
#include "report/DecodeReport.h"

namespace {

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Cells are not editable, so a double-click goes to the picture instead of opening an editor.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Unknown values show as "-": a record without a known POC shows "-" in the POC column.
QString number(int64_t value, bool known) { return known ? QString::number(value) : QStringLiteral("-"); }

} // namespace

ErrorsDock::ErrorsDock(QWidget* parent)
    : QDockWidget(tr("Errors"), parent)
{
    setObjectName(QStringLiteral("dockWidgetErrors"));
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("labelPictureStatus"));
    m_table = new QTableWidget(0, 6, content);
    m_table->setObjectName(QStringLiteral("tableErrors"));
    m_table->setHorizontalHeaderLabels(
        { tr("Severity"), tr("Offset"), tr("NAL"), tr("POC"), tr("CTU"), tr("Message") });
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_status);
    layout->addWidget(m_table);
    setWidget(content);

    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem* poc = m_table->item(row, 3);
        const QTableWidgetItem* offset = m_table->item(row, 1);
        bool ok = false, offsetKnown = false;
        // A "-" POC fails toInt, so that row requests nothing. A "-" offset is sent as -1.
        const int value = poc ? poc->text().toInt(&ok) : 0;
        const qlonglong byteOffset = offset ? offset->text().toLongLong(&offsetKnown) : -1;
        if (ok && onPictureRequested)
            onPictureRequested(offsetKnown ? byteOffset : -1, value);
    });
    showPictureStatus(nullptr);
}

ErrorsDock::~ErrorsDock() = default;

void ErrorsDock::setStreamBytes(const uint8_t* data, size_t size)
{
    // The index is rebuilt only when the buffer or its size changes, and a null buffer drops it.
    if (!data)
        m_offsets.reset();
    else if (!m_offsets || m_offsets->data() != data || m_offsets->size() != size)
        m_offsets = std::make_unique<NalUnitOffsets>(data, size);
}

void ErrorsDock::clear()
{
    m_table->setRowCount(0);
    m_listed.clear();
    m_offsets.reset();
    showPictureStatus(nullptr);
}

void ErrorsDock::update(const DecodeReport& report) { update(report.records()); }

void ErrorsDock::update(const std::vector<DecodeRecord>& records)
{
    for (const DecodeRecord& record : records) {
        const auto key = std::make_tuple(
            record.byteOffset, record.pocKnown ? record.poc : INT32_MIN, record.ctuAddr, record.message);
        if (!m_listed.insert(key).second)
            continue;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, cell(record.isError() ? tr("error") : tr("warning")));
        m_table->setItem(row, 1, cell(number(record.byteOffset, record.byteOffset >= 0)));
        const int64_t nalIndex
            = record.nalIndex < 0 && m_offsets ? m_offsets->indexAt(record.byteOffset) : record.nalIndex;
        m_table->setItem(row, 2, cell(number(nalIndex, nalIndex >= 0)));
        m_table->setItem(row, 3, cell(number(record.poc, record.pocKnown)));
        m_table->setItem(row, 4, cell(number(record.ctuAddr, record.ctuAddr >= 0)));
        m_table->setItem(row, 5, cell(QString::fromStdString(record.message)));
    }
}

void ErrorsDock::showPictureStatus(const TComPic* picture)
{
    if (!picture)
        m_status->setText(tr("No picture"));
    else
        showPictureStatus(picture->poc(), picture->isConcealed());
}

void ErrorsDock::showPictureStatus(int32_t poc, bool concealed)
{
    if (concealed)
        m_status->setText(tr("Picture %1: concealed (not all of it could be decoded)").arg(poc));
    else
        m_status->setText(tr("Picture %1: decoded").arg(poc));
}
