/*
 * Writes each record row's name and signed value into a TableWidget's pooled rows, then commits
 * them.
 */
#include "tables/RecordFill.h"

#include "common/SyntaxRecord.h"
#include "tables/TableWidget.h"

#include <QHeaderView>

#include <cstdint>

void fillRecordTable(TableWidget& table, const SyntaxRecord& record)
{
    table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    // The record keeps names and values in step, so size() bounds both lists.
    const int rows = static_cast<int>(record.size());
    table.reserveRows(rows);
    for (int i = 0; i < rows; ++i) {
        table.setNameText(i, QString::fromLocal8Bit(record.name(i).c_str()));
        const uint32_t value = record.value(i);
        if (value != SyntaxRecord::kNoValue)
            table.setValueText(i, QString::asprintf("%d", static_cast<int32_t>(value)));
    }
    table.commitRows();
}
