/*
 * Filters a picture's CTU rows in a second set of planes as they become decoded, then swaps those
 * planes into the picture. begin creates or reuses the planes and points the deblocking and SAO
 * objects at them. tryStep and finish drive xStep, which, under m_mutex, either copies and
 * deblocks the next decoded row or runs SAO and margin filling on the oldest deblocked row whose
 * lower neighbour is done. m_deblocked and m_filtered only grow until xEnd resets them, and
 * m_rowsRead tells other threads how far the copies have read.
 */
#include "dec/RowLoopFilters.h"

#include <algorithm>

#include "common/TComPic.h"
#include "common/TComPicYuv.h"
#include "common/TComSlice.h"
#include "threading/ThreadPool.h"

namespace {

// Planes of the picture's geometry, with margins, for the filtered rows.
bool createPlanes(TComPicYuv& planes, const TComSPS& sps)
{
    // The planes take the SPS luma size and CTU geometry; begin and prepare keep them only when
    // create reports success.
    return planes.create(int(sps.picWidthInLumaSamples), int(sps.picHeightInLumaSamples),
        ChromaFormat(sps.chromaFormatIdc), sps.maxCUWidth, sps.maxCUHeight, sps.maxTotalCUDepth, true);
}

} // namespace

RowLoopFilters::RowLoopFilters(TComLoopFilter& deblocking, TComSampleAdaptiveOffset& sao)
    : m_deblocking(deblocking)
    , m_sao(sao)
{
}

RowLoopFilters::~RowLoopFilters() = default;

void RowLoopFilters::begin(TComPic* pic, bool publish, ThreadPool* wake)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops any picture still under way, so begin on a new picture discards earlier progress; each
    // early return below leaves m_pic null, which makes finish return false.
    xEnd();
    if (!pic || !pic->reconstruction())
        return;
    const TComSPS& sps = pic->sps();
    // Planes from prepare or a previous picture are reused, but create still runs on them with
    // this picture's SPS.
    if (!m_planes)
        m_planes.reset(new TComPicYuv);
    if (!createPlanes(*m_planes, sps)) {
        m_planes.reset();
        return;
    }
    // The margins are filled only as rows pass xExtendRow; finish sets this flag from m_extend.
    m_planes->setBorderExtended(false);
    m_pic = pic;
    m_rows = pic->picSym().frameHeightInCtus();
    m_useSao = sps.useSAO;
    const TComSlice* first = pic->slice(0);
    // A missing first slice is treated like a sub-layer non-reference picture, so no margins are
    // filled here.
    m_extend = first && !first->temporalIdNonReference;
    m_deblocking.setFilterAcrossTiles(pic->pps().loopFilterAcrossTilesEnabledFlag);
    m_deblocking.setTarget(m_planes.get());
    // One member, index 0 as xStep passes it; xFinishOnPool prepares again for the pool's size.
    m_deblocking.prepare(*pic, 1);
    m_sao.setTarget(m_planes.get());
    if (m_useSao)
        m_sao.beginPicture(*pic, 1);
    // Published rows must already have their margins filled, so publishing also needs m_extend.
    m_publish = publish && m_extend;
    if (m_publish)
        pic->beginPublishing(m_planes.get(), wake);
}

void RowLoopFilters::prepare(const TComSPS& sps, const std::atomic<bool>* stop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pic)
        return;
    // The planes are moved out under the lock, so when create fails or stop interrupts touchPages
    // they are destroyed and m_planes stays empty; while a picture is active nothing changes.
    std::unique_ptr<TComPicYuv> planes = std::move(m_planes);
    if (!planes)
        planes.reset(new TComPicYuv);
    if (createPlanes(*planes, sps) && planes->touchPages(stop))
        m_planes = std::move(planes);
}

void RowLoopFilters::xEnd()
{
    // m_planes is left in place so the next begin can reuse it.
    m_pic = nullptr;
    m_invalid = false;
    m_rows = m_deblocked = m_filtered = 0;
    m_rowsRead.store(0);
    m_publish = false;
    m_deblocking.setTarget(nullptr);
    m_sao.setTarget(nullptr);
}

bool RowLoopFilters::tryStep(uint32_t decodedRows)
{
    // try_to_lock makes a thread that finds another one mid-step return false at once instead of
    // waiting.
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    return lock.owns_lock() && xStep(decodedRows);
}

void RowLoopFilters::invalidate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_invalid = true;
}

bool RowLoopFilters::finish(TComPic& pic, ThreadPool* pool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A different picture, or one invalidated after its rows were read, gets no partial result:
    // the state is reset and the caller filters the whole picture.
    if (m_pic != &pic || m_invalid) {
        xEnd();
        return false;
    }
    if (pool && pool->size() > 1)
        xFinishOnPool(*pool);
    // Every row now counts as decoded; after xFinishOnPool both counters equal m_rows and this
    // loop ends at once.
    while (xStep(m_rows)) { }
    m_planes->setBorderExtended(m_extend);
    pic.swapReconstruction(m_planes);
    xEnd();
    return true;
}

