/*
 * Allocates and addresses the sample planes of a picture. create lays the valid components out in
 * one block with a margin on every side. It builds per-channel tables of sample offsets for CTUs
 * and minimum units, so ctuAddress and unitAddress reduce to table look-ups from each plane's
 * origin. An unchanged geometry keeps the planes. extendBorder fills the margins by replicating
 * edge samples, touchPages writes one sample per page ahead of use, and copyTo copies planes
 * between buffers of one geometry.
 */
#include "common/TComPicYuv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kMaxPlaneSide = 1 << 16;

// Cb and Cr share the chroma tables since they have the same shifts.
int channelOf(int comp) { return comp == COMPONENT_Y ? 0 : 1; }

} // namespace

bool TComPicYuv::sameGeometry(int width, int height, ChromaFormat format, uint32_t ctuWidth,
    uint32_t ctuHeight, uint32_t totalDepth, int marginX, int marginY) const
{
    return m_buffer[COMPONENT_Y] && m_width == width && m_height == height && m_chromaFormat == format
        && m_ctuWidth == ctuWidth && m_ctuHeight == ctuHeight && m_totalDepth == totalDepth
        && m_marginX == marginX && m_marginY == marginY;
}

bool TComPicYuv::create(int width, int height, ChromaFormat chromaFormat, uint32_t ctuWidth,
    uint32_t ctuHeight, uint32_t totalDepth, bool withMargins)
{
    // Example: 64 CTUs give an 80-sample margin on each side, so a 1920-wide luma plane has stride
    // 2080.
    const int marginX = withMargins ? static_cast<int>(ctuWidth) + 16 : 16;
    const int marginY = withMargins ? static_cast<int>(ctuHeight) + 16 : 16;
    // Returns early without touching samples or the border flag.
    if (sameGeometry(width, height, chromaFormat, ctuWidth, ctuHeight, totalDepth, marginX, marginY))
        return true;
    // Destroyed before validation, so a failed create leaves no planes and sameGeometry stays
    // false.
    destroy();
    if (width <= 0 || height <= 0 || width > kMaxPlaneSide || height > kMaxPlaneSide || ctuWidth == 0
        || ctuHeight == 0 || ctuWidth > 64 || ctuHeight > 64 || chromaFormat < CHROMA_400
        || chromaFormat > CHROMA_444)
        return false;
    CodingTables tables;
    if (!tables.init(ctuWidth, ctuHeight, totalDepth))
        return false;

    m_width = width;
    m_height = height;
    m_chromaFormat = chromaFormat;
    m_marginX = marginX;
    m_marginY = marginY;
    m_ctuWidth = ctuWidth;
    m_ctuHeight = ctuHeight;
    m_totalDepth = totalDepth;
    m_tables = tables;

    size_t total = 0;
    for (int comp = 0; comp < MAX_NUM_COMPONENT; ++comp) {
        // The Cb shifts are also used for the chroma offset tables of 4:0:0.
        const int sx = shiftX(comp);
        const int sy = shiftY(comp);
        m_stride[comp] = (width + 2 * marginX) >> sx;
        // Components past the format's count get a stride but no storage.
        if (comp >= validComponents())
            continue;
        const int totalHeight = (height + 2 * marginY) >> sy;
        // Example, 4:2:0 1920x1080 with 64 CTUs: luma 2080 x 1240 = 2,579,200 samples, each chroma
        // plane 1040 x 620 = 644,800.
        m_bufferSize[comp] = static_cast<size_t>(m_stride[comp]) * totalHeight;
        // Planes start on 64-byte boundaries.
        total += (m_bufferSize[comp] + 31) / 32 * 32;
    }
    // Huge pages: half the first-touch faults of a fresh picture for a few
    // MiB of peak memory.
    m_block.allocate(total * sizeof(Pel), true);
    // Planes are carved in the order and with the rounding of the sizing loop; the two loops must
    // agree.
    Pel* next = reinterpret_cast<Pel*>(m_block.data());
    for (int comp = 0; comp < validComponents(); ++comp) {
        m_buffer[comp] = next;
        next += (m_bufferSize[comp] + 31) / 32 * 32;
        // The origin is the first picture sample, inset by the margin: 80 rows and 80 columns for
        // 64-sample luma CTUs.
        m_origin[comp]
            = m_buffer[comp] + (marginY >> shiftY(comp)) * m_stride[comp] + (marginX >> shiftX(comp));
    }

    const uint32_t widthInCtus = (width + ctuWidth - 1) / ctuWidth;
    const uint32_t heightInCtus = (height + ctuHeight - 1) / ctuHeight;
    const uint32_t unitsPerRow = 1u << totalDepth;
    for (int ch = 0; ch < 2; ++ch) {
        const int comp = ch == 0 ? COMPONENT_Y : COMPONENT_Cb;
        const int sx = shiftX(comp);
        const int sy = shiftY(comp);
        const int stride = m_stride[comp];
        // Indexed in raster order: with 30 CTUs per row, CTU 31 (row 1, column 1) is at 2080*64 +
        // 64 in luma.
        m_ctuOffset[ch].resize(static_cast<size_t>(widthInCtus) * heightInCtus);
        for (uint32_t j = 0; j < heightInCtus; ++j)
            for (uint32_t i = 0; i < widthInCtus; ++i)
                m_ctuOffset[ch][j * widthInCtus + i] = stride * static_cast<int>(j * (ctuHeight >> sy))
                    + static_cast<int>(i * (ctuWidth >> sx));
        // Indexed by raster unit: at depth 4 with 64 CTUs, unit 17 (row 1, column 1) is stride*4 +
        // 4 in luma and stride*2 + 2 in 4:2:0 chroma.
        m_subBlockOffset[ch].resize(static_cast<size_t>(unitsPerRow) * unitsPerRow);
        for (uint32_t k = 0; k < unitsPerRow; ++k)
            for (uint32_t l = 0; l < unitsPerRow; ++l)
                m_subBlockOffset[ch][k * unitsPerRow + l]
                    = stride * static_cast<int>(k * ((ctuHeight >> sy) >> totalDepth))
                    + static_cast<int>(l * ((ctuWidth >> sx) >> totalDepth));
    }
    m_borderExtended = false;
    return true;
}

