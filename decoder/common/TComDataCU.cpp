/*
 * Holds the per-unit coding data of one CTU, or serves as a view into a CTU's data for sub-blocks.
 * create carves every per-unit array and the motion fields out of one byte block through
 * ArrayArena, in the order forEachUnitArray fixes, placing zero-reset arrays first so resetArrays
 * clears them with one memset. bindPicture and initForCtu place a CTU in a picture, reset arrays
 * that are not pristine, and link neighbour and colocated CTUs. attachView and attachInterView
 * point a view's arrays into a CTU starting at a first unit. keepColocatedOnly trades the arrays
 * for compressed motion that colocated then reads.
 */
#include "common/TComDataCU.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "common/TComPic.h"
#include "common/TComPicSliceAccess.h"

namespace {

// Hands out aligned runs of one byte block; with no block it only measures.
class ArrayArena {
public:
    explicit ArrayArena(uint8_t* base)
        : m_base(base)
    {
    }

    template <typename T> T* take(size_t count)
    {
        // Rounds the running size up to T's alignment before placing the array. For example, with
        // 5 bytes used, a 2-byte-aligned type starts at 6 and ends at 6 + 2 * count.
        m_used = (m_used + alignof(T) - 1) / alignof(T) * alignof(T);
        // With a null base the same call sequence only counts bytes, which is how storageBytes
        // measures the layout.
        T* array = m_base ? reinterpret_cast<T*>(m_base + m_used) : nullptr;
        m_used += count * sizeof(T);
        return array;
    }
    size_t used() const { return m_used; }

private:
    uint8_t* m_base;
    size_t m_used = 0;
};

// Zeroed: every CTU starts with the array at zero; Set: at a value of its
// own. Captured arrays exist only when the store records syntax for display.
enum class ArrayGroup { ZeroedPerCtu, SetPerCtu, CapturedZeroed, CapturedSet };

bool isCaptured(ArrayGroup group)
{
    return group == ArrayGroup::CapturedZeroed || group == ArrayGroup::CapturedSet;
}

} // namespace

