// Bit accounting per coding unit and the stage planes of one picture.

#include "analysis/PictureAnalysis.h"

#include <algorithm>
#include <cmath>

#include "common/TComDataCU.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "dec/TDecBinCABAC.h"
#include "dec/TDecParseHelpers.h"
#include "dec/TDecSlice.h"

namespace {

// What the engine has taken when it starts a substream: its 9-bit offset.
constexpr double kEngineStartBits = 9;

} // namespace

// Position in bits is the bits read plus log2(510/range): a range of 510 adds 0 and a range of 255
// adds 1. A zero range is treated as 1 so the logarithm stays finite.
double cabacBitPosition(const TDecBinCABAC& engine)
{
    const uint32_t range = engine.range() ? engine.range() : 1;
    return double(engine.bitsRead()) + std::log2(510.0 / double(range));
}

double CtuBits::total() const
{
    // A CTU's bits are the substream start, the span before its first CU (kept in sao), each CU's
    // prediction and residual, and the span after its last CU.
    double sum = start + sao + end;
    for (const CuBits& cu : cus)
        sum += cu.total();
    return sum;
}

void StagePlanes::create(const TComPicYuv& like)
{
    // Mirrors the picture's component count and plane sizes, filled with zeros; absent components
    // are left empty.
    components = like.validComponents();
    for (int comp = 0; comp < 3; comp++) {
        const bool present = comp < components;
        width[comp] = present ? like.width(comp) : 0;
        height[comp] = present ? like.height(comp) : 0;
        plane[comp].assign(size_t(width[comp]) * size_t(height[comp]), Pel(0));
    }
}

void StagePlanes::copyFrom(const TComPicYuv& source)
{
    create(source);
    for (int comp = 0; comp < components; comp++)
        for (int y = 0; y < height[comp]; y++)
            std::copy_n(source.origin(comp) + ptrdiff_t(y) * source.stride(comp), width[comp],
                plane[comp].data() + size_t(y) * size_t(width[comp]));
}

void PictureAnalysis::begin(const TComPic& picture, int poc, Options options)
{
    m_picture = &picture;
    m_poc = poc;
    m_options = options;
    const TComPicSym& sym = picture.picSym();
    m_ctuSize = sym.ctuWidth();
    m_widthInCtus = sym.frameWidthInCtus();
    // Bit records exist only when options.bits is set; each bit hook checks the CTU address
    // against this size, so with bits off those hooks do nothing.
    m_ctus.assign(options.bits ? sym.ctuCount() : 0, CtuBits());

    m_prediction = StagePlanes();
    m_residual = StagePlanes();
    m_beforeDeblocking = StagePlanes();
    m_afterDeblocking = StagePlanes();
    for (auto& mask : m_predicted)
        mask.clear();
    // Prediction and residual planes are created only when stages are wanted and a reconstruction
    // exists. m_predicted then records which samples a residual block wrote.
    if (options.stages && picture.reconstruction()) {
        m_prediction.create(*picture.reconstruction());
        m_residual.create(*picture.reconstruction());
        for (int comp = 0; comp < m_prediction.components; comp++)
            m_predicted[comp].assign(m_prediction.plane[comp].size(), 0);
    }
}

void PictureAnalysis::ctuDataStart(const TComDataCU& ctu, const TDecBinCABAC& engine)
{
    const uint32_t rs = ctu.ctuAddr();
    if (rs >= m_ctus.size() || !ctu.pic())
        return;
    const TComPic& pic = *ctu.pic();
    const TComPicSym& sym = pic.picSym();
    const uint32_t ts = sym.ctuRsToTs(rs);
    CtuBits& record = m_ctus[rs];
    record.cus.clear();
    record.parsed = true;
    record.segmentStart = ctu.slice() ? ctu.slice()->addresses.sliceSegmentStart : ts;
    // A CTU starts a substream when it is its slice segment's first, the picture's first in tile
    // scan, or when the preceding CTU in tile scan belongs to another substream.
    record.firstOfSubstream = ts == record.segmentStart || ts == 0
        || TDecSlice::substreamOfCtu(pic, sym.ctuTsToRs(ts - 1)) != TDecSlice::substreamOfCtu(pic, rs);

    // Within a substream the previous CTU was parsed just before, by the same lane.
    const double now = cabacBitPosition(engine);
    // A substream's first CTU counts the engine's 9 bits as start and measures from bit 9. A later
    // CTU measures from the mark its predecessor left, and keeps base 9 when that predecessor has
    // no record.
    double base = kEngineStartBits;
    record.start = 0;
    if (record.firstOfSubstream)
        record.start = kEngineStartBits;
    else if (sym.ctuTsToRs(ts - 1) < m_ctus.size())
        base = m_ctus[sym.ctuTsToRs(ts - 1)].mark;
    // This is the span from the base to the CTU's first coding unit, stored in sao.
    record.sao = now - base;
    record.end = 0;
    record.mark = now;
    // A value of -1 means no prediction end has yet been seen for the next CU.
    record.split = -1;
}

