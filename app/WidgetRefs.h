#pragma once
// The picture view and the tables of the main window, looked up by object
// name once the window's form is built and never changed afterwards. Null
// until a Zentrave window exists.

class MainPaintWidget;
class TableWidget;

extern MainPaintWidget* paintWidget;
extern TableWidget* vpsTable;
extern TableWidget* spsTable;
extern TableWidget* ppsTable;
extern TableWidget* sliceTable;
extern TableWidget* cuTable;
extern TableWidget* puTable;
extern TableWidget* tuTable;
extern TableWidget* selectionTable;