bool RowLoopFilters::xStep(uint32_t decodedRows)
{
    if (!m_pic || m_invalid)
        return false;
    TComPic& pic = *m_pic;
    // SAO of a row reads the line below it, final once the row below is deblocked.
    if (m_filtered < m_deblocked && (m_filtered + 1 < m_deblocked || m_deblocked == m_rows)) {
        // With m_rows 4, m_deblocked 2 and m_filtered 0, row 0 gets SAO here; at m_filtered 1 the
        // test fails and row 2 is deblocked next.
        const uint32_t row = m_filtered;
        if (m_useSao) {
            // The last row has no row below whose deblocking step would save its bottom edge, so
            // it is saved here before SAO.
            if (row + 1 == m_rows)
                m_sao.saveBandEdge(pic, row, 1);
            m_sao.applyRow(pic, row, 0);
            m_sao.restoreRow(pic, row);
        }
        if (m_extend)
            xExtendRow(row);
        m_filtered++;
        if (m_publish)
            pic.publishRows(m_filtered);
        return true;
    }
    if (m_deblocked < std::min(decodedRows, m_rows)) {
        const uint32_t row = m_deblocked;
        // Stored before the copy, so a row counts as read from the moment its copy may start.
        m_rowsRead.store(row + 1);
        xCopyRow(row);
        if (m_useSao)
            m_sao.reconstructRowParams(pic, row);
        m_deblocking.deblockRow(pic, row, TComLoopFilter::EDGE_VER, 0);
        m_deblocking.deblockRow(pic, row, TComLoopFilter::EDGE_HOR, 0);
        // The line above this row and the first line of this row are final now.
        if (m_useSao) {
            m_sao.saveBandEdge(pic, row, 0);
            if (row > 0)
                m_sao.saveBandEdge(pic, row - 1, 1);
        }
        m_deblocked++;
        return true;
    }
    return false;
}

void RowLoopFilters::xFinishOnPool(ThreadPool& pool)
{
    const uint32_t first = m_deblocked;
    // With fewer than two rows left, the xStep loop in finish does them.
    if (m_rows - first < 2)
        return; // the steps alone cost less than handing them out
    TComPic& pic = *m_pic;
    // The parallel copies below read every remaining row.
    m_rowsRead.store(m_rows);
    const uint32_t rest = m_rows - first;
    // Copies, vertical edges and horizontal edges each run as a separate pass over the remaining
    // rows.
    pool.parallelFor(rest, [&](uint32_t i, int) { xCopyRow(first + i); });
    m_deblocking.prepare(pic, pool.size());
    for (int dir = 0; dir < 2; dir++)
        pool.parallelFor(rest, [&](uint32_t i, int member) {
            m_deblocking.deblockRow(pic, first + i, TComLoopFilter::EdgeDir(dir), member);
        });
    if (m_useSao) {
        // Merges read the row above: in order.
        for (uint32_t row = first; row < m_rows; row++) {
            m_sao.reconstructRowParams(pic, row);
            m_sao.saveBandEdge(pic, row, 0);
            if (row > 0)
                m_sao.saveBandEdge(pic, row - 1, 1);
        }
        // As in xStep, the last row has no later row to save its bottom edge.
        m_sao.saveBandEdge(pic, m_rows - 1, 1);
        m_sao.prepareThreads(pool.size());
    }
    m_deblocked = m_rows;
    const uint32_t from = m_filtered;
    // Covers every row from m_filtered on, including any that xStep deblocked but did not filter.
    pool.parallelFor(m_rows - from, [&](uint32_t i, int member) {
        if (m_useSao) {
            m_sao.applyRow(pic, from + i, member);
            m_sao.restoreRow(pic, from + i);
        }
        if (m_extend)
            xExtendRow(from + i);
    });
    m_filtered = m_rows;
}

void RowLoopFilters::xCopyRow(uint32_t row)
{
    const TComPicYuv& from = *m_pic->reconstruction();
    TComPicYuv& to = *m_planes;
    const int ctuHeight = int(m_pic->picSym().ctuHeight());
    for (int comp = 0; comp < from.validComponents(); comp++) {
        const int sy = from.shiftY(comp);
        const int top = (int(row) * ctuHeight) >> sy;
        const int bottom = std::min((int(row + 1) * ctuHeight) >> sy, from.height(comp));
        const int width = from.width(comp);
        for (int y = top; y < bottom; y++) {
            const Pel* in = from.origin(comp) + ptrdiff_t(y) * from.stride(comp);
            std::copy(in, in + width, to.origin(comp) + ptrdiff_t(y) * to.stride(comp));
        }
    }
}

void RowLoopFilters::xExtendRow(uint32_t row)
{
    TComPicYuv& planes = *m_planes;
    const int ctuHeight = int(m_pic->picSym().ctuHeight());
    for (int comp = 0; comp < planes.validComponents(); comp++) {
        const int sy = planes.shiftY(comp);
        const int mx = planes.marginX() >> planes.shiftX(comp);
        const int my = planes.marginY() >> sy;
        const int width = planes.width(comp);
        const int height = planes.height(comp);
        const ptrdiff_t stride = planes.stride(comp);
        Pel* origin = planes.origin(comp);
        const int top = (int(row) * ctuHeight) >> sy;
        const int bottom = std::min((int(row + 1) * ctuHeight) >> sy, height);
        for (int y = top; y < bottom; y++) {
            Pel* line = origin + y * stride;
            std::fill(line - mx, line, line[0]);
            std::fill(line + width, line + width + mx, line[width - 1]);
        }
        const ptrdiff_t span = width + 2 * mx;
        if (row == 0) {
            Pel* first = origin - mx;
            for (int y = 1; y <= my; y++)
                std::copy(first, first + span, first - y * stride);
        }
        if (row + 1 == m_rows) {
            Pel* last = origin + (height - 1) * stride - mx;
            for (int y = 1; y <= my; y++)
                std::copy(last, last + span, last + y * stride);
        }
    }
}
