#pragma once
// Coding data of one CTU in z-scan order of its minimum units: everything
// coding-tree parsing produces for prediction, reconstruction, the loop
// filters and the window, plus the captured syntax element values. A
// TComDataCU created as a view owns nothing and points into a CTU's arrays
// for one coding unit.
//
// Index conventions: getters, setters and array pointers are relative to the
// object (a view's index 0 is its first unit). Neighbour lookups, refQp and
// lastCodedQp take the unit's z-scan index within the CTU.

#include <cstdint>
#include <memory>

#include "common/CodingTables.h"
#include "common/TComChromaFormat.h"
#include "common/TComDataCUPartition.h"
#include "common/TComMvStore.h"
#include "common/TypeDef.h"

class TComPic;
class TComSlice;

constexpr int kNumRefLists = 2;
constexpr int kNumChannelTypes = 2; // luma, chroma

// Values of syntax elements as parsed, one entry per unit; 0 where absent.
struct SyntaxCaptures {
    uint8_t* se_cu_transquant_bypass_flag = nullptr;
    uint8_t* se_cu_skip_flag = nullptr;
    uint8_t* se_pred_mode_flag = nullptr;
    uint8_t* se_part_mode = nullptr;
    uint8_t* se_pcm_flag = nullptr;
    uint8_t* se_prev_intra_luma_pred_flag[4] = {};
    uint8_t* se_mpm_idx[4] = {};
    uint8_t* se_rem_intra_luma_pred_mode[4] = {};
    uint8_t* se_intra_chroma_pred_mode = nullptr;
    uint8_t* se_rqt_root_cbf = nullptr;
    uint8_t* se_abs_mvd_greater0_flag[kNumRefLists][2] = {};
    uint8_t* se_abs_mvd_greater1_flag[kNumRefLists][2] = {};
    uint32_t* se_abs_mvd_minus2[kNumRefLists][2] = {};
    uint8_t* se_mvd_sign_flag[kNumRefLists][2] = {};
    uint8_t* se_cu_qp_delta_abs = nullptr;
    uint8_t* se_cu_qp_sign_flag = nullptr;
    uint8_t* se_cu_chroma_qp_offset_flag = nullptr;
    uint8_t* se_cu_chroma_qp_offset_idx = nullptr;
};

class TComDataCU;

// A unit found by a neighbour lookup: the object holding it and its index there.
struct NeighbourUnit {
    TComDataCU* cu = nullptr;
    uint32_t unit = 0;
    explicit operator bool() const { return cu != nullptr; }
};

// Motion of a 16x16 block as a later picture reads it (temporal candidates).
struct ColocatedMotion {
    MotionVector mv[kNumRefLists];
    int8_t refIdx[kNumRefLists] = { -1, -1 };
    bool inter = false;
};

// Which boundaries a neighbour lookup may not cross.
struct NeighbourRestriction {
    bool slice = false;
    bool tile = false;
};

class TComDataCU {
public:
    TComDataCU() = default;
    TComDataCU(const TComDataCU&) = delete;
    TComDataCU& operator=(const TComDataCU&) = delete;
    virtual ~TComDataCU();

