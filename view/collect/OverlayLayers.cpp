/*
 * Empties each overlay list except ctuGridLines, which buildCtuGrid fills separately, and each
 * selection name and value list.
 */
#include "view/collect/OverlayLayers.h"

void OverlayLayers::clearAllButGrid()
{
    cuSplitLines.clear();
    tuSplitLines.clear();
    tuInferredLines.clear();
    puLines.clear();
    intraTuLines.clear();
    intraTexts.clear();
    intraRects.clear();
    intraLines.clear();
    interTexts.clear();
    mvTexts.clear();
    mvLinesL0.clear();
    mvLinesL1.clear();
    puRects.clear();
    qpTexts.clear();
    qpRects.clear();
}

void SelectionInfo::clearLists()
{
    sliceNames.clear();
    sliceValues.clear();
    cuNames.clear();
    cuValues.clear();
    puNames.clear();
    puValues.clear();
    tuNames.clear();
    tuValues.clear();
}