// The call order fixes the layout. layoutArrays places the arrays in this order, and placeLike and
// attachView walk the same order, so each array of a pairs with its counterpart in b.
template <typename F> void TComDataCU::forEachUnitArray(TComDataCU& a, TComDataCU& b, F&& f)
{
    // Arrays that every CTU starts with at zero come first, as one run.
    const ArrayGroup zeroed = ArrayGroup::ZeroedPerCtu;
    f(a.m_skipFlag, b.m_skipFlag, zeroed);
    f(a.m_transquantBypass, b.m_transquantBypass, zeroed);
    f(a.m_cuDepth, b.m_cuDepth, zeroed);
    f(a.m_tuDepth, b.m_tuDepth, zeroed);
    f(a.m_chromaQpAdj, b.m_chromaQpAdj, zeroed);
    for (int c = 0; c < MAX_NUM_COMPONENT; ++c) {
        f(a.m_ccpAlpha[c], b.m_ccpAlpha[c], zeroed);
        f(a.m_transformSkip[c], b.m_transformSkip[c], zeroed);
        f(a.m_cbf[c], b.m_cbf[c], zeroed);
    }
    f(a.m_mergeFlag, b.m_mergeFlag, zeroed);
    f(a.m_mergeIdx, b.m_mergeIdx, zeroed);
    f(a.m_interDir, b.m_interDir, zeroed);
    f(a.m_pcmFlag, b.m_pcmFlag, zeroed);
    f(a.m_intraDir[1], b.m_intraDir[1], zeroed);

    // The display-only captures follow as a second zeroed run.
    const ArrayGroup captured = ArrayGroup::CapturedZeroed;
    SyntaxCaptures& ca = a.m_captures;
    SyntaxCaptures& cb = b.m_captures;
    f(ca.se_cu_transquant_bypass_flag, cb.se_cu_transquant_bypass_flag, captured);
    f(ca.se_cu_skip_flag, cb.se_cu_skip_flag, captured);
    f(ca.se_pred_mode_flag, cb.se_pred_mode_flag, captured);
    f(ca.se_part_mode, cb.se_part_mode, captured);
    f(ca.se_pcm_flag, cb.se_pcm_flag, captured);
    for (int i = 0; i < 4; ++i) {
        f(ca.se_prev_intra_luma_pred_flag[i], cb.se_prev_intra_luma_pred_flag[i], captured);
        f(ca.se_mpm_idx[i], cb.se_mpm_idx[i], captured);
        f(ca.se_rem_intra_luma_pred_mode[i], cb.se_rem_intra_luma_pred_mode[i], captured);
    }
    f(ca.se_intra_chroma_pred_mode, cb.se_intra_chroma_pred_mode, captured);
    f(ca.se_rqt_root_cbf, cb.se_rqt_root_cbf, captured);
    for (int l = 0; l < kNumRefLists; ++l) {
        for (int c = 0; c < 2; ++c) {
            f(ca.se_abs_mvd_greater0_flag[l][c], cb.se_abs_mvd_greater0_flag[l][c], captured);
            f(ca.se_abs_mvd_greater1_flag[l][c], cb.se_abs_mvd_greater1_flag[l][c], captured);
            f(ca.se_abs_mvd_minus2[l][c], cb.se_abs_mvd_minus2[l][c], captured);
            f(ca.se_mvd_sign_flag[l][c], cb.se_mvd_sign_flag[l][c], captured);
        }
    }
    f(ca.se_cu_qp_delta_abs, cb.se_cu_qp_delta_abs, captured);
    f(ca.se_cu_qp_sign_flag, cb.se_cu_qp_sign_flag, captured);
    f(ca.se_cu_chroma_qp_offset_flag, cb.se_cu_chroma_qp_offset_flag, captured);
    f(ca.se_cu_chroma_qp_offset_idx, cb.se_cu_chroma_qp_offset_idx, captured);

    // These arrays are reset to their own values by resetArrays and lie after m_zeroedBytes.
    const ArrayGroup set = ArrayGroup::SetPerCtu;
    f(a.m_cuWidth, b.m_cuWidth, set);
    f(a.m_cuHeight, b.m_cuHeight, set);
    f(a.m_partSize, b.m_partSize, set);
    f(a.m_predMode, b.m_predMode, set);
    f(a.m_qp, b.m_qp, set);
    f(a.m_intraDir[0], b.m_intraDir[0], set);
    for (int l = 0; l < kNumRefLists; ++l) {
        f(a.m_mvpIdx[l], b.m_mvpIdx[l], set);
        f(a.m_mvpNum[l], b.m_mvpNum[l], set);
    }
    for (int c = 0; c < MAX_NUM_COMPONENT; ++c)
        f(a.m_rdpcmMode[c], b.m_rdpcmMode[c], set);
    f(a.m_parsedPredMode, b.m_parsedPredMode, ArrayGroup::CapturedSet);
}

TComDataCU::~TComDataCU() { destroy(); }

size_t TComDataCU::layoutArrays(uint8_t* base, uint32_t unitCount, bool captureSyntax)
{
    // Every per-unit array and the motion fields in one block, everything
    // that resets to zero first. Without capture the display arrays (syntax
    // captures, the display motion fields, the motion differences) are left
    // out. A null base only measures.
    TComMvStore* stores[2 * kNumRefLists]
        = { &m_motion[0], &m_motion[1], &m_displayMotion[0], &m_displayMotion[1] };
    MotionVector* mv[2 * kNumRefLists] = {};
    MotionVector* mvd[2 * kNumRefLists] = {};
    int8_t* refIdx[2 * kNumRefLists] = {};
    ArrayArena arena(base);
    // Places every array of one group. When captureSyntax is off, captured groups get null instead
    // of storage.
    auto place = [&](ArrayGroup wanted) {
        forEachUnitArray(*this, *this, [&](auto*& mine, auto*, ArrayGroup group) {
            using T = std::remove_reference_t<decltype(*mine)>;
            if (group == wanted)
                mine = captureSyntax || !isCaptured(group) ? arena.template take<T>(unitCount) : nullptr;
        });
    };
    place(ArrayGroup::ZeroedPerCtu);
    place(ArrayGroup::CapturedZeroed);
    // Motion vectors of the decoding stores are always placed, and those of the display stores
    // only with capture. Difference vectors for all four stores are placed only with capture. All
    // of them sit in the zeroed part.
    for (int i = 0; i < 2 * kNumRefLists; ++i) {
        const bool display = i >= kNumRefLists;
        mv[i] = !display || captureSyntax ? arena.take<MotionVector>(unitCount) : nullptr;
        mvd[i] = captureSyntax ? arena.take<MotionVector>(unitCount) : nullptr;
    }
    m_zeroedBytes = arena.used();
    place(ArrayGroup::SetPerCtu);
    place(ArrayGroup::CapturedSet);
    for (int i = 0; i < 2 * kNumRefLists; ++i) {
        const bool display = i >= kNumRefLists;
        refIdx[i] = !display || captureSyntax ? arena.take<int8_t>(unitCount) : nullptr;
    }
    // stores lists the two decoding stores first and then the two display stores, matching the i
    // >= kNumRefLists test.
    for (int i = 0; i < 2 * kNumRefLists; ++i)
        stores[i]->placeOn(mv[i], mvd[i], refIdx[i], unitCount);
    return arena.used();
}