    // ---- lifecycle ----------------------------------------------------
    // A non-view allocates every per-unit array and its motion fields (kept
    // when called again with the same sizes); a view allocates nothing. The
    // coefficient and PCM buffers of a CTU object are supplied separately.
    // captureSyntax: also the arrays only the window reads (the syntax
    // captures, parsedPredMode, the display motion fields and the motion
    // differences); without it they are null and writes to them are skipped.
    // storage: storageBytes() the non-view places its arrays on (the caller
    // keeps it alive); without it the object allocates its own.
    // layoutOf: a CTU object of the same shape already placed on storage of
    // its own; its array offsets are reused instead of laid out again.
    // resetLater: the arrays are left stale (see stale()) instead of reset.
    void create(ChromaFormat chromaFormat, uint32_t unitCount, uint32_t width, uint32_t height, bool isView,
        uint32_t unitSize, bool captureSyntax = true, uint8_t* storage = nullptr,
        const TComDataCU* layoutOf = nullptr, bool resetLater = false);
    // Bytes of the per-unit arrays and motion fields of a CTU object.
    static size_t storageBytes(uint32_t unitCount, bool captureSyntax);
    // Keeps only what later pictures read (the compressed motion, one entry
    // per 16x16 block, written to out, which the caller keeps alive) and
    // drops the per-unit arrays: the storage may be reused from then on.
    // Called on a finished, motion-compressed picture.
    void keepColocatedOnly(ColocatedMotion* out);
    // Units per entry keepColocatedOnly writes (a 16x16 block, or one unit
    // when units are that large).
    uint32_t colocatedRun() const;
    // Whether the CTU this object belongs to records the display arrays.
    bool capturesSyntax() const { return m_ctu && m_ctu->m_captureSyntax; }
    void destroy();
    // Points the coefficient buffers into buffer (coeffCountPerCtu entries per
    // component, Y then Cb then Cr). One buffer can serve every CTU of a
    // picture: a CTU's coefficients are parsed and reconstructed before the
    // next CTU starts, and the parse writes every block it codes before
    // reconstruction reads it. Nothing resets them.
    void shareCoefficientBuffer(TCoeff* buffer);
    // Allocates the PCM sample buffers (kept while needed) or frees them; they
    // are only written for PCM and bypassed coding units.
    void setPcmBuffersNeeded(bool needed);
    // Binds a CTU object to its picture and forgets any slice it belonged to;
    // called when the picture (re)starts.
    // Also resets every per-unit array to the values initForCtu gives (QP 0),
    // so that nothing of an earlier use of the picture remains. Arrays not
    // written since their last reset, and stale ones, are left as they are.
    void bindPicture(TComPic* pic, uint32_t ctuAddr);
    // Every write to the per-unit arrays comes after initForCtu.
    void initForCtu(TComPic* pic, uint32_t ctuAddr);
    // Stale: the arrays may hold what an earlier picture left, and are reset
    // by initForCtu or resetIfStale (bindPicture leaves them so); nothing
    // may read them before.
    bool stale() const { return m_stale; }
    void resetIfStale();
    void attachView(TComDataCU& ctu, uint32_t firstUnit);
    void attachInterView(TComDataCU& ctu, uint32_t firstUnit, int list);
    void markOutside(uint32_t firstUnit, uint32_t depth);

    // ---- identity and geometry ----------------------------------------
    TComPic* pic() const { return m_pic; }
    TComSlice* slice() const { return m_slice; }
    uint32_t ctuAddr() const { return m_ctuAddr; }
    // Which decoder parsed the CTU last, and that parse's serial there.
    void setParseStamp(const void* by, uint64_t serial)
    {
        m_parsedBy = by;
        m_parseSerial = serial;
    }
    const void* parsedBy() const { return m_parsedBy; }
    uint64_t parseSerial() const { return m_parseSerial; }
    uint32_t firstPartIdx() const { return m_firstPartIdx; }
    uint32_t pelX() const { return m_pelX; }
    uint32_t pelY() const { return m_pelY; }
    uint32_t partCount() const { return m_partCount; }
    uint32_t minUnitSize() const { return m_minUnitSize; }
    uint32_t unitsPerCtu() const { return m_unitsPerCtu; }
    uint32_t ctuWidth() const { return m_ctuWidth; }
    uint32_t ctuHeight() const { return m_ctuHeight; }
    ChromaFormat chromaFormat() const { return m_chromaFormat; }
    bool subCuView() const { return m_subCuView; }
    const CodingTables* tables() const { return m_tables; }
    // The CTU object this object's arrays belong to (itself for a CTU).
    TComDataCU* ctu() const { return m_ctu; }
    // Units covered by a coding unit at the given depth.
    uint32_t cuUnitsAtDepth(uint32_t depth) const { return depth > 15 ? 0 : m_unitsPerCtu >> (2 * depth); }
    int sliceQp() const { return m_sliceQp; }
    uint32_t sliceStartCtuTs() const { return m_sliceStartCtuTs; }

