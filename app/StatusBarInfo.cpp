/*
 * Fills the main window's status bar with labels for the pointer, file, picture, NAL unit, bytes
 * and zoom. pointerText reads the reconstructed samples under the pointer and describes the CU and
 * PU there from the CTU's parsed data, walking from CTU address to z-scan index. showPicture takes
 * its values from the decoded picture, the picture table row, or both.
 */
#include "app/StatusBarInfo.h"

#include "app/WidgetRefs.h"
#include "app/Zentrave.h"
#include "common/TComDataCU.h"
#include "common/TComPic.h"
#include "common/TComPicYuv.h"
#include "dec/NALUnit.h"
#include "view/MainPaintWidget.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include <cmath>

namespace {

// The PU index within its CU, the CU's PU count, and that PU's size.
struct PuPlace {
    int index = 0;
    int count = 1;
    int width = 0;
    int height = 0;
};

// The prediction unit of a size x size CU that holds offset (dx, dy).
PuPlace puOf(int partMode, int size, int dx, int dy)
{
    const int half = size / 2, quarter = size / 4;
    // Cuts the CU at at along one axis: for 2NxnU of size 32 the cut is at 8, so dy = 20 gives
    // index 1 and a 32x24 PU.
    auto split = [](int at, int along, int whole, int across, bool vertical) {
        PuPlace pu;
        pu.count = 2;
        pu.index = along >= at;
        const int length = pu.index ? whole - at : at;
        pu.width = vertical ? length : across;
        pu.height = vertical ? across : length;
        return pu;
    };
    switch (partMode) {
    case PART_2NxN:
        return split(half, dy, size, size, false);
    case PART_Nx2N:
        return split(half, dx, size, size, true);
    case PART_NxN:
        // Quadrants in raster order: in a 32 CU, dx = 20 and dy = 4 give PU 1 of 4, sized 16x16.
        return { (dy >= half) * 2 + (dx >= half), 4, half, half };
    case PART_2NxnU:
        return split(quarter, dy, size, size, false);
    case PART_2NxnD:
        return split(size - quarter, dy, size, size, false);
    case PART_nLx2N:
        return split(quarter, dx, size, size, true);
    case PART_nRx2N:
        return split(size - quarter, dx, size, size, true);
    default:
        // 2Nx2N and any unknown mode give one PU covering the whole CU.
        return { 0, 1, size, size };
    }
}

const char* partModeName(int mode)
{
    static const char* const kNames[]
        = { "2Nx2N", "2NxN", "Nx2N", "NxN", "2NxnU", "2NxnD", "nLx2N", "nRx2N" };
    // Modes outside 0..7 show as "?".
    return mode >= 0 && mode < 8 ? kNames[mode] : "?";
}

QString codingUnitText(const TComPic& picture, int x, int y)
{
    const TComPicSym& sym = picture.picSym();
    const TComSPS& sps = picture.sps();
    const int ctuW = int(sps.maxCUWidth), ctuH = int(sps.maxCUHeight);
    if (ctuW <= 0 || ctuH <= 0)
        return QString();
    // CTUs are numbered in raster order across the picture's width in CTUs.
    const uint32_t addr = uint32_t(y / ctuH) * sym.frameWidthInCtus() + uint32_t(x / ctuW);
    const TComDataCU* ctu = sym.ctu(addr);
    const int unit = int(sym.minUnitWidth());
    if (!ctu || unit <= 0)
        return QString();
    const int column = (x % ctuW) / unit, row = (y % ctuH) / unit;
    // The minimum-unit raster position inside the CTU becomes a z-scan index, which indexes the
    // CTU's per-unit data.
    const uint32_t z = sym.codingTables().rasterToZscan[row * (ctuW / unit) + column];
    // Units past the CTU's end or with no part size set are reported as not decoded.
    if (z >= ctu->unitsPerCtu() || ctu->partSize(z) == PART_NOT_SET)
        return QStringLiteral("CU not decoded");
    const int size = ctu->cuWidth(z);
    // The CU origin is x and y rounded down to a multiple of the CU size, where quadtree CUs sit.
    const int cuX = x - x % size, cuY = y - y % size;
    // Skip is checked first, so a skipped CU shows SKIP and not INTER.
    const char* mode = ctu->skipFlag(z) ? "SKIP" : ctu->parsedPredMode(z) == MODE_INTRA ? "INTRA" : "INTER";
    const PuPlace pu = puOf(ctu->partSize(z), size, x - cuX, y - cuY);
    return QStringLiteral("CU %1x%1 at (%2, %3) %4 | PU %5/%6 %7 %8x%9")
        .arg(size)
        .arg(cuX)
        .arg(cuY)
        .arg(QLatin1String(mode))
        .arg(pu.index + 1)
        .arg(pu.count)
        .arg(QLatin1String(partModeName(ctu->partSize(z))))
        .arg(pu.width)
        .arg(pu.height);
}

} // namespace