// Places this CU's arrays on base at the same byte offsets that model's arrays have from its own
// base, with no layout pass. create calls it only for a model with the same unit count and capture
// setting. Arrays that are null in model stay null here.
void TComDataCU::placeLike(const TComDataCU& model, uint8_t* base)
{
    // forEachUnitArray takes non-const references, but the model's pointers are only read.
    TComDataCU& from = const_cast<TComDataCU&>(model);
    const uint8_t* modelBase = model.m_unitBase;
    auto moved = [&](auto* theirs) {
        using T = std::remove_reference_t<decltype(*theirs)>;
        return theirs ? reinterpret_cast<T*>(base + (reinterpret_cast<const uint8_t*>(theirs) - modelBase))
                      : nullptr;
    };
    forEachUnitArray(*this, from, [&](auto*& mine, auto* theirs, ArrayGroup) { mine = moved(theirs); });
    for (int l = 0; l < kNumRefLists; ++l) {
        m_motion[l].placeOn(moved(from.m_motion[l].mv()), moved(from.m_motion[l].mvd()),
            moved(from.m_motion[l].refIdx()), m_unitsPerCtu);
        m_displayMotion[l].placeOn(moved(from.m_displayMotion[l].mv()), moved(from.m_displayMotion[l].mvd()),
            moved(from.m_displayMotion[l].refIdx()), m_unitsPerCtu);
    }
    m_zeroedBytes = model.m_zeroedBytes;
    m_unitBlockBytes = model.m_unitBlockBytes;
}

// Forgets the array pointers without freeing the block.
void TComDataCU::dropArrays()
{
    forEachUnitArray(*this, *this, [](auto*& mine, auto*, ArrayGroup) { mine = nullptr; });
    for (int l = 0; l < kNumRefLists; ++l) {
        m_motion[l].placeOn(nullptr, nullptr, nullptr, m_unitsPerCtu);
        m_displayMotion[l].placeOn(nullptr, nullptr, nullptr, m_unitsPerCtu);
    }
}

size_t TComDataCU::storageBytes(uint32_t unitCount, bool captureSyntax)
{
    TComDataCU measure;
    return measure.layoutArrays(nullptr, unitCount, captureSyntax);
}

