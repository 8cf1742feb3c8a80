#pragma once
// A unit's syntax record as a tree: each structure marker is a collapsible
// node holding the rows after it whose names start with '_'; columns Name,
// Value, Bits (offset in the stored unit and length). Every item keeps its
// record row in RecordRowRole.

#include <QStandardItemModel>

class SyntaxRecord;

constexpr int RecordRowRole = Qt::UserRole + 1;

void fillSyntaxTree(QStandardItemModel& model, const SyntaxRecord& record);
// The Name item of a record row, or an invalid index.
QModelIndex syntaxTreeIndex(const QStandardItemModel& model, int recordRow);