    TComDataCU* aboveLeftCtu() const { return m_aboveLeftCtu; }
    TComDataCU* aboveRightCtu() const { return m_aboveRightCtu; }
    TComDataCU* aboveCtu() const { return m_aboveCtu; }
    TComDataCU* leftCtu() const { return m_leftCtu; }
    TComDataCU* colocatedCtu(int list) const { return m_colocatedCtu[list]; }

    // ---- per-unit arrays ----------------------------------------------
#define ZT_UNIT_ARRAY(Type, name, member)                                                                    \
    Type* name() { return member; }                                                                          \
    const Type* name() const { return member; }                                                              \
    Type name(uint32_t unit) const { return member[unit]; }
#define ZT_COMPONENT_ARRAY(Type, name, member)                                                               \
    Type* name(int idx) { return member[idx]; }                                                              \
    const Type* name(int idx) const { return member[idx]; }                                                  \
    Type name(int idx, uint32_t unit) const { return member[idx][unit]; }

    ZT_UNIT_ARRAY(uint8_t, cuWidth, m_cuWidth)
    ZT_UNIT_ARRAY(uint8_t, cuHeight, m_cuHeight)
    ZT_UNIT_ARRAY(uint8_t, cuDepth, m_cuDepth)
    ZT_UNIT_ARRAY(bool, skipFlag, m_skipFlag)
    ZT_UNIT_ARRAY(int8_t, partSize, m_partSize)
    ZT_UNIT_ARRAY(int8_t, predMode, m_predMode)
    ZT_COMPONENT_ARRAY(int8_t, ccpAlpha, m_ccpAlpha)
    ZT_UNIT_ARRAY(bool, transquantBypass, m_transquantBypass)
    ZT_UNIT_ARRAY(int8_t, qp, m_qp)
    ZT_UNIT_ARRAY(uint8_t, chromaQpAdj, m_chromaQpAdj)
    ZT_UNIT_ARRAY(uint8_t, tuDepth, m_tuDepth)
    ZT_COMPONENT_ARRAY(uint8_t, transformSkip, m_transformSkip)
    ZT_COMPONENT_ARRAY(uint8_t, cbf, m_cbf)
    ZT_UNIT_ARRAY(bool, mergeFlag, m_mergeFlag)
    ZT_UNIT_ARRAY(uint8_t, mergeIdx, m_mergeIdx)
    ZT_COMPONENT_ARRAY(uint8_t, intraDir, m_intraDir)
    ZT_UNIT_ARRAY(uint8_t, interDir, m_interDir)
    ZT_COMPONENT_ARRAY(int8_t, mvpIdx, m_mvpIdx)
    ZT_COMPONENT_ARRAY(int8_t, mvpNum, m_mvpNum)
    ZT_UNIT_ARRAY(bool, pcmFlag, m_pcmFlag)
    ZT_COMPONENT_ARRAY(uint8_t, rdpcmMode, m_rdpcmMode)
    ZT_UNIT_ARRAY(int8_t, parsedPredMode, m_parsedPredMode)
#undef ZT_UNIT_ARRAY
#undef ZT_COMPONENT_ARRAY

    // cbf bit of the given transform depth.
    bool cbfAtDepth(int comp, uint32_t unit, uint32_t trDepth) const
    {
        return (m_cbf[comp][unit] >> trDepth) & 1;
    }

    TComMvStore& motion(int list) { return m_motion[list]; }
    const TComMvStore& motion(int list) const { return m_motion[list]; }
    TComMvStore& displayMotion(int list) { return m_displayMotion[list]; }
    const TComMvStore& displayMotion(int list) const { return m_displayMotion[list]; }

    // Coefficients and PCM samples of a component from this object's first unit.
    TCoeff* coeff(int comp) { return m_coeff[comp]; }
    const TCoeff* coeff(int comp) const { return m_coeff[comp]; }
    Pel* pcmSample(int comp) { return m_pcmSample[comp]; }
    const Pel* pcmSample(int comp) const { return m_pcmSample[comp]; }
    // Entries of a component's coefficient buffer over a whole CTU.
    uint32_t coeffCountPerCtu(int comp) const;

    // Null arrays unless the store was created with captureSyntax.
    const SyntaxCaptures& captures() const { return m_captures; }