void TComDataCU::create(ChromaFormat chromaFormat, uint32_t unitCount, uint32_t width, uint32_t height,
    bool isView, uint32_t unitSize, bool captureSyntax, uint8_t* storage, const TComDataCU* layoutOf,
    bool resetLater)
{
    // True when neither the old nor the new CU is a view and every size and setting matches, so
    // the current layout still fits.
    const bool sameShape = !isView && !m_subCuView && m_unitsPerCtu == unitCount && m_ctuWidth == width
        && m_ctuHeight == height && m_chromaFormat == chromaFormat && m_minUnitSize == unitSize
        && m_captureSyntax == captureSyntax;
    // Same shape on the same bytes: either the storage passed in, or the owned block when no
    // storage is passed. Nothing is laid out again.
    const bool keepStorage
        = sameShape && m_unitBase && (storage ? storage == m_unitBase : bool(m_ownedBlock));
    // Same shape on other storage: only the arrays move.
    const bool moveOnly = sameShape && !keepStorage && storage && (m_unitBase || m_colocatedMotion);
    // In every other case, everything is cleared, including the PCM block, coefficient pointers
    // and picture binding. A move keeps these and only lays the arrays out again on the new
    // storage.
    if (!keepStorage && !moveOnly)
        destroy();

    m_chromaFormat = chromaFormat;
    m_partCount = unitCount;
    m_minUnitSize = unitSize;
    m_subCuView = isView;
    m_colocatedMotion = nullptr;
    clearReferences();

    // A view gets no storage of its own; attachView or attachInterView points it into a CTU.
    if (isView) {
        for (int l = 0; l < kNumRefLists; ++l) {
            m_motion[l].createView(unitCount);
            m_displayMotion[l].createView(unitCount);
        }
        return;
    }

    m_ctu = this;
    m_captureSyntax = captureSyntax;
    m_unitsPerCtu = unitCount;
    m_ctuWidth = width;
    m_ctuHeight = height;
    for (int l = 0; l < kNumRefLists; ++l) {
        m_motion[l].amvpCandidates() = TComMvStore::AmvpCandidates();
        m_displayMotion[l].amvpCandidates() = TComMvStore::AmvpCandidates();
    }
    // Storage is kept as it is. Arrays keep their contents unless resetLater marks them for a
    // reset.
    if (keepStorage) {
        if (resetLater) {
            m_stale = true;
            m_pristine = false;
        }
        return;
    }

    if (storage) {
        m_ownedBlock.reset();
        m_unitBase = storage;
    } else {
        // Not zeroed here: resetArrays writes every array.
        m_ownedBlock.reset(new uint8_t[storageBytes(unitCount, captureSyntax)]);
        m_unitBase = m_ownedBlock.get();
    }
    // The model's offsets are reused only for caller-given storage with the same unit count and
    // capture setting.
    const bool modelFits = layoutOf && storage && layoutOf != this && layoutOf->m_unitBase
        && !layoutOf->m_subCuView && layoutOf->m_unitsPerCtu == unitCount
        && layoutOf->m_captureSyntax == captureSyntax;
    if (modelFits)
        placeLike(*layoutOf, m_unitBase);
    else
        m_unitBlockBytes = layoutArrays(m_unitBase, unitCount, captureSyntax);

    for (int c = 0; c < MAX_NUM_COMPONENT; ++c) {
        const bool present = c == COMPONENT_Y || chromaFormat != CHROMA_400;
        const int shift = componentShiftX(chromaFormat, c) + componentShiftY(chromaFormat, c);
        // Example: a 64x64 CTU in 4:2:0 gives 4096 luma and 1024 per chroma component; 4:0:0 gives
        // chroma counts of 0.
        m_coeffCount[c] = present ? (width * height) >> shift : 0;
    }
    // resetLater defers the reset to resetIfStale or initForCtu; bindPicture leaves stale arrays
    // alone.
    if (resetLater) {
        m_stale = true;
        m_pristine = false;
        return;
    }
    resetArrays(0);
    m_pristine = true;
}

uint32_t TComDataCU::colocatedRun() const
{
    // Gives the number of units in a 16x16 area. A minimum unit of 4 gives scale 4 and runs of 16.
    // A unit size of 16 or more, or 0, gives runs of 1.
    const uint32_t scale = m_minUnitSize && m_minUnitSize < 16 ? 16 / m_minUnitSize : 1;
    return scale * scale;
}

// Keeps one entry per run of colocatedRun units, taken from the run's first unit, and then
// releases the arrays. out must hold m_unitsPerCtu / colocatedRun entries rounded up (16 for 256
// units of size 4) and must outlive the reads made by colocated.
void TComDataCU::keepColocatedOnly(ColocatedMotion* out)
{
    if (m_subCuView || !m_unitBase || !out)
        return;
    const uint32_t run = colocatedRun();
    for (uint32_t block = 0; block * run < m_unitsPerCtu; ++block) {
        const uint32_t unit = block * run;
        ColocatedMotion& entry = out[block];
        entry = ColocatedMotion();
        entry.inter = m_partSize[unit] != PART_NOT_SET && m_predMode[unit] == MODE_INTER;
        for (int l = 0; l < kNumRefLists; ++l) {
            entry.mv[l] = m_motion[l].mv(unit);
            entry.refIdx[l] = int8_t(m_motion[l].refIdx(unit));
        }
    }
    dropArrays();
    // An owned block is freed here; caller-given storage is only forgotten.
    m_ownedBlock.reset();
    m_unitBase = nullptr;
    m_pristine = false;
    m_colocatedMotion = out;
    m_stale = false;
}

