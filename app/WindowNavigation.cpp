// Keyboard navigation of the main window, on the navigator's steps by POC:
// forward by stepping, backward by reopening the file and stepping forward
// (one decoding pass instead of a seek per step). The picture table of the
// stream gives decode indices and IRAP pictures.

#include "app/Zentrave.h"

#include "app/WidgetRefs.h"
#include "common/TComPic.h"
#include "view/MainPaintWidget.h"

#include <QFile>
#include <QLabel>

bool Zentrave::goToPicture(int32_t poc)
{
    if (!m_navigator.isOpen() || poc < 0)
        return false;
    const int32_t shown = m_navigator.frameIndex();
    if (poc == shown)
        return true;
    // Only pictures the stream has: stepping would otherwise run to its end.
    if (!m_pictureTable.findPoc(poc))
        return false;
    TComPic* picture = nullptr;
    if (poc == shown - 1) {
        picture = m_navigator.previous();
    } else {
        if (poc < shown) {
            if (!m_navigator.open(QFile::encodeName(m_streamPath).toStdString()))
                return false;
            picture = m_navigator.current();
        }
        while (m_navigator.frameIndex() < poc) {
            TComPic* next = m_navigator.next();
            if (!next)
                break;
            picture = next;
        }
    }
    if (picture)
        showFrame(picture);
    return m_navigator.frameIndex() == poc;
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
    if (!m_navigator.isOpen() || m_pictureTable.pictures().empty())
        return false;
    int32_t first = m_pictureTable.pictures().front().poc;
    for (const PictureTableEntry& entry : m_pictureTable.pictures())
        first = std::min(first, entry.poc);
    return goToPicture(first);
}

bool Zentrave::lastPicture()
{
    if (!m_navigator.isOpen())
        return false;
    TComPic* picture = nullptr;
    while (TComPic* next = m_navigator.next())
        picture = next;
    if (picture)
        showFrame(picture);
    return picture != nullptr;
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
    const PictureTableEntry* target = nearestIrap(m_pictureTable, m_navigator.frameIndex(), true);
    return target && goToPicture(target->poc);
}

bool Zentrave::previousIrapPicture()
{
    const PictureTableEntry* target = nearestIrap(m_pictureTable, m_navigator.frameIndex(), false);
    return target && goToPicture(target->poc);
}

void Zentrave::closeBitstream()
{
    m_navigator.close();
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
