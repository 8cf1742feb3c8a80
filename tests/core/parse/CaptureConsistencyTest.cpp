// The decoding arrays and the capture arrays written while parsing agree with
// each other for every coding unit of real pictures: skipped CUs are merged
// 2Nx2N CUs without residual syntax, captured part and prediction modes match
// the decoded ones, coded block flags never sit below their transform depth.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "StreamDecoder.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"

namespace {

// Counts of the CU kinds seen, which let each test require that every checked path is reached at
// least once.
struct Coverage {
    int skipped = 0;
    int intraNxN = 0;
    int merged = 0;
    int amvp = 0;
    int withResidual = 0;
};

// Scans the entries [first, first + count).
bool anyNonZero(const uint8_t* array, uint32_t first, uint32_t count)
{
    for (uint32_t i = first; i < first + count; i++) {
        if (array[i])
            return true;
    }
    return false;
}

// Checks one coding unit (z-scan units [z, z + units)) of a CTU.
void checkCodingUnit(const TComDataCU& ctu, uint32_t z, uint32_t units, Coverage& coverage)
{
    const TComSlice& slice = *ctu.slice();
    const TComSPS& sps = *slice.sps;
    const SyntaxCaptures& se = ctu.captures();
    const bool skipped = ctu.skipFlag(z);
    const int mode = ctu.parsedPredMode(z);
    const int partMode = ctu.partSize(z);
    SCOPED_TRACE("CTU " + std::to_string(ctu.ctuAddr()) + " unit " + std::to_string(z));

    // Coding-unit level values cover the whole CU.
    const uint8_t* cuCaptures[] = {se.se_cu_transquant_bypass_flag, se.se_cu_skip_flag, se.se_pred_mode_flag,
                                   se.se_part_mode, se.se_pcm_flag, se.se_intra_chroma_pred_mode,
                                   se.se_rqt_root_cbf, se.se_cu_qp_delta_abs, se.se_cu_qp_sign_flag};
    // Every z-scan unit of the CU must carry the values of its first unit; an ASSERT failure here
    // ends only this function, and the walk goes on with the next CU.
    for (uint32_t u = z; u < z + units; u++) {
        ASSERT_EQ(ctu.parsedPredMode(u), mode);
        ASSERT_EQ(ctu.partSize(u), partMode);
        ASSERT_EQ(ctu.skipFlag(u), skipped);
        for (size_t i = 0; i < sizeof cuCaptures / sizeof cuCaptures[0]; i++)
            ASSERT_EQ(cuCaptures[i][u], cuCaptures[i][z]) << "capture " << i;
    }
    // Intra slices code neither cu_skip_flag nor pred_mode_flag, so both captures stay zero.
    if (slice.isIntra()) {
        EXPECT_EQ(mode, MODE_INTRA);
        EXPECT_FALSE(anyNonZero(se.se_cu_skip_flag, z, units));
        EXPECT_FALSE(anyNonZero(se.se_pred_mode_flag, z, units));
    }

    // A skipped CU must be inter 2Nx2N with merge, no MVDs and no residual; the function returns
    // early because none of the later syntax exists for it.
    if (skipped) {
        coverage.skipped++;
        EXPECT_EQ(se.se_cu_skip_flag[z], 1);
        EXPECT_EQ(mode, MODE_INTER);
        EXPECT_EQ(partMode, PART_2Nx2N);
        EXPECT_EQ(se.se_part_mode[z], 0);
        EXPECT_TRUE(ctu.mergeFlag(z));
        EXPECT_EQ(se.se_rqt_root_cbf[z], 0);
        for (int list = 0; list < 2; list++) {
            EXPECT_FALSE(anyNonZero(se.se_abs_mvd_greater0_flag[list][0], z, units));
            EXPECT_FALSE(anyNonZero(se.se_abs_mvd_greater0_flag[list][1], z, units));
            // mvpIdx is checked only for lists that have references.
            if (slice.numRefIdx[list] > 0) {
                EXPECT_EQ(ctu.mvpIdx(list, z), 0);
            }
        }
        for (int comp = 0; comp < 3; comp++)
            EXPECT_FALSE(anyNonZero(ctu.cbf(comp), z, units));
        return;
    }

    EXPECT_EQ(se.se_cu_skip_flag[z], 0);
    // The captured part_mode must equal the partSize value itself.
    EXPECT_EQ(se.se_part_mode[z], partMode);
    if (!slice.isIntra()) {
        // pred_mode_flag is coded only outside intra slices, with 1 meaning intra.
        EXPECT_EQ(se.se_pred_mode_flag[z], mode == MODE_INTRA ? 1 : 0);
    }

    if (mode == MODE_INTRA) {
        EXPECT_TRUE(partMode == PART_2Nx2N || partMode == PART_NxN);
        if (partMode == PART_NxN) {
            coverage.intraNxN++;
            // Intra NxN occurs only at the minimum coding block size, and its four parts force a
            // transform split, so the depth of every unit is at least 1.
            EXPECT_EQ(ctu.cuWidth(z), 1u << sps.log2MinCodingBlockSize);
            for (uint32_t u = z; u < z + units; u++)
                EXPECT_GE(ctu.tuDepth(u), 1);
        }
        if (!ctu.pcmFlag(z)) {
            const int puCount = partMode == PART_NxN ? 4 : 1;
            for (int i = 0; i < puCount; i++) {
                // Each part codes either an MPM index (0 to 2) or a 5-bit remaining mode, never
                // both, so the other capture stays 0.
                if (se.se_prev_intra_luma_pred_flag[i][z]) {
                    EXPECT_LE(se.se_mpm_idx[i][z], 2);
                    EXPECT_EQ(se.se_rem_intra_luma_pred_mode[i][z], 0);
                } else {
                    EXPECT_EQ(se.se_mpm_idx[i][z], 0);
                    EXPECT_LE(se.se_rem_intra_luma_pred_mode[i][z], 31);
                }
            }
            // Chroma modes are checked only for 4:2:0, where the captured value must be one of the
            // listed values and equal the stored chroma direction.
            if (sps.chromaFormatIdc == 1) {
                const int chroma = se.se_intra_chroma_pred_mode[z];
                EXPECT_TRUE(chroma == 0 || chroma == 1 || chroma == 10 || chroma == 26 || chroma == 34
                            || chroma == 36)
                    << chroma;
                EXPECT_EQ(chroma, ctu.intraDir(1, z));
            }
        }
    } else {
        // A merged 2Nx2N CU does not code rqt_root_cbf, so its capture is 0; whenever the root
        // flag is absent or zero, no coded block flag may be set.
        const bool merged2Nx2N = partMode == PART_2Nx2N && ctu.mergeFlag(z);
        if (ctu.mergeFlag(z))
            coverage.merged++;
        else
            coverage.amvp++;
        if (merged2Nx2N) {
            EXPECT_EQ(se.se_rqt_root_cbf[z], 0);
        }
        if (!merged2Nx2N && !se.se_rqt_root_cbf[z]) {
            for (int comp = 0; comp < 3; comp++)
                EXPECT_FALSE(anyNonZero(ctu.cbf(comp), z, units));
        }
    }

    // Coded block flags: nothing below the unit's transform depth, and a set
    // flag is propagated to every shallower depth.
    const int components = sps.chromaFormatIdc == 1 ? 3 : 1;
    // cbf holds bit d for transform depth d; for a unit at depth 2, 0b111 passes, 0b1000 fails the
    // depth check and 0b101 fails the chain because bit 1 is clear. Outside 4:2:0 only luma is
    // checked.
    bool residual = false;
    for (int comp = 0; comp < components; comp++) {
        for (uint32_t u = z; u < z + units; u++) {
            const uint32_t bits = ctu.cbf(comp, u);
            const uint32_t depth = ctu.tuDepth(u);
            EXPECT_EQ(bits >> (depth + 1), 0u) << "component " << comp;
            if (bits) {
                residual = true;
                EXPECT_EQ(bits & 1u, 1u) << "component " << comp;
            }
            for (uint32_t d = 1; d <= depth; d++) {
                if ((bits >> d) & 1) {
                    EXPECT_TRUE((bits >> (d - 1)) & 1) << "component " << comp << " depth " << d;
                }
            }
        }
    }
    if (residual)
        coverage.withResidual++;
}

void checkPicture(const TComPic& picture, Coverage& coverage)
{
    const TComPicSym& sym = picture.picSym();
    for (uint32_t addr = 0; addr < sym.ctuCount(); addr++) {
        const TComDataCU& ctu = *sym.ctu(addr);
        uint32_t z = 0;
        while (z < ctu.unitsPerCtu()) {
            // Steps through the CTU one CU at a time in z-scan order, by the units its depth
            // covers, skipping units left PART_NOT_SET; a zero count would loop forever, hence the
            // assert.
            const uint32_t units = ctu.cuUnitsAtDepth(ctu.cuDepth(z));
            ASSERT_GT(units, 0u);
            if (ctu.partSize(z) != PART_NOT_SET)
                checkCodingUnit(ctu, z, units, coverage);
            z += units;
        }
    }
}

Coverage checkStream(const std::string& name)
{
    Coverage coverage;
    std::ifstream stream(std::string(ZENTRAVE_STREAMS) + "/" + name, std::ios::binary);
    EXPECT_TRUE(stream.good()) << name;
    StreamDecoder decoder;
    // Capture is turned on before decoding so that the arrays are written while parsing; each
    // finished picture is then checked in the callback.
    decoder.driver().decoder.setSyntaxCapture(true);
    int pictures = 0;
    decoder.onPictureFinished = [&](TComPic& picture) {
        pictures++;
        checkPicture(picture, coverage);
    };
    // The returned coverage lets each test require that its stream reached the paths it names, so
    // the checks cannot pass without exercising them.
    EXPECT_TRUE(decoder.decode(stream));
    EXPECT_GT(pictures, 0);
    return coverage;
}

} // namespace

TEST(CaptureConsistency, RandomAccessStreamWithSkipMergeAndAmvp)
{
    const Coverage coverage = checkStream("ra_main.bin");
    EXPECT_GT(coverage.skipped, 0);
    EXPECT_GT(coverage.merged, 0);
    EXPECT_GT(coverage.amvp, 0);
    EXPECT_GT(coverage.withResidual, 0);
}

TEST(CaptureConsistency, IntraStreamWithQuarterPartitions)
{
    const Coverage coverage = checkStream("intra_main.bin");
    EXPECT_GT(coverage.intraNxN, 0);
    EXPECT_GT(coverage.withResidual, 0);
}