bool TComDataCU::colocated(uint32_t unit, ColocatedMotion& out) const
{
    // After keepColocatedOnly, every unit of a run answers with the run's entry, which is written
    // to out even when it is not inter.
    if (m_colocatedMotion) {
        if (unit >= m_unitsPerCtu)
            return false;
        out = m_colocatedMotion[unit / colocatedRun()];
        return out.inter;
    }
    // On the full arrays, out is left untouched when the unit is outside the view, has no
    // partition, or is not inter.
    if (!m_partSize || !m_predMode || unit >= m_partCount || m_partSize[unit] == PART_NOT_SET
        || m_predMode[unit] != MODE_INTER)
        return false;
    out.inter = true;
    for (int l = 0; l < kNumRefLists; ++l) {
        out.mv[l] = m_motion[l].mv(unit);
        out.refIdx[l] = int8_t(m_motion[l].refIdx(unit));
    }
    return true;
}

void TComDataCU::destroy()
{
    forEachUnitArray(*this, *this, [](auto*& mine, auto*, ArrayGroup) { mine = nullptr; });
    for (int c = 0; c < MAX_NUM_COMPONENT; ++c) {
        m_coeff[c] = nullptr;
        m_pcmSample[c] = nullptr;
        m_coeffCount[c] = 0;
    }
    for (int l = 0; l < kNumRefLists; ++l) {
        m_motion[l].destroy();
        m_displayMotion[l].destroy();
    }
    m_ownedBlock.reset();
    m_unitBase = nullptr;
    m_colocatedMotion = nullptr;
    m_unitBlockBytes = 0;
    m_zeroedBytes = 0;
    m_pristine = false;
    m_stale = false;
    m_pcmBlock.reset();
    m_ctu = nullptr;
    m_tables = nullptr;
    m_unitsPerCtu = 0;
    m_ctuWidth = m_ctuHeight = 0;
    m_partCount = 0;
    m_pic = nullptr;
    m_slice = nullptr;
    m_hasSlice = false;
    clearReferences();
}

// Splits one buffer across the components back to back: luma at 0, Cb after the luma count, and Cr
// after both. A component with no coefficients, or a null buffer, gets null. destroy forgets these
// pointers without freeing them.
void TComDataCU::shareCoefficientBuffer(TCoeff* buffer)
{
    if (m_subCuView || !m_unitBase)
        return;
    uint32_t offset = 0;
    for (int c = 0; c < MAX_NUM_COMPONENT; ++c) {
        m_coeff[c] = buffer && m_coeffCount[c] ? buffer + offset : nullptr;
        offset += m_coeffCount[c];
    }
}

void TComDataCU::setPcmBuffersNeeded(bool needed)
{
    if (m_subCuView || !m_unitBase)
        return;
    if (!needed) {
        m_pcmBlock.reset();
    } else if (!m_pcmBlock) {
        // One value-initialised block serves all components and is kept across calls while it is
        // still needed. The split below matches shareCoefficientBuffer.
        m_pcmBlock.reset(new Pel[m_coeffCount[0] + m_coeffCount[1] + m_coeffCount[2]]());
    }
    uint32_t offset = 0;
    for (int c = 0; c < MAX_NUM_COMPONENT; ++c) {
        m_pcmSample[c] = m_pcmBlock && m_coeffCount[c] ? m_pcmBlock.get() + offset : nullptr;
        offset += m_coeffCount[c];
    }
}

void TComDataCU::clearReferences()
{
    m_aboveLeftCtu = m_aboveRightCtu = m_aboveCtu = m_leftCtu = nullptr;
    m_colocatedCtu[0] = m_colocatedCtu[1] = nullptr;
}

// Reads from the owning CTU, so a view reports whole-CTU counts.
uint32_t TComDataCU::coeffCountPerCtu(int comp) const { return m_ctu ? m_ctu->m_coeffCount[comp] : 0; }

