// SAO syntax of a CTU: merge flags, type, offsets, band position and edge
// class, coded with the reference encoder and checked against the parameter
// layout (band offsets at their wrapped band positions, edge offsets as
// valley/peak values with the signs of their category).

#include <gtest/gtest.h>

#include <vector>

#include "common/TComPicSym.h"
#include "common/TComSlice.h"
#include "core/cabac/CabacTestEncoder.h"
#include "dec/TDecSbac.h"

namespace {

using cabactest::CabacTestEncoder;
using cabactest::EncoderContext;

constexpr int kSliceQp = 30;

EncoderContext iSliceContext(ContextSetId id)
{
    const ContextSetLayout& layout = contextSetLayout(id);
    return cabactest::initialContext(layout.initValues[kInitRowI * layout.ySize * layout.xSize], kSliceQp);
}

struct SaoWriter {
    CabacTestEncoder encoder;
    EncoderContext merge = iSliceContext(kCtxSaoMergeFlag);
    EncoderContext type = iSliceContext(kCtxSaoTypeIdx);

    void mergeFlag(int flag) { encoder.encodeBin(merge, flag); }
    void typeIdx(int idx) // 0 off, 1 band, 2 edge
    {
        encoder.encodeBin(type, idx != 0);
        if (idx)
            encoder.encodeBypass(idx == 2);
    }
    void offsets(std::vector<int> absValues, int cMax)
    {
        for (int value : absValues) {
            for (int i = 0; i < value; i++)
                encoder.encodeBypass(1);
            if (value < cMax)
                encoder.encodeBypass(0);
        }
    }
    std::vector<uint8_t> finish()
    {
        encoder.finishSegment();
        return encoder.bytes();
    }
};

SaoCtuParams parse(const std::vector<uint8_t>& bytes, bool left, bool above, const bool enabled[3], int bitDepth)
{
    TComInputBitstream bitstream;
    bitstream.payload() = bytes;
    TDecBinCABAC engine;
    TDecSbac sbac;
    sbac.setEngine(&engine);
    sbac.setBitstream(&bitstream);
    sbac.resetContexts(I_SLICE, kSliceQp, false);
    SaoCtuParams params;
    const int bitDepths[2] = {bitDepth, bitDepth};
    sbac.parseSaoCtu(params, left, above, enabled, bitDepths);
    uint32_t end = 0;
    engine.decodeTerminatingBin(end);
    EXPECT_EQ(end, 1u) << "the SAO syntax did not end where it was written";
    return params;
}

void expectOffsets(const SaoComponentParams& p, const std::vector<std::pair<int, int>>& nonZero)
{
    int expected[32] = {};
    for (const auto& entry : nonZero)
        expected[entry.first] = entry.second;
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(p.offsets[i], expected[i]) << "offset " << i;
}

const bool kAllEnabled[3] = {true, true, true};

} // namespace

TEST(SaoSyntax, NewBandAndEdgeParametersWithWrappedBandsAndSharedChromaClass)
{
    SaoWriter w;
    w.mergeFlag(0); // left
    w.mergeFlag(0); // up
    // Luma: band offset 3, 0, -1, 7 from band 30 (8-bit: cMax 7).
    w.typeIdx(1);
    w.offsets({3, 0, 1, 7}, 7);
    w.encoder.encodeBypass(0); // +3
    w.encoder.encodeBypass(1); // -1
    w.encoder.encodeBypass(0); // +7
    w.encoder.encodeBypassBins(30, 5);
    // Cb: edge offset class 2 with 1, 2, 3, 4.
    w.typeIdx(2);
    w.offsets({1, 2, 3, 4}, 7);
    w.encoder.encodeBypassBins(2, 2);
    // Cr: type and class from Cb, offsets 0, 1, 1, 0.
    w.offsets({0, 1, 1, 0}, 7);

    const SaoCtuParams p = parse(w.finish(), true, true, kAllEnabled, 8);
    const SaoComponentParams& y = p.components[0];
    EXPECT_EQ(y.mode, 1);
    EXPECT_EQ(y.type, 4);
    EXPECT_EQ(y.auxiliary, 30);
    expectOffsets(y, {{30, 3}, {0, -1}, {1, 7}});

    const SaoComponentParams& cb = p.components[1];
    EXPECT_EQ(cb.mode, 1);
    EXPECT_EQ(cb.type, 2);
    expectOffsets(cb, {{0, 1}, {1, 2}, {3, -3}, {4, -4}});

    const SaoComponentParams& cr = p.components[2];
    EXPECT_EQ(cr.mode, 1);
    EXPECT_EQ(cr.type, 2);
    expectOffsets(cr, {{1, 1}, {3, -1}});
}

TEST(SaoSyntax, MergeFlagsReadOnlyForAvailableCandidates)
{
    struct Case {
        bool left, above;
        int leftFlag, upFlag; // -1: not coded
        bool chromaEnabled;
        int mode[3];
        int type;
    };
    const Case cases[] = {
        {true, true, 1, -1, true, {2, 2, 2}, 0},    // merge left: no up flag
        {true, true, 0, 1, true, {2, 2, 2}, 1},     // merge up
        {false, true, -1, 1, false, {2, 0, 0}, 1},  // no left candidate; chroma off stays off
        {true, false, 1, -1, false, {2, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " above " << c.above << " chroma " << c.chromaEnabled);
        SaoWriter w;
        if (c.leftFlag >= 0)
            w.mergeFlag(c.leftFlag);
        if (c.upFlag >= 0)
            w.mergeFlag(c.upFlag);
        const bool enabled[3] = {true, c.chromaEnabled, c.chromaEnabled};
        const SaoCtuParams p = parse(w.finish(), c.left, c.above, enabled, 8);
        for (int comp = 0; comp < 3; comp++) {
            EXPECT_EQ(p.components[comp].mode, c.mode[comp]) << "component " << comp;
            if (c.mode[comp] == 2) {
                EXPECT_EQ(p.components[comp].type, c.type) << "component " << comp;
            }
        }
    }
}

TEST(SaoSyntax, TenBitOffsetsReachThirtyOneWithoutTerminator)
{
    SaoWriter w;
    // No merge candidates: nothing but the component syntax is coded.
    w.typeIdx(0);            // luma off
    w.typeIdx(1);            // chroma band offset
    w.offsets({31, 0, 0, 5}, 31);
    w.encoder.encodeBypass(1); // -31
    w.encoder.encodeBypass(0); // +5
    w.encoder.encodeBypassBins(0, 5);
    w.offsets({0, 0, 0, 0}, 31); // Cr band offset, all zero: no signs
    w.encoder.encodeBypassBins(31, 5);

    const SaoCtuParams p = parse(w.finish(), false, false, kAllEnabled, 10);
    EXPECT_EQ(p.components[0].mode, 0);
    EXPECT_EQ(p.components[1].mode, 1);
    EXPECT_EQ(p.components[1].type, 4);
    expectOffsets(p.components[1], {{0, -31}, {3, 5}});
    EXPECT_EQ(p.components[2].mode, 1);
    EXPECT_EQ(p.components[2].auxiliary, 31);
    expectOffsets(p.components[2], {});
}