StatusBarInfo::StatusBarInfo(Zentrave* window)
    : QObject(window)
    , m_window(window)
{
    // The pointer text goes left with stretch 1; the other labels stay on the right.
    m_pointer = addLabel("statusPointer", false);
    m_file = addLabel("statusFile", true);
    m_picture = addLabel("statusPicture", true);
    m_nal = addLabel("statusNal", true);
    m_bytes = addLabel("statusBytes", true);
    m_zoom = addLabel("statusZoom", true);
}

QLabel* StatusBarInfo::addLabel(const char* objectName, bool permanent)
{
    auto* label = new QLabel(m_window->statusBar());
    label->setObjectName(QLatin1String(objectName));
    label->setContentsMargins(6, 0, 6, 0);
    if (permanent)
        m_window->statusBar()->addPermanentWidget(label);
    else
        m_window->statusBar()->addWidget(label, 1);
    return label;
}

QString StatusBarInfo::pointerText(const TComPic& picture, int x, int y)
{
    const TComPicYuv* planes = picture.reconstruction();
    // Positions outside the luma plane give empty text.
    if (!planes || x < 0 || y < 0 || x >= planes->width(COMPONENT_Y) || y >= planes->height(COMPONENT_Y))
        return QString();
    static const char* const kNames[] = { "Y", "Cb", "Cr" };
    QString samples;
    for (int comp = 0; comp < planes->validComponents() && comp < 3; comp++) {
        // Chroma coordinates are shifted by each plane's subsampling, so 4:2:0 reads Cb at (x/2,
        // y/2).
        const int cx = x >> planes->shiftX(comp), cy = y >> planes->shiftY(comp);
        // The row offset is computed in ptrdiff_t.
        const Pel value = planes->origin(comp)[ptrdiff_t(cy) * planes->stride(comp) + cx];
        samples += QStringLiteral("%1%2 %3")
                       .arg(comp ? " " : "")
                       .arg(QLatin1String(kNames[comp]))
                       .arg(int(value));
    }
    QString text = QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(samples);
    const QString unit = codingUnitText(picture, x, y);
    if (!unit.isEmpty())
        text += QStringLiteral(" | ") + unit;
    return text;
}

void StatusBarInfo::showFile(const QString& path, bool extracted)
{
    const QString name = QFileInfo(path).fileName();
    m_file->setText(extracted ? name + tr(" (HEVC track; offsets are of the extracted stream)") : name);
    m_file->setToolTip(path);
}

void StatusBarInfo::clear()
{
    // The zoom label is left as it is.
    for (QLabel* label : { m_file, m_picture, m_nal, m_bytes, m_pointer })
        label->clear();
}

void StatusBarInfo::showPicture()
{
    // A picture shown from the cache has no decoded picture yet: its table row says the same.
    const TComPic* picture = paintWidget ? paintWidget->picture() : nullptr;
    // The table row is looked up only when frameIndex() is not negative.
    const PictureTableEntry* entry = m_window->frameIndex() >= 0 ? m_window->shownEntry() : nullptr;
    if (!picture && !entry) {
        m_picture->clear();
        return;
    }
    // The decoded picture's POC wins over the table row's.
    const int poc = picture ? picture->poc() : entry->poc;
    m_picture->setText(
        entry ? tr("POC %1 | decode %2").arg(poc).arg(entry->decodeIndex) : tr("POC %1").arg(poc));
    if (entry) {
        m_nal->setText(QStringLiteral("%1 %2")
                           .arg(QLatin1String(nalUnitTypeName(entry->nalType)))
                           .arg(QString::fromStdString(entry->sliceTypes)));
        m_bytes->setText(tr("%1 bytes").arg(entry->bytes));
    } else {
        m_nal->clear();
        m_bytes->clear();
    }
}

// The scale is shown as a rounded percent: 1.5 shows "Zoom 150%".
void StatusBarInfo::showZoom(double scale) { m_zoom->setText(tr("Zoom %1%").arg(std::lround(scale * 100))); }

void StatusBarInfo::showPointer(int x, int y)
{
    // While the worker decodes, its pictures are not to be read.
    const TComPic* picture = paintWidget && paintWidget->pictureReadable() ? paintWidget->picture() : nullptr;
    // With no readable picture the label is emptied.
    m_pointer->setText(picture ? pointerText(*picture, x, y) : QString());
}
