/*
 * Defines the shared widget references; each stays null until Zentrave::lookUpWidgets fills it.
 */
#include "app/WidgetRefs.h"

MainPaintWidget* paintWidget = nullptr;
TableWidget* vpsTable = nullptr;
TableWidget* spsTable = nullptr;
TableWidget* ppsTable = nullptr;
TableWidget* sliceTable = nullptr;
TableWidget* cuTable = nullptr;
TableWidget* puTable = nullptr;
TableWidget* tuTable = nullptr;
TableWidget* selectionTable = nullptr;