void TComDataCU::resetArrays(int qp)
{
    const uint32_t n = m_unitsPerCtu;
    // One memset covers every array that starts at zero, since layoutArrays put them first. The
    // remaining arrays are filled one by one, with qp going into m_qp.
    std::memset(m_unitBase, 0, m_zeroedBytes);
    std::fill_n(m_cuWidth, n, static_cast<uint8_t>(m_ctuWidth));
    std::fill_n(m_cuHeight, n, static_cast<uint8_t>(m_ctuHeight));
    std::fill_n(m_partSize, n, static_cast<int8_t>(PART_NOT_SET));
    std::fill_n(m_predMode, n, static_cast<int8_t>(MODE_NOT_SET));
    // Display-only arrays exist only with captured syntax, so each is checked before filling.
    if (m_parsedPredMode)
        std::fill_n(m_parsedPredMode, n, static_cast<int8_t>(MODE_NOT_SET));
    std::fill_n(m_qp, n, static_cast<int8_t>(qp));
    std::fill_n(m_intraDir[0], n, static_cast<uint8_t>(1));
    for (int l = 0; l < kNumRefLists; ++l) {
        std::fill_n(m_mvpIdx[l], n, static_cast<int8_t>(-1));
        std::fill_n(m_mvpNum[l], n, static_cast<int8_t>(-1));
        std::fill_n(m_motion[l].refIdx(), n, static_cast<int8_t>(-1));
        if (m_displayMotion[l].refIdx())
            std::fill_n(m_displayMotion[l].refIdx(), n, static_cast<int8_t>(-1));
    }
    for (int c = 0; c < MAX_NUM_COMPONENT; ++c)
        std::fill_n(m_rdpcmMode[c], n, static_cast<uint8_t>(3));
    m_stale = false;
}

void TComDataCU::resetIfStale()
{
    if (!m_stale)
        return;
    resetArrays(0);
    m_pristine = true;
}

// Binds the CTU to a picture and address with no slice and clears the neighbour links. Example:
// with 10 CTUs per row, address 23 gives pelX 3 * m_ctuWidth and pelY 2 * m_ctuHeight. A null pic
// counts one CTU per row.
void TComDataCU::bindPicture(TComPic* pic, uint32_t ctuAddr)
{
    if (m_subCuView || !m_unitBase)
        return;
    m_pic = pic;
    m_ctuAddr = ctuAddr;
    m_tables = pic ? &pic->codingTables() : nullptr;
    const uint32_t widthInCtus = pic ? pic->picSym().frameWidthInCtus() : 1;
    m_pelX = m_ctuWidth * (ctuAddr % std::max(1u, widthInCtus));
    m_pelY = m_ctuHeight * (ctuAddr / std::max(1u, widthInCtus));
    m_firstPartIdx = 0;
    m_partCount = m_unitsPerCtu;
    m_slice = nullptr;
    m_hasSlice = false;
    m_sliceQp = 0;
    m_sliceStartCtuTs = 0;
    m_codedQp = 0;
    m_codedChromaQpAdj = 0;
    clearReferences();
    // Stale arrays stay stale and not pristine, so initForCtu resets them later with the slice QP.
    if (m_stale)
        return;
    if (!m_pristine)
        resetArrays(0);
    m_pristine = true;
}

void TComDataCU::initForCtu(TComPic* pic, uint32_t ctuAddr)
{
    if (m_subCuView || !m_unitBase || !pic)
        return;
    TComPicSym& sym = pic->picSym();
    m_pic = pic;
    m_ctuAddr = ctuAddr;
    m_tables = &pic->codingTables();
    const uint32_t widthInCtus = sym.frameWidthInCtus();
    m_pelX = m_ctuWidth * (ctuAddr % widthInCtus);
    m_pelY = m_ctuHeight * (ctuAddr / widthInCtus);
    m_firstPartIdx = 0;
    m_partCount = m_unitsPerCtu;

    m_slice = pic->currentSlice();
    const SliceAccess* access = pic->sliceAccess();
    m_hasSlice = m_slice && access;
    m_sliceQp = m_hasSlice ? access->sliceQp(*m_slice) : 0;
    m_sliceStartCtuTs = m_hasSlice ? access->sliceStartCtuTs(*m_slice) : 0;
    m_codedQp = static_cast<int8_t>(m_sliceQp);

    // Pristine arrays hold qp 0, so only m_qp needs the slice QP. Any other state, stale included,
    // gets a full reset to the slice QP.
    if (!m_pristine)
        resetArrays(m_sliceQp);
    else if (m_sliceQp != 0)
        std::fill_n(m_qp, m_unitsPerCtu, static_cast<int8_t>(m_sliceQp));
    // Parsing writes from here on.
    m_pristine = false;

    clearReferences();
    // Neighbours are linked by raster address only where the picture has them. With 10 CTUs per
    // row, address 19 has left, above and above-left neighbours but no above-right.
    const bool hasLeft = ctuAddr % widthInCtus != 0;
    const bool hasAbove = ctuAddr >= widthInCtus;
    if (hasLeft)
        m_leftCtu = sym.ctu(ctuAddr - 1);
    if (hasAbove)
        m_aboveCtu = sym.ctu(ctuAddr - widthInCtus);
    if (hasLeft && hasAbove)
        m_aboveLeftCtu = sym.ctu(ctuAddr - widthInCtus - 1);
    if (hasAbove && ctuAddr % widthInCtus != widthInCtus - 1)
        m_aboveRightCtu = sym.ctu(ctuAddr - widthInCtus + 1);
    // The colocated CTU comes from reference index 0 of each list that has active references;
    // lists without any keep null.
    if (m_hasSlice) {
        for (int l = 0; l < kNumRefLists; ++l) {
            if (access->activeRefCount(*m_slice, l) <= 0)
                continue;
            TComPic* ref = access->refPic(*m_slice, l, 0);
            m_colocatedCtu[l] = ref ? ref->getCtu(ctuAddr) : nullptr;
        }
    }
}