    int codedQp() const { return m_codedQp; }
    void setCodedQp(int qp) { m_codedQp = static_cast<int8_t>(qp); }
    int codedChromaQpAdj() const { return m_codedChromaQpAdj; }
    void setCodedChromaQpAdj(int value) { m_codedChromaQpAdj = value; }

    // ---- setters --------------------------------------------------------
    // CU region: the units of the CU at depth from firstUnit.
    template <typename T> void setCuRegion(T* array, T value, uint32_t firstUnit, uint32_t depth)
    {
        fillRange(array, value, firstUnit, cuUnitsAtDepth(depth));
    }
    // PU region: the units of PU puIdx (firstUnit is the PU's first unit) of a
    // CU at depth, whose PartMode is read at firstUnit.
    template <typename T>
    void setPuRegion(T* array, T value, uint32_t firstUnit, uint32_t depth, uint32_t puIdx)
    {
        if (!array || firstUnit >= m_partCount)
            return;
        const PuRuns runs = puRunsOf(m_partSize[firstUnit], cuUnitsAtDepth(depth), puIdx);
        for (int i = 0; i < runs.count; ++i)
            fillRange(array, value, firstUnit + runs.start[i], runs.length[i]);
    }
    // Explicit range: count units from first.
    template <typename T> void fillRange(T* array, T value, uint32_t first, uint32_t count)
    {
        if (!array || first >= m_partCount)
            return;
        const uint32_t end = count > m_partCount - first ? m_partCount : first + count;
        for (uint32_t i = first; i < end; ++i)
            array[i] = value;
    }

    void setSkipFlag(bool v, uint32_t first, uint32_t depth) { setCuRegion(m_skipFlag, v, first, depth); }
    void setPartSize(int v, uint32_t first, uint32_t depth)
    {
        setCuRegion(m_partSize, int8_t(v), first, depth);
    }
    void setPredMode(int v, uint32_t first, uint32_t depth)
    {
        setCuRegion(m_predMode, int8_t(v), first, depth);
    }
    void setParsedPredMode(int v, uint32_t first, uint32_t depth)
    {
        setCuRegion(m_parsedPredMode, int8_t(v), first, depth);
    }
    void setTransquantBypass(bool v, uint32_t first, uint32_t depth)
    {
        setCuRegion(m_transquantBypass, v, first, depth);
    }
    void setQp(int v, uint32_t first, uint32_t depth) { setCuRegion(m_qp, int8_t(v), first, depth); }
    void setChromaQpAdj(int v, uint32_t first, uint32_t depth)
    {
        setCuRegion(m_chromaQpAdj, uint8_t(v), first, depth);
    }
    void setTuDepth(int v, uint32_t first, uint32_t depth)
    {
        setCuRegion(m_tuDepth, uint8_t(v), first, depth);
    }
    void setPcmFlag(bool v, uint32_t first, uint32_t depth) { setCuRegion(m_pcmFlag, v, first, depth); }
    void setIntraDir(int channel, int v, uint32_t first, uint32_t depth)
    {
        setCuRegion(m_intraDir[channel], uint8_t(v), first, depth);
    }
    // Writes the depth over the region of a CU at that depth.
    void setCuDepth(int depth, uint32_t first) { setCuRegion(m_cuDepth, uint8_t(depth), first, depth); }
    void setSize(int width, int height, uint32_t first, uint32_t depth)
    {
        setCuRegion(m_cuWidth, uint8_t(width), first, depth);
        setCuRegion(m_cuHeight, uint8_t(height), first, depth);
    }

