// Keyboard navigation of the main window: targets from the picture table of
// the stream (POC, decode index, first, last, IRAP pictures), reached by
// requests to the navigation worker, which seeks and decodes on its thread.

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
    if (!m_pictureTable.findPoc(poc))
        return false;
    if (poc == m_shownIndex && !isBusy())
        return true;
    return step(poc, NavigationRequest::GoTo);
}

bool Zentrave::goToDecodeIndex(int32_t index)
{
    const auto& pictures = m_pictureTable.pictures();
    if (index < 0 || size_t(index) >= pictures.size())
        return false;
    return goToPicture(pictures[size_t(index)].poc);
}

bool Zentrave::firstPicture()
{
    const auto& pictures = m_pictureTable.pictures();
    if (pictures.empty())
        return false;
    int32_t first = pictures.front().poc;
    for (const PictureTableEntry& entry : pictures)
        first = std::min(first, entry.poc);
    return goToPicture(first);
}

bool Zentrave::lastPicture()
{
    const auto& pictures = m_pictureTable.pictures();
    if (pictures.empty())
        return false;
    int32_t last = pictures.front().poc;
    for (const PictureTableEntry& entry : pictures)
        last = std::max(last, entry.poc);
    return goToPicture(last);
}

namespace {

// The IRAP picture nearest to the shown POC in the given direction.
const PictureTableEntry* nearestIrap(const PictureTable& table, int32_t shown, bool forward)
{
    const PictureTableEntry* best = nullptr;
    for (const PictureTableEntry& entry : table.pictures()) {
        if (!entry.isIrap())
            continue;
        if (forward ? entry.poc > shown && (!best || entry.poc < best->poc)
                    : entry.poc < shown && (!best || entry.poc > best->poc))
            best = &entry;
    }
    return best;
}

} // namespace

bool Zentrave::nextIrapPicture()
{
    const PictureTableEntry* target = nearestIrap(m_pictureTable, m_shownIndex, true);
    return target && goToPicture(target->poc);
}

bool Zentrave::previousIrapPicture()
{
    const PictureTableEntry* target = nearestIrap(m_pictureTable, m_shownIndex, false);
    return target && goToPicture(target->poc);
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
    m_shownIndex = -1;
    if (paintWidget) {
        paintWidget->setPicture(nullptr);
        paintWidget->repaint();
    }
    m_pictureTable.clear();
    m_currentFile.clear();
    m_streamPath.clear();
    if (auto* label = findChild<QLabel*>(QStringLiteral("labelFilePath")))
        label->clear();
    emit fileClosed();
}