void PictureAnalysis::predictionEnd(const TComDataCU& ctu, const TDecBinCABAC& engine)
{
    if (ctu.ctuAddr() < m_ctus.size())
        m_ctus[ctu.ctuAddr()].split = cabacBitPosition(engine);
}

void PictureAnalysis::cuEnd(
    const TComDataCU& ctu, uint32_t absPartIdx, uint32_t depth, const TDecBinCABAC& engine)
{
    if (ctu.ctuAddr() >= m_ctus.size())
        return;
    CtuBits& record = m_ctus[ctu.ctuAddr()];
    const double now = cabacBitPosition(engine);
    // Without a predictionEnd call, split equals now, so all of the CU's bits count as prediction
    // and none as residual.
    const double split = record.split >= 0 ? record.split : now;
    CuBits cu;
    cu.x = int(ctu.pelX() + unitPelX(ctu, absPartIdx));
    cu.y = int(ctu.pelY() + unitPelY(ctu, absPartIdx));
    // For example, a 64-sample CTU at depth 2 gives a 16x16 CU.
    cu.size = int(ctu.ctuWidth() >> depth);
    cu.prediction = split - record.mark;
    cu.residual = now - split;
    record.cus.push_back(cu);
    record.mark = now;
    record.split = -1;
}

void PictureAnalysis::ctuEnd(const TComDataCU& ctu, const TDecBinCABAC& engine)
{
    if (ctu.ctuAddr() >= m_ctus.size())
        return;
    CtuBits& record = m_ctus[ctu.ctuAddr()];
    const double now = cabacBitPosition(engine);
    // This is the span from the last CU's end to the end of the CTU.
    record.end = now - record.mark;
    record.mark = now;
}

double PictureAnalysis::pictureBits() const
{
    double sum = 0;
    for (const CtuBits& ctu : m_ctus)
        sum += ctu.total();
    return sum;
}

const CuBits* PictureAnalysis::cuAt(int x, int y) const
{
    if (x < 0 || y < 0 || !m_ctuSize)
        return nullptr;
    // Finds the CTU in raster order: with 64-sample CTUs and 30 across, (130, 70) is CTU 1*30 + 2
    // = 32. Only a CU whose top-left corner is exactly (x, y) matches.
    const uint32_t addr = uint32_t(y) / m_ctuSize * m_widthInCtus + uint32_t(x) / m_ctuSize;
    if (addr >= m_ctus.size() || uint32_t(x) / m_ctuSize >= m_widthInCtus)
        return nullptr;
    for (const CuBits& cu : m_ctus[addr].cus)
        if (cu.x == x && cu.y == y)
            return &cu;
    return nullptr;
}

void PictureAnalysis::residualBlock(int comp, int x, int y, int size, const Pel* prediction,
    int predictionStride, const Pel* residual, int residualStride)
{
    if (comp < 0 || comp >= m_prediction.components || x < 0 || y < 0)
        return;
    // Blocks that cross the right or bottom edge are clipped: a 32 block at x 1904 in a 1920-wide
    // plane copies 16 columns.
    const int width = std::min(size, m_prediction.width[comp] - x);
    const int height = std::min(size, m_prediction.height[comp] - y);
    const size_t stride = size_t(m_prediction.width[comp]);
    for (int row = 0; row < height; row++) {
        const size_t at = size_t(y + row) * stride + size_t(x);
        std::copy_n(
            prediction + ptrdiff_t(row) * predictionStride, width, m_prediction.plane[comp].data() + at);
        std::copy_n(residual + ptrdiff_t(row) * residualStride, width, m_residual.plane[comp].data() + at);
        std::fill_n(m_predicted[comp].data() + at, width, uint8_t(1));
    }
}

void PictureAnalysis::beforeDeblocking(const TComPic& picture)
{
    // Depends on the planes begin created; without them no stage is captured past prediction.
    if (!m_options.stages || !picture.reconstruction() || m_prediction.empty())
        return;
    m_beforeDeblocking.copyFrom(*picture.reconstruction());
    // Samples no residual touched: the prediction is what was reconstructed.
    for (int comp = 0; comp < m_prediction.components; comp++) {
        const std::vector<Pel>& recon = m_beforeDeblocking.plane[comp];
        // A plane whose size no longer matches the prediction is left untouched.
        if (recon.size() != m_prediction.plane[comp].size())
            continue;
        for (size_t i = 0; i < recon.size(); i++)
            if (!m_predicted[comp][i])
                m_prediction.plane[comp][i] = recon[i];
    }
}

void PictureAnalysis::afterDeblocking(const TComPic& picture)
{
    // Shares beforeDeblocking's conditions, so after-deblocking is captured only for pictures
    // whose prediction planes exist.
    if (m_options.stages && picture.reconstruction() && !m_prediction.empty())
        m_afterDeblocking.copyFrom(*picture.reconstruction());
}
