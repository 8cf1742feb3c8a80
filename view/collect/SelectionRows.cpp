/*
 * Builds the name and value rows shown for a selected coding, prediction and transform unit. It
 * replays which syntax elements the parser would have read, using the conditions under which each
 * one appears, and takes the values from the view's SyntaxCaptures and decoding arrays. Rows go
 * through RowWriter, which keeps each name paired with its value by index. listCuSyntax also
 * copies the slice's syntax record. partModeName maps a partition value to its label.
 */
#include "view/collect/SelectionRows.h"

#include <cstdio>
#include <string>

#include "common/TComDataCU.h"
#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComSlice.h"

namespace {

// The value that parsedPredMode returns for an intra unit.
constexpr int kIntra = 1;
// Marks a slice record entry that has no value; it is shown as an empty string.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;

// Appends a name and a value together, so both vectors keep the same length.
struct RowWriter {
    std::vector<std::string>& names;
    std::vector<std::string>& values;
    void add(const char* name, long long value)
    {
        names.emplace_back(name);
        values.emplace_back(std::to_string(value));
    }
};

// Floor of log2: 0 and 1 give 0, 32 gives 5, 48 gives 5.
uint32_t log2Of(uint32_t v)
{
    uint32_t r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

// Rows follow the order of reading: both greater0 flags, then each greater1 flag only if its
// greater0 flag is set, then per component minus2 (when both flags are set) and the sign (when
// greater0 is set).
void listMvdRows(const SyntaxCaptures& c, int list, uint32_t q, RowWriter& rows)
{
    const uint8_t g0x = c.se_abs_mvd_greater0_flag[list][0][q];
    const uint8_t g0y = c.se_abs_mvd_greater0_flag[list][1][q];
    const uint8_t g1x = c.se_abs_mvd_greater1_flag[list][0][q];
    const uint8_t g1y = c.se_abs_mvd_greater1_flag[list][1][q];
    rows.add("abs_mvd_greater0_flag[0]", g0x);
    rows.add("abs_mvd_greater0_flag[1]", g0y);
    if (g0x)
        rows.add("abs_mvd_greater1_flag[0]", g1x);
    if (g0y)
        rows.add("abs_mvd_greater1_flag[1]", g1y);
    if (g0x && g1x)
        rows.add("abs_mvd_minus2[0]", c.se_abs_mvd_minus2[list][0][q]);
    if (g0x)
        rows.add("mvd_sign_flag[0]", c.se_mvd_sign_flag[list][0][q]);
    if (g0y && g1y)
        rows.add("abs_mvd_minus2[1]", c.se_abs_mvd_minus2[list][1][q]);
    if (g0y)
        rows.add("mvd_sign_flag[1]", c.se_mvd_sign_flag[list][1][q]);
}

} // namespace

const char* partModeName(int partSize)
{
    static const char* const names[] = { "2Nx2N", "2NxN", "Nx2N", "NxN", "2NxnU", "2NxnD", "nLx2N", "nRx2N" };
    // Values 0..7 index the table; any other value gives "N/A".
    return partSize >= 0 && partSize < 8 ? names[partSize] : "N/A";
}

void listCuSyntax(const TComDataCU& v, uint32_t p, SelectionInfo& sel)
{
    sel.sliceNames.clear();
    sel.sliceValues.clear();
    sel.cuNames.clear();
    sel.cuValues.clear();
    const TComSlice* slice = v.slice();
    if (!slice || p >= v.partCount())
        return;
    const SyntaxRecord& record = slice->record;
    for (size_t i = 0; i < record.size(); ++i) {
        sel.sliceNames.push_back(record.name(i));
        const uint32_t value = record.value(i);
        // The value is reinterpreted as signed, so a stored 0xFFFFFFFE shows as -2.
        sel.sliceValues.push_back(value == kNoValue ? std::string() : std::to_string(int32_t(value)));
    }

    const SyntaxCaptures& c = v.captures();
    RowWriter rows { sel.cuNames, sel.cuValues };
    const bool intra = v.parsedPredMode(p) == kIntra;
    const bool notSkipped = v.skipFlag(p) == 0;
    const bool iSlice = slice->isIntra();
    rows.add("cu_transquant_bypass_flag", c.se_cu_transquant_bypass_flag[p]);
    if (!iSlice)
        rows.add("cu_skip_flag", c.se_cu_skip_flag[p]);
    if (notSkipped && !iSlice)
        rows.add("pred_mode_flag", c.se_pred_mode_flag[p]);
    // The CU width is ctuWidth >> depth; for example, 64 at depth 2 gives 16, so log2Cu is 4.
    const uint32_t log2Cu = log2Of(v.ctuWidth() >> v.cuDepth(p));
    const uint32_t log2MinCu = slice->sps ? slice->sps->log2MinCodingBlockSize : 0;
    // An intra part_mode is read only at the minimum CU size; an unskipped inter unit always reads
    // it.
    if (notSkipped && (!intra || log2Cu == log2MinCu))
        rows.add("part_mode", c.se_part_mode[p]);
    if (notSkipped && intra)
        rows.add("pcm_flag", c.se_pcm_flag[p]);
    if (notSkipped && intra && !v.pcmFlag(p)) {
        // NxN (3) carries four luma mode groups and 2Nx2N (0) carries one; any other value adds
        // none.
        const int groups = v.partSize(p) == 3 ? 4 : (v.partSize(p) == 0 ? 1 : 0);
        for (int i = 0; i < groups; ++i) {
            rows.add("_prev_intra_luma_pred_flag", c.se_prev_intra_luma_pred_flag[i][p]);
            rows.add("_mpm_idx", c.se_mpm_idx[i][p]);
            rows.add("_rem_intra_luma_pred_mode", c.se_rem_intra_luma_pred_mode[i][p]);
        }
        rows.add("intra_chroma_pred_mode", c.se_intra_chroma_pred_mode[p]);
    }
    // rqt_root_cbf is listed for a non-PCM inter unit unless it is a 2Nx2N merge.
    if (c.se_pcm_flag[p] == 0 && !intra && (v.partSize(p) != 0 || !v.mergeFlag(p)))
        rows.add("rqt_root_cbf", c.se_rqt_root_cbf[p]);
}

void listPuSyntax(const TComDataCU& v, uint32_t q, SelectionInfo& sel)
{
    sel.puNames.clear();
    sel.puValues.clear();
    const TComSlice* slice = v.slice();
    if (!slice || q >= v.partCount() || v.parsedPredMode(q) == kIntra)
        return;
    RowWriter rows { sel.puNames, sel.puValues };
    // A skipped unit lists only merge_idx, and only when more than one merge candidate exists.
    if (v.skipFlag(q)) {
        if (slice->maxNumMergeCand > 1)
            rows.add("merge_idx", v.mergeIdx(q));
        return;
    }
    rows.add("merge_flag", v.mergeFlag(q));
    if (v.mergeFlag(q)) {
        if (slice->maxNumMergeCand > 1)
            rows.add("merge_idx", v.mergeIdx(q));
        return;
    }
    const int interDir = v.interDir(q);
    if (slice->isInterB())
        rows.add("inter_pred_idc", interDir - 1);
    const SyntaxCaptures& c = v.captures();
    // Bit 1 of interDir selects list 0 and bit 2 selects list 1, so 3 lists both.
    if (interDir & 1) {
        if (slice->numRefIdx[0] > 1)
            rows.add("ref_idx_l0", v.displayMotion(0).refIdx(q));
        listMvdRows(c, 0, q, rows);
        rows.add("mvp_l0_flag", v.mvpIdx(0, q));
    }
    if (interDir & 2) {
        if (slice->numRefIdx[1] > 1)
            rows.add("ref_idx_l1", v.displayMotion(1).refIdx(q));
        // With mvd_l1_zero_flag a bi-predicted unit codes no list 1 difference.
        if (!(slice->mvdL1ZeroFlag && interDir == 3))
            listMvdRows(c, 1, q, rows);
        rows.add("mvp_l1_flag", v.mvpIdx(1, q));
    }
}

void listTuSyntax(const TComDataCU& v, uint32_t z, uint32_t t, uint32_t w, SelectionInfo& sel)
{
    const TComSlice* slice = v.slice();
    if (!slice || !slice->sps || !slice->pps || z >= v.partCount() || t > 7)
        return;
    // Bit 0 of each component's cbf at unit 0 is its depth-0 flag; when none is set, no transform
    // rows are written.
    const bool rootCoded = (v.cbf(COMPONENT_Y, 0) | v.cbf(COMPONENT_Cb, 0) | v.cbf(COMPONENT_Cr, 0)) & 1;
    if (!rootCoded)
        return;
    sel.tuNames.clear();
    sel.tuValues.clear();
    RowWriter rows { sel.tuNames, sel.tuValues };
    const SyntaxCaptures& c = v.captures();
    const int chroma = slice->sps->chromaFormatIdc;
    const bool intra = v.parsedPredMode(0) == kIntra;
    // Bit t of the cbf at z is the component's flag at transform depth t.
    auto cb = [&](int comp) { return (v.cbf(comp, z) >> t) & 1; };
    // Chroma flags are read for widths above 4 in any format except 4:0:0, and always in 4:4:4
    // (chromaFormatIdc 3).
    const bool chromaCoded = (w > 4 && chroma != 0) || chroma == 3;
    for (int comp : { int(COMPONENT_Cb), int(COMPONENT_Cr) }) {
        // Below depth 0, a chroma flag is listed only when the parent's flag (bit t-1) is set.
        if (chromaCoded && (t == 0 || ((v.cbf(comp, z) >> (t - 1)) & 1)))
            rows.add(comp == COMPONENT_Cb ? "cbf_cb" : "cbf_cr", cb(comp));
    }
    // Outside these cases, cbf_luma is not listed.
    if (intra || t != 0 || ((v.cbf(COMPONENT_Cb, z) | v.cbf(COMPONENT_Cr, z)) & 1))
        rows.add("cbf_luma", cb(COMPONENT_Y));
    const bool anyCoded = cb(COMPONENT_Y) || cb(COMPONENT_Cb) || cb(COMPONENT_Cr);
    // The QP delta rows need at least one set flag at this depth and dQP enabled in the PPS; the
    // sign is listed only for a nonzero magnitude.
    if (anyCoded && slice->pps->useDQP) {
        rows.add("cu_qp_delta_abs", c.se_cu_qp_delta_abs[z]);
        if (c.se_cu_qp_delta_abs[z] != 0)
            rows.add("cu_qp_sign_flag", c.se_cu_qp_sign_flag[z]);
    }
    if (anyCoded && slice->cuChromaQpOffsetEnabledFlag) {
        rows.add("cu_chroma_qp_offset_flag", c.se_cu_chroma_qp_offset_flag[z]);
        if (c.se_cu_chroma_qp_offset_flag[z] != 0)
            rows.add("cu_chroma_qp_offset_idx", c.se_cu_chroma_qp_offset_idx[z]);
    }
}