// Gives a view the CTU's picture, slice, QP and neighbour context. firstUnit is a z-scan index,
// mapped through the tables to a raster unit and then to a pel offset inside the CTU.
void TComDataCU::copyPlacement(const TComDataCU& ctu, uint32_t firstUnit)
{
    m_pic = ctu.m_pic;
    m_slice = ctu.m_slice;
    m_ctuAddr = ctu.m_ctuAddr;
    m_firstPartIdx = firstUnit;
    m_ctu = ctu.m_ctu;
    m_tables = ctu.m_tables;
    m_chromaFormat = ctu.m_chromaFormat;
    m_unitsPerCtu = ctu.m_unitsPerCtu;
    m_ctuWidth = ctu.m_ctuWidth;
    m_ctuHeight = ctu.m_ctuHeight;
    m_minUnitSize = ctu.m_minUnitSize;
    m_sliceQp = ctu.m_sliceQp;
    m_sliceStartCtuTs = ctu.m_sliceStartCtuTs;
    m_hasSlice = ctu.m_hasSlice;
    m_codedQp = ctu.m_codedQp;
    m_codedChromaQpAdj = ctu.m_codedChromaQpAdj;
    const uint32_t raster = m_tables ? m_tables->zscanToRaster[firstUnit] : 0;
    m_pelX = ctu.m_pelX + (m_tables ? m_tables->rasterToPelX[raster] : 0);
    m_pelY = ctu.m_pelY + (m_tables ? m_tables->rasterToPelY[raster] : 0);
    m_aboveLeftCtu = ctu.m_aboveLeftCtu;
    m_aboveRightCtu = ctu.m_aboveRightCtu;
    m_aboveCtu = ctu.m_aboveCtu;
    m_leftCtu = ctu.m_leftCtu;
    m_colocatedCtu[0] = ctu.m_colocatedCtu[0];
    m_colocatedCtu[1] = ctu.m_colocatedCtu[1];
    // A view never reaches past the end of the CTU's arrays.
    const uint32_t capacity = m_motion[0].viewCapacity();
    // Example: 256 units, firstUnit 240 and capacity 64 leave 16 units.
    m_partCount = firstUnit < ctu.m_partCount ? std::min(capacity, ctu.m_partCount - firstUnit) : 0;
}

void TComDataCU::attachView(TComDataCU& ctu, uint32_t firstUnit)
{
    if (!m_subCuView || firstUnit >= ctu.m_partCount)
        return;
    copyPlacement(ctu, firstUnit);
    // Every array is moved by firstUnit; arrays the CTU lacks stay null.
    forEachUnitArray(*this, ctu,
        [firstUnit](auto*& mine, auto* theirs, ArrayGroup) { mine = theirs ? theirs + firstUnit : nullptr; });
    for (int l = 0; l < kNumRefLists; ++l) {
        m_motion[l].attachView(ctu.m_motion[l], firstUnit);
        m_displayMotion[l].attachView(ctu.m_displayMotion[l], firstUnit);
    }
    const uint64_t ctuSamples = uint64_t(m_ctuWidth) * m_ctuHeight;
    for (int c = 0; c < MAX_NUM_COMPONENT; ++c) {
        const int shift = componentShiftX(m_chromaFormat, c) + componentShiftY(m_chromaFormat, c);
        // Takes the share of the CTU's samples before firstUnit, shifted for the component,
        // computed in 64 bits so the product cannot wrap. Example: 64x64 with 256 units and
        // firstUnit 64 gives 1024 for luma and 256 for 4:2:0 chroma.
        const uint32_t offset = static_cast<uint32_t>((ctuSamples * firstUnit / m_unitsPerCtu) >> shift);
        m_coeff[c] = ctu.m_coeff[c] ? ctu.m_coeff[c] + offset : nullptr;
        m_pcmSample[c] = ctu.m_pcmSample[c] ? ctu.m_pcmSample[c] + offset : nullptr;
    }
}

