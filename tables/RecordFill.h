#pragma once
// Shows a syntax record as Name/Value rows; rows without value stay empty.

class SyntaxRecord;
class TableWidget;

void fillRecordTable(TableWidget& table, const SyntaxRecord& record);