    void setMergeFlag(bool v, uint32_t first, uint32_t depth, uint32_t puIdx)
    {
        setPuRegion(m_mergeFlag, v, first, depth, puIdx);
    }
    void setMergeIdx(int v, uint32_t first, uint32_t depth, uint32_t puIdx)
    {
        setPuRegion(m_mergeIdx, uint8_t(v), first, depth, puIdx);
    }
    void setInterDir(int v, uint32_t first, uint32_t depth, uint32_t puIdx)
    {
        setPuRegion(m_interDir, uint8_t(v), first, depth, puIdx);
    }
    void setMvpIdx(int list, int v, uint32_t first, uint32_t depth, uint32_t puIdx)
    {
        setPuRegion(m_mvpIdx[list], int8_t(v), first, depth, puIdx);
    }
    void setMvpNum(int list, int v, uint32_t first, uint32_t depth, uint32_t puIdx)
    {
        setPuRegion(m_mvpNum[list], int8_t(v), first, depth, puIdx);
    }
    // Writes vector, difference and reference index of a PU to both the
    // decoding and the display motion field of the list.
    void setPuMotion(int list, const MotionEntry& entry, const MotionVector& mvd, uint32_t first,
        uint32_t depth, uint32_t puIdx);

    void setTransformSkip(int v, int comp, uint32_t first, uint32_t count)
    {
        fillRange(m_transformSkip[comp], uint8_t(v), first, count);
    }
    void setCcpAlpha(int v, int comp, uint32_t first, uint32_t count)
    {
        fillRange(m_ccpAlpha[comp], int8_t(v), first, count);
    }
    void setRdpcmMode(int v, int comp, uint32_t first, uint32_t count)
    {
        fillRange(m_rdpcmMode[comp], uint8_t(v), first, count);
    }
    void setCbf(int v, int comp, uint32_t first, uint32_t count)
    {
        fillRange(m_cbf[comp], uint8_t(v), first, count);
    }
    void orCbf(int bits, int comp, uint32_t first, uint32_t count);

    // ---- prediction units ------------------------------------------------
    int puCount(uint32_t unit) const { return puCountOf(m_partSize[unit]); }
    // Geometry of PU puIdx of this object's coding unit (mode and size at unit 0).
    PuGeometry puGeometry(uint32_t puIdx) const
    {
        return puGeometryOf(m_partSize[0], puIdx, m_cuWidth[0], m_cuHeight[0], m_partCount);
    }

    // ---- neighbours (CTU z-scan indices in, see the header comment) -----
    NeighbourUnit leftNeighbour(uint32_t unit, NeighbourRestriction restriction = {}) const;
    // blockCtuRow: the CTU row boundary blocks the lookup.
    NeighbourUnit aboveNeighbour(
        uint32_t unit, NeighbourRestriction restriction = {}, bool blockCtuRow = false) const;
    // restricted: the neighbour must be in the same slice and tile.
    NeighbourUnit aboveLeftNeighbour(uint32_t unit, bool restricted = false) const;
    NeighbourUnit aboveRightNeighbour(
        uint32_t topRightUnit, uint32_t distance, bool restricted = false) const;
    NeighbourUnit belowLeftNeighbour(
        uint32_t bottomLeftUnit, uint32_t distance, bool restricted = false) const;

    // ---- QP prediction (CTU z-scan indices) -----------------------------
    int refQp(uint32_t unit) const;
    int lastCodedQp(uint32_t unit) const;

    // ---- motion compression ---------------------------------------------
    void compressMotionField();
    // The motion of a unit (CTU z-scan index) of an inter coding unit, from
    // the arrays or what keepColocatedOnly kept; false for any other unit.
    bool colocated(uint32_t unit, ColocatedMotion& out) const;

private:
    // Calls f(memberOfA, memberOfB) for every per-unit array pointer.
    template <typename F> static void forEachUnitArray(TComDataCU& a, TComDataCU& b, F&& f);
    void clearReferences();
    // Points every per-unit array and motion field into base (null: measures
    // only); returns the bytes they take.
    size_t layoutArrays(uint8_t* base, uint32_t unitCount, bool captureSyntax);
    // The arrays of model, at the same offsets from base.
    void placeLike(const TComDataCU& model, uint8_t* base);
    // Every per-unit array and motion field pointer to null.
    void dropArrays();
    // Every per-unit array and motion field to its initial value, QP qp.
    void resetArrays(int qp);
    void copyPlacement(const TComDataCU& ctu, uint32_t firstUnit);
    // The neighbour as this object (view) or its CTU object.
    NeighbourUnit inCurrentCtu(uint32_t rasterIdx) const;
    bool acceptsCtu(const TComDataCU* other, bool sameSlice, bool sameTile) const;
    bool belongsToSameSliceTileAndRow(const TComDataCU* other, bool sameRow) const;
    uint32_t tileIndex() const;
    uint32_t ctuTsAddr() const;