// Only the mode, partition, merge and size arrays and one list's motion follow firstUnit here.
// Every other array keeps whatever the view pointed at before.
void TComDataCU::attachInterView(TComDataCU& ctu, uint32_t firstUnit, int list)
{
    if (!m_subCuView || firstUnit >= ctu.m_partCount || list < 0 || list >= kNumRefLists)
        return;
    copyPlacement(ctu, firstUnit);
    m_skipFlag = ctu.m_skipFlag + firstUnit;
    m_partSize = ctu.m_partSize + firstUnit;
    m_predMode = ctu.m_predMode + firstUnit;
    m_parsedPredMode = ctu.m_parsedPredMode ? ctu.m_parsedPredMode + firstUnit : nullptr;
    m_chromaQpAdj = ctu.m_chromaQpAdj + firstUnit;
    m_transquantBypass = ctu.m_transquantBypass + firstUnit;
    m_interDir = ctu.m_interDir + firstUnit;
    m_cuDepth = ctu.m_cuDepth + firstUnit;
    m_cuWidth = ctu.m_cuWidth + firstUnit;
    m_cuHeight = ctu.m_cuHeight + firstUnit;
    m_mergeFlag = ctu.m_mergeFlag + firstUnit;
    m_mergeIdx = ctu.m_mergeIdx + firstUnit;
    m_mvpIdx[list] = ctu.m_mvpIdx[list] + firstUnit;
    m_mvpNum[list] = ctu.m_mvpNum[list] + firstUnit;
    m_motion[list].attachView(ctu.m_motion[list], firstUnit);
    m_displayMotion[list].attachView(ctu.m_displayMotion[list], firstUnit);
}

void TComDataCU::markOutside(uint32_t firstUnit, uint32_t depth)
{
    // Passes the depth and the CU size at that depth to setCuRegion; for example, m_ctuWidth 64 at
    // depth 2 gives 16.
    setCuRegion(m_cuDepth, static_cast<uint8_t>(depth), firstUnit, depth);
    setCuRegion(m_cuWidth, static_cast<uint8_t>(m_ctuWidth >> depth), firstUnit, depth);
    setCuRegion(m_cuHeight, static_cast<uint8_t>(m_ctuHeight >> depth), firstUnit, depth);
}

void TComDataCU::setPuMotion(int list, const MotionEntry& entry, const MotionVector& mvd, uint32_t first,
    uint32_t depth, uint32_t puIdx)
{
    if (first >= m_partCount)
        return;
    // The partition mode is read from m_partSize[first], so it must be set before motion is
    // written.
    const int mode = m_partSize[first];
    const uint32_t cuUnits = cuUnitsAtDepth(depth);
    for (TComMvStore* store : { &m_motion[list], &m_displayMotion[list] }) {
        // Display stores without arrays (no capture) are skipped.
        if (!store->mv())
            continue;
        store->setAllMv(entry.mv, mode, first, cuUnits, puIdx);
        store->setAllMvd(mvd, mode, first, cuUnits, puIdx);
        store->setAllRefIdx(entry.refIdx, mode, first, cuUnits, puIdx);
    }
}

void TComDataCU::orCbf(int bits, int comp, uint32_t first, uint32_t count)
{
    uint8_t* array = m_cbf[comp];
    if (!array || first >= m_partCount)
        return;
    // Clamps to the view without forming first + count. For example, m_partCount 16, first 12 and
    // count 8 give end 16.
    const uint32_t end = count > m_partCount - first ? m_partCount : first + count;
    for (uint32_t i = first; i < end; ++i)
        array[i] = static_cast<uint8_t>(array[i] | bits);
}