void TComPicYuv::destroy()
{
    m_block.reset();
    for (int comp = 0; comp < MAX_NUM_COMPONENT; ++comp) {
        m_buffer[comp] = nullptr;
        m_origin[comp] = nullptr;
        m_bufferSize[comp] = 0;
        m_stride[comp] = 0;
    }
    for (int ch = 0; ch < 2; ++ch) {
        m_ctuOffset[ch].clear();
        m_subBlockOffset[ch].clear();
    }
    m_width = m_height = 0;
    m_borderExtended = false;
}

int TComPicYuv::ctuOffset(int comp, uint32_t ctuAddr) const
{
    const std::vector<int>& table = m_ctuOffset[channelOf(comp)];
    // An address past the table yields offset 0, the picture origin.
    return ctuAddr < table.size() ? table[ctuAddr] : 0;
}

int TComPicYuv::unitOffset(int comp, uint32_t rasterUnit) const
{
    const std::vector<int>& table = m_subBlockOffset[channelOf(comp)];
    return rasterUnit < table.size() ? table[rasterUnit] : 0;
}

Pel* TComPicYuv::ctuAddress(int comp, uint32_t ctuAddr)
{
    if (!m_origin[comp])
        return nullptr;
    return m_origin[comp] + ctuOffset(comp, ctuAddr);
}

Pel* TComPicYuv::unitAddress(int comp, uint32_t ctuAddr, uint32_t zIdx)
{
    if (!m_origin[comp] || zIdx >= m_tables.unitsPerCtu)
        return nullptr;
    // unitOffset is indexed in raster order, so the z-scan index is converted first.
    return m_origin[comp] + ctuOffset(comp, ctuAddr) + unitOffset(comp, m_tables.zscanToRaster[zIdx]);
}

bool TComPicYuv::touchPages(const std::atomic<bool>* stop)
{
    // The planes only: the block itself is rounded up to whole huge pages.
    constexpr size_t kPage = 4096 / sizeof(Pel);
    for (int comp = 0; comp < validComponents(); comp++) {
        volatile Pel* samples = m_buffer[comp];
        for (size_t i = 0; i < m_bufferSize[comp]; i += kPage) {
            if (stop && i % (256 * kPage) == 0 && stop->load(std::memory_order_relaxed))
                return false;
            // The volatile write cannot be dropped by the compiler.
            samples[i] = 0;
        }
    }
    return true;
}

bool TComPicYuv::copyTo(TComPicYuv& dest) const
{
    if (&dest == this)
        return true;
    // dest must already have this geometry; nothing is reallocated.
    if (!dest.sameGeometry(
            m_width, m_height, m_chromaFormat, m_ctuWidth, m_ctuHeight, m_totalDepth, m_marginX, m_marginY))
        return false;
    for (int comp = 0; comp < validComponents(); ++comp)
        std::memcpy(dest.m_buffer[comp], m_buffer[comp], m_bufferSize[comp] * sizeof(Pel));
    dest.m_borderExtended = m_borderExtended;
    return true;
}

void TComPicYuv::extendBorder()
{
    // Repeated calls do nothing until the flag is cleared, as TComPic::create does.
    if (m_borderExtended)
        return;
    for (int comp = 0; comp < validComponents(); ++comp) {
        const int mx = m_marginX >> shiftX(comp);
        const int my = m_marginY >> shiftY(comp);
        const int w = width(comp);
        const int h = height(comp);
        const int stride = m_stride[comp];
        Pel* row = m_origin[comp];
        for (int y = 0; y < h; ++y, row += stride) {
            // Left and right margins repeat the first and last sample of each row.
            std::fill(row - mx, row, row[0]);
            std::fill(row + w, row + w + mx, row[w - 1]);
        }
        // Bottom margin rows copy the last row including its extended sides, hence w + 2*mx; this
        // must follow the horizontal pass so the corners are filled.
        Pel* lastRow = m_origin[comp] + (h - 1) * stride - mx;
        for (int y = 1; y <= my; ++y)
            std::memcpy(lastRow + y * stride, lastRow, (w + 2 * mx) * sizeof(Pel));
        // The top margin is filled the same way from the first row.
        Pel* firstRow = m_origin[comp] - mx;
        for (int y = 1; y <= my; ++y)
            std::memcpy(firstRow - y * stride, firstRow, (w + 2 * mx) * sizeof(Pel));
    }
    m_borderExtended = true;
}
