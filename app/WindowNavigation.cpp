// Keyboard navigation of the main window: targets from the picture table of
// the stream (POC, decode index, first, last, IRAP pictures) as positions in
// output order, reached by requests to the navigation worker, which seeks
// and decodes on its thread.

#include "app/Zentrave.h"

#include "app/PictureTableLoader.h"
#include "app/WidgetRefs.h"
#include "navigation/DecodeAhead.h"
#include "navigation/PictureCache.h"
#include "view/MainPaintWidget.h"

#include <QLabel>

#include <algorithm>

bool Zentrave::goToPicture(int32_t poc)
{
    if (m_currentFile.isEmpty() || m_openPending || poc < 0)
        return false;
    // Only pictures the stream has: a search would otherwise read to its end.
    return goToOutputIndex(m_order.indexOfPoc(poc, m_shownKey.period));
}

bool Zentrave::goToOutputIndex(int32_t index)
{
    if (m_currentFile.isEmpty() || m_openPending || index < 0 || index >= m_order.size())
        return false;
    if (index == m_shownIndex && !isBusy())
        return true;
    return step(index, NavigationRequest::GoTo);
}

bool Zentrave::goToDecodeIndex(int32_t index) { return goToOutputIndex(m_order.indexOfDecode(index)); }

bool Zentrave::goToDecodedPicture(int32_t decodeIndex, int32_t poc)
{
    return goToOutputPicture(m_order.indexOfDecode(decodeIndex), poc);
}

bool Zentrave::goToOutputPicture(int32_t outputIndex, int32_t poc)
{
    if (outputIndex >= 0 && outputIndex < m_order.size() && m_order.key(outputIndex).poc == poc)
        return goToOutputIndex(outputIndex);
    return goToPicture(poc);
}

bool Zentrave::firstPicture() { return goToOutputIndex(0); }

bool Zentrave::lastPicture() { return goToOutputIndex(m_order.size() - 1); }

namespace {

// The IRAP picture nearest to the shown one in output order, in the given
// direction; -1 when none.
int32_t nearestIrap(const PictureTable& table, const PictureOrder& order, int32_t shown, bool forward)
{
    if (shown < 0)
        return -1;
    for (int32_t i = forward ? shown + 1 : shown - 1; i >= 0 && i < order.size(); i += forward ? 1 : -1)
        if (table.pictures()[size_t(order.decodeIndex(i))].isIrap())
            return i;
    return -1;
}

} // namespace

bool Zentrave::nextIrapPicture()
{
    return goToOutputIndex(nearestIrap(m_pictureTable, m_order, m_shownIndex, true));
}

bool Zentrave::previousIrapPicture()
{
    return goToOutputIndex(nearestIrap(m_pictureTable, m_order, m_shownIndex, false));
}

void Zentrave::closeBitstream()
{
    // The worker closes the file on its thread; results still on their way
    // belong to the closed file and are dropped.
    m_file++;
    m_openPending = false;
    m_tableLoader->cancel();
    m_ahead->close();
    m_cache->clear();
    m_cachedShown = -1;
    NavigationRequest request;
    request.kind = NavigationRequest::Close;
    post(request);
    clearShown();
    if (paintWidget) {
        paintWidget->setPicture(nullptr);
        paintWidget->repaint();
    }
    m_pictureTable.clear();
    m_order = PictureOrder();
    m_currentFile.clear();
    m_streamPath.clear();
    if (auto* label = findChild<QLabel*>(QStringLiteral("labelFilePath")))
        label->clear();
    emit fileClosed();
}