    TComPic* m_pic = nullptr;
    TComSlice* m_slice = nullptr;
    uint32_t m_ctuAddr = 0;
    uint32_t m_firstPartIdx = 0;
    uint32_t m_pelX = 0;
    uint32_t m_pelY = 0;
    uint32_t m_partCount = 0;
    uint8_t* m_cuWidth = nullptr;
    uint8_t* m_cuHeight = nullptr;
    uint8_t* m_cuDepth = nullptr;
    uint32_t m_minUnitSize = 0;
    bool* m_skipFlag = nullptr;
    int8_t* m_partSize = nullptr;
    int8_t* m_predMode = nullptr;
    int8_t* m_ccpAlpha[MAX_NUM_COMPONENT] = {};
    bool* m_transquantBypass = nullptr;
    int8_t* m_qp = nullptr;
    uint8_t* m_chromaQpAdj = nullptr;
    int32_t m_codedChromaQpAdj = 0;
    uint8_t* m_tuDepth = nullptr;
    uint8_t* m_transformSkip[MAX_NUM_COMPONENT] = {};
    uint8_t* m_cbf[MAX_NUM_COMPONENT] = {};
    TComMvStore m_motion[kNumRefLists];
    TCoeff* m_coeff[MAX_NUM_COMPONENT] = {};
    Pel* m_pcmSample[MAX_NUM_COMPONENT] = {};
    TComDataCU* m_aboveLeftCtu = nullptr;
    TComDataCU* m_aboveRightCtu = nullptr;
    TComDataCU* m_aboveCtu = nullptr;
    TComDataCU* m_leftCtu = nullptr;
    TComDataCU* m_colocatedCtu[kNumRefLists] = {};
    bool* m_mergeFlag = nullptr;
    uint8_t* m_mergeIdx = nullptr;
    uint8_t* m_intraDir[kNumChannelTypes] = {};
    uint8_t* m_interDir = nullptr;
    int8_t* m_mvpIdx[kNumRefLists] = {};
    int8_t* m_mvpNum[kNumRefLists] = {};
    bool* m_pcmFlag = nullptr;
    bool m_subCuView = false;
    int8_t m_codedQp = 0;
    uint8_t* m_rdpcmMode[MAX_NUM_COMPONENT] = {};
    int8_t* m_parsedPredMode = nullptr;
    TComMvStore m_displayMotion[kNumRefLists];
    SyntaxCaptures m_captures;

    // Placement and slice facts cached from the picture and the slice.
    TComDataCU* m_ctu = nullptr;
    const CodingTables* m_tables = nullptr;
    ChromaFormat m_chromaFormat = CHROMA_420;
    uint32_t m_unitsPerCtu = 0;
    uint32_t m_ctuWidth = 0;
    uint32_t m_ctuHeight = 0;
    int m_sliceQp = 0;
    uint32_t m_sliceStartCtuTs = 0;
    bool m_hasSlice = false;
    bool m_captureSyntax = true;

    // Owned storage of a CTU object: every per-unit array and the four motion
    // fields in one block, the arrays that reset to zero in one leading run.
    uint8_t* m_unitBase = nullptr;
    std::unique_ptr<uint8_t[]> m_ownedBlock;
    size_t m_unitBlockBytes = 0;
    // After keepColocatedOnly: one entry per 16x16 block, owned by the caller.
    const ColocatedMotion* m_colocatedMotion = nullptr;
    size_t m_zeroedBytes = 0;
    // The arrays hold the values bindPicture gives them: nothing has been
    // written since.
    bool m_pristine = false;
    bool m_stale = false;
    std::unique_ptr<Pel[]> m_pcmBlock;
    uint32_t m_coeffCount[MAX_NUM_COMPONENT] = {};
    const void* m_parsedBy = nullptr;
    uint64_t m_parseSerial = 0;
};
