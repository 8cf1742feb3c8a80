/*
 * Round-trips residual_coding between a test-side encoder and the decoder's parser. Blocks are
 * written with ResidualTestEncoder into one arithmetic-coded stream and read back with
 * parseResidualCoding, from a Parser whose contexts start in the same states as the encoder's
 * pool. Each round trip checks the decoded levels, the transform-skip and RDPCM results, and the
 * coded width and height. A trailing bypass marker shows that both sides consumed the same bins,
 * and the final context states and Rice statistics must match. Further tests cover the level
 * binarisations, cross-component prediction, scan selection, sign hiding and the decoding of
 * random bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/ScanOrder.h"
#include "core/residual/ResidualTestEncoder.h"
#include "dec/ResidualCoding.h"
#include "dec/TComInputBitstream.h"
#include "dec/TDecBinCABAC.h"
#include "dec/TDecSbac.h"

using cabactest::CabacTestEncoder;
using cabactest::EncoderContext;
using residualtest::BlockChoice;
using residualtest::ResidualTestEncoder;

namespace {

// One test block. coeff holds (1 << log2Size) squared levels in raster order, index y * size + x.
// choice carries the encoder decisions that the levels alone do not fix.
struct Block {
    ResidualCodingParams params;
    BlockChoice choice;
    std::vector<int32_t> coeff;
};

// A parser over the bytes, its contexts initialised for a P slice at QP 32;
// the encoder starts from the same context states.
struct Parser {
    TComInputBitstream bitstream;
    TDecBinCABAC engine;
    TDecSbac sbac;

    explicit Parser(const std::vector<uint8_t>& bytes)
    {
        // The payload gets its own copy of the bytes, so the caller's vector can go out of scope
        // while parsing.
        bitstream.payload() = bytes;
        bitstream.payload().shrink_to_fit();
        sbac.setEngine(&engine);
        sbac.setBitstream(&bitstream);
        sbac.resetContexts(1, 32, false);
    }
};

// Builds the encoder's context pool from a freshly reset decoder, so both sides begin in identical
// probability states. Only the contexts are read from this parser; its two bytes are never parsed
// here.
std::vector<EncoderContext> initialPool()
{
    Parser p({ 0, 0 });
    std::vector<EncoderContext> pool(kNumContexts);
    for (int i = 0; i < kNumContexts; i++) {
        pool[i].pStateIdx = p.sbac.contexts()[i].pStateIdx();
        pool[i].valMps = p.sbac.contexts()[i].valMps();
    }
    return pool;
}

// Draws a non-zero level of either sign, biased towards small magnitudes. About 55% of draws are
// 1, 20% are 2, 10% fall in 3..7, 10% in 8..207 and 5% in 1..maxAbs. For example r = 80 gives 3 +
// rng() % 5.
int32_t randomLevel(std::mt19937& rng, int32_t maxAbs)
{
    const int r = int(rng() % 100);
    int32_t mag;
    if (r < 55)
        mag = 1;
    else if (r < 75)
        mag = 2;
    else if (r < 85)
        mag = 3 + int32_t(rng() % 5);
    else if (r < 95)
        mag = 8 + int32_t(rng() % 200);
    else
        mag = 1 + int32_t(rng() % uint32_t(maxAbs));
    return (rng() & 1) ? -mag : mag;
}

// Draws every tool flag independently, so any combination can occur, including settings under
// which the flag has no effect. log2Size covers 2..5 (4x4 to 32x32).
Block randomBlock(std::mt19937& rng)
{
    Block b;
    ResidualCodingParams& p = b.params;
    p.log2Size = 2 + int(rng() % 4);
    p.isChroma = rng() % 3 == 0;
    p.isIntra = rng() % 2 == 0;
    p.intraMode = int(rng() % 35);
    // Horizontal and vertical scans (scanType 1 and 2) are drawn only for intra blocks of 4x4 or
    // 8x8; every other block uses the diagonal scan 0.
    p.scanType = p.log2Size <= 3 && p.isIntra ? int(rng() % 3) : 0;
    p.cuTransquantBypass = rng() % 6 == 0;
    p.transformSkipEnabled = rng() % 2 == 0;
    p.log2MaxTransformSkipSize = 2 + int(rng() % 4);
    p.signDataHidingEnabled = rng() % 2 == 0;
    p.implicitRdpcmEnabled = rng() % 2 == 0;
    p.explicitRdpcmEnabled = rng() % 2 == 0;
    p.transformSkipContextEnabled = rng() % 2 == 0;
    p.extendedPrecision = rng() % 4 == 0;
    p.persistentRiceAdaptation = rng() % 2 == 0;
    p.cabacBypassAlignment = rng() % 3 == 0;
    // This yields 16 with extended precision, otherwise 8 or 10; the conditional binds before the
    // addition.
    p.bitDepth = p.extendedPrecision ? 16 : 8 + 2 * int(rng() % 2);
    b.choice.transformSkip = rng() % 2 == 0;
    b.choice.explicitRdpcm = rng() % 2 == 0;
    b.choice.rdpcmVertical = rng() % 2 == 0;

    const int size = 1 << p.log2Size;
    // The magnitude limit fits the coded range: with extended precision and bitDepth 16, log2Range
    // is max(15, 22) = 22, so 2^22 - 1 is allowed; otherwise the range is 15 bits.
    const int32_t maxAbs = p.extendedPrecision ? (1 << 22) - 1 : 32767;
    b.coeff.assign(size * size, 0);
    const int density = 1 + int(rng() % 100);
    // Mostly low-frequency content, sometimes spread over the whole block.
    const bool spread = rng() % 3 == 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // With spread the reach is 2 * size, which exceeds the largest x + y (2 * size - 2),
            // so the whole block is eligible. Otherwise, for example, a 16x16 block only fills
            // positions with x + y < 8.
            const int reach = spread ? size * 2 : std::max(4, size / 2);
            if (x + y < reach && int(rng() % 100) < density)
                b.coeff[y * size + x] = randomLevel(rng, maxAbs);
        }
    // residual_coding always codes a last significant position, and the encoder looks that
    // position up, so every block needs at least one non-zero level.
    if (std::all_of(b.coeff.begin(), b.coeff.end(), [](int32_t c) { return c == 0; }))
        b.coeff[rng() % b.coeff.size()] = randomLevel(rng, maxAbs);
    // Done last, after all levels are drawn, because the parity adjustment depends on every level
    // in each sub-block.
    residualtest::matchHiddenSigns(p, b.choice, b.coeff);
    return b;
}

// True when transform_skip_flag is present in the stream. This is the same condition the encoder
// uses before writing the flag.
bool tsCoded(const ResidualCodingParams& p)
{
    return p.transformSkipEnabled && !p.cuTransquantBypass && p.log2Size <= p.log2MaxTransformSkipSize;
}

// Expected rdpcmMode: 0 for none, 1 for horizontal and 2 for vertical. Only an explicit flag on an
// inter block, coded with transform skip or bypass, gives a non-zero value here.
int expectedRdpcm(const Block& b)
{
    const ResidualCodingParams& p = b.params;
    const bool ts = tsCoded(p) && b.choice.transformSkip;
    if (p.isIntra || !p.explicitRdpcmEnabled || !(ts || p.cuTransquantBypass) || !b.choice.explicitRdpcm)
        return 0;
    return b.choice.rdpcmVertical ? 2 : 1;
}

// Codes blocks back to back in one stream (contexts and Rice statistics
// carry over), then decodes and compares everything.
void roundTrip(const std::vector<Block>& blocks, const uint32_t (&initialStats)[4])
{
    std::vector<EncoderContext> pool = initialPool();
    CabacTestEncoder enc;
    ResidualTestEncoder writer(enc, pool);
    // Encoder statistics use sbType = 2 * luma + skip; the decoder's index is
    // 2 * chroma + skip.
    const int toEncoder[4] = { 2, 3, 0, 1 };
    for (int i = 0; i < 4; i++)
        writer.statCoeff[toEncoder[i]] = initialStats[i];
    for (const Block& b : blocks)
        writer.encode(b.params, b.coeff, b.choice);
    // A marker of six bypass bins after the last block. Reading it back at the end only works if
    // the decoder stopped exactly where the encoder did.
    enc.encodeBypassBins(0x2D, 6);
    enc.finishSegment();

    Parser parser(enc.bytes());
    for (int i = 0; i < 4; i++)
        parser.sbac.riceStatistic(i) = initialStats[i];
    for (size_t n = 0; n < blocks.size(); n++) {
        const Block& b = blocks[n];
        // Pre-filled with a value that random blocks cannot reach here, so any position the parser
        // leaves unwritten shows up as a mismatch.
        std::vector<TCoeff> decoded(b.coeff.size(), 12345);
        const ResidualCodingResult result = parseResidualCoding(parser.sbac, b.params, decoded.data());
        ASSERT_EQ(decoded, b.coeff) << "block " << n << " log2 " << b.params.log2Size << " scan "
                                    << b.params.scanType;
        ASSERT_EQ(result.transformSkip, tsCoded(b.params) && b.choice.transformSkip) << "block " << n;
        ASSERT_EQ(result.rdpcmMode, expectedRdpcm(b)) << "block " << n;
        // Columns and rows up to the last non-zero level in each direction.
        const int size = 1 << b.params.log2Size;
        int width = 0, height = 0;
        // Example: a 4x4 block whose only non-zero level is at i = 6 (x = 2, y = 1) gives width 3
        // and height 2.
        for (int i = 0; i < size * size; i++) {
            if (b.coeff[size_t(i)] != 0) {
                width = std::max(width, i % size + 1);
                height = std::max(height, i / size + 1);
            }
        }
        ASSERT_EQ(result.width, width) << "block " << n;
        ASSERT_EQ(result.height, height) << "block " << n;
    }
    EXPECT_EQ(parser.sbac.decodeBypassBins(6), 0x2Du);
    // Both sides adapt their contexts bin by bin, so after the same bins every context must end in
    // the same state.
    for (int i = 0; i < kNumContexts; i++)
        EXPECT_EQ(parser.sbac.contexts()[i].state, pool[i].stateByte()) << "context " << i;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(parser.sbac.riceStatistic(i), writer.statCoeff[toEncoder[i]]) << "statistic " << i;
}

TEST(ResidualCoding, RandomBlocksOverAllToolCombinations)
{
    // 40 seeds of 25 blocks each. The starting Rice statistics are drawn in 0..11, so the initial
    // Rice parameter (statistic / 4) ranges over 0..2.
    for (uint32_t seed = 1; seed <= 40; seed++) {
        std::mt19937 rng(seed);
        std::vector<Block> blocks;
        for (int i = 0; i < 25; i++)
            blocks.push_back(randomBlock(rng));
        const uint32_t stats[4]
            = { uint32_t(rng() % 12), uint32_t(rng() % 12), uint32_t(rng() % 12), uint32_t(rng() % 12) };
        SCOPED_TRACE(seed);
        roundTrip(blocks, stats);
        // A fatal assertion inside roundTrip only leaves that helper, so the loop checks for it
        // and stops at the first failing seed.
        if (HasFatalFailure())
            return;
    }
}

// An inter block of the given size; all other parameters keep the defaults of
// ResidualCodingParams, and the choice keeps its all-false defaults.
Block plainBlock(int log2Size, std::vector<int32_t> coeff)
{
    Block b;
    b.params.log2Size = log2Size;
    b.params.isIntra = false;
    b.coeff = std::move(coeff);
    return b;
}

TEST(ResidualCoding, EdgeCasesOfTheLevelCoding)
{
    const uint32_t noStats[4] = { 0, 0, 0, 0 };
    std::vector<Block> blocks;

    // Only the DC coefficient.
    std::vector<int32_t> dc(16, 0);
    dc[0] = -1;
    blocks.push_back(plainBlock(2, dc));

    // Last position in the far corner of a 32x32 block (longest prefixes
    // and suffixes), every sub-block coded.
    std::vector<int32_t> full(1024, 0);
    // Every 17th position gets a level: 2 where i % 3 is 0 or 2, and -3 where i % 3 is 1. For
    // example, i = 0 gives 2, 17 gives 2 and 34 gives -3.
    for (int i = 0; i < 1024; i += 17)
        full[i] = (i % 3) - 1 ? 2 : -3;
    // Position 1023 is (31, 31). Its prefix 9 equals cMax for 32x32, so no terminating bin is
    // written, and the suffix 31 - 24 = 7 fills three bypass bins.
    full[1023] = 7;
    blocks.push_back(plainBlock(5, full));

    // More than 8 significant levels in one group, all of them large.
    std::vector<int32_t> dense(16);
    // Magnitudes run from 30 up to 30 + 97 * 15 = 1485 with alternating signs. Only the first
    // eight get greater1 flags, so the rest escape from base level 1.
    for (int i = 0; i < 16; i++)
        dense[i] = (i & 1 ? -1 : 1) * (30 + 97 * i);
    blocks.push_back(plainBlock(2, dense));

    // Largest level of the 16-bit range.
    std::vector<int32_t> extreme(16, 0);
    extreme[5] = 32767;
    extreme[0] = -32768 + 1;
    blocks.push_back(plainBlock(2, extreme));

    // Sign hiding: a group spanning more than 4 scan positions, once with an
    // odd and once with an even level sum.
    for (int32_t firstLevel : { -2, 1 }) {
        Block b = plainBlock(3, std::vector<int32_t>(64, 0));
        b.params.signDataHidingEnabled = true;
        // Levels -2 and 1 sum to 3 (odd, matching the negative first sign), while 1 and 1 sum to 2
        // (even, matching the positive sign). matchHiddenSigns therefore leaves both blocks as
        // they are.
        b.coeff[0] = firstLevel;
        b.coeff[3 * 8 + 1] = 1; // scan position 7 of the first group
        residualtest::matchHiddenSigns(b.params, b.choice, b.coeff);
        blocks.push_back(b);
    }

    // Transquant bypass: no sign hiding, no transform_skip_flag.
    {
        Block b = plainBlock(2, { 1, -1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1 });
        b.params.cuTransquantBypass = true;
        b.params.signDataHidingEnabled = true;
        b.params.transformSkipEnabled = true;
        blocks.push_back(b);
    }

    // Aligned escape data.
    {
        // Level 500 forces coeff_abs_level_remaining, so escape data is present and the encoder
        // aligns before the sign bins.
        Block b = plainBlock(3, std::vector<int32_t>(64, 0));
        b.params.cabacBypassAlignment = true;
        b.coeff[0] = 500;
        b.coeff[1] = -3;
        b.coeff[9] = 4;
        blocks.push_back(b);
    }

    // 8x8 intra luma with horizontal and vertical scans.
    for (int mode : { 26, 10 }) {
        Block b = plainBlock(3, std::vector<int32_t>(64, 0));
        b.params.isIntra = true;
        b.params.intraMode = mode;
        // The scan is taken from the same selection function the tests below check, not
        // hard-coded.
        b.params.scanType = coefficientScanType(true, 3, false, 1, mode);
        // Levels at (7, 0), (0, 7) and (1, 1), spread over three different sub-blocks.
        b.coeff[7] = 3;
        b.coeff[56] = -2;
        b.coeff[9] = 1;
        blocks.push_back(b);
    }
    roundTrip(blocks, noStats);
}

TEST(ResidualCoding, SignHidingReadsOneSignFewer)
{
    // Two 4x4 blocks that differ only in sign_data_hiding_enabled_flag. Their
    // coded sizes in bypass bins differ by exactly the hidden sign.
    std::vector<int32_t> coeff(16, 0);
    coeff[0] = -1; // scan position 0
    coeff[3] = 1; // (3, 0): scan position 9
    for (bool hiding : { false, true }) {
        Block b = plainBlock(2, coeff);
        b.params.signDataHidingEnabled = hiding;
        // With hiding on, the levels sum to 2 (even) against a negative first sign, so the first
        // level moves from -1 to -2.
        residualtest::matchHiddenSigns(b.params, b.choice, b.coeff);
        EXPECT_EQ(b.coeff[0], hiding ? -2 : -1); // a negative hidden sign needs an odd sum
        // Decoding with the other setting loses synchronisation with the
        // marker that follows.
        std::vector<EncoderContext> pool = initialPool();
        CabacTestEncoder enc;
        ResidualTestEncoder writer(enc, pool);
        writer.encode(b.params, b.coeff, b.choice);
        // The marker after the block only decodes correctly if the parser read exactly as many
        // sign bins as were written.
        enc.encodeBypassBins(0xA5, 8);
        enc.finishSegment();

        for (bool decodeHiding : { false, true }) {
            Parser parser(enc.bytes());
            Block d = b;
            d.params.signDataHidingEnabled = decodeHiding;
            std::vector<TCoeff> decoded(16);
            parseResidualCoding(parser.sbac, d.params, decoded.data());
            const bool same = decodeHiding == hiding;
            // Both the levels and the marker must come out right for the matching setting, and
            // they must not both come out right for the other setting.
            EXPECT_EQ(same, decoded == b.coeff && parser.sbac.decodeBypassBins(8) == 0xA5u)
                << "hiding " << hiding << " decoded with " << decodeHiding;
        }
    }
}

TEST(ResidualCoding, CoeffAbsLevelRemainingBinarisations)
{
    struct Case {
        bool extended;
        int log2Range;
    };
    // One case without extended precision and three with it, whose log2Range values 15, 18 and 22
    // change the escape prefix limit.
    const Case cases[] = { { false, 15 }, { true, 15 }, { true, 18 }, { true, 22 } };
    for (const Case& c : cases) {
        std::vector<std::pair<uint32_t, uint32_t>> items; // value, k
        const uint32_t maxValue = (1u << c.log2Range) - 1; // largest level of the range
        // For each Rice parameter 0..4 the values include small ones around the k = 0 prefix limit
        // of 4, large ones, and the top of the range, which exercises the longest escapes.
        for (uint32_t k = 0; k <= 4; k++)
            for (uint32_t v : { 0u, 1u, 2u, 3u, 4u, 5u, 11u, 12u, 13u, 40u, 100u, 1000u, 20000u, maxValue / 3,
                     maxValue - 3, maxValue })
                items.push_back({ v, k });
        std::vector<EncoderContext> pool = initialPool();
        CabacTestEncoder enc;
        ResidualTestEncoder writer(enc, pool);
        for (const auto& [v, k] : items)
            writer.encodeRemaining(v, k, c.extended, c.log2Range);
        enc.encodeBypassBins(0x3, 2);
        enc.finishSegment();

        Parser parser(enc.bytes());
        for (const auto& [v, k] : items)
            ASSERT_EQ(readCoeffAbsLevelRemaining(parser.sbac, k, c.extended, c.log2Range), v)
                << "k " << k << " range " << c.log2Range << " extended " << c.extended;
        EXPECT_EQ(parser.sbac.decodeBypassBins(2), 0x3u);
    }
}

TEST(ResidualCoding, CrossComponentPredictionScale)
{
    // Only 0 and signed powers of two up to 8 appear, because the bins below code a magnitude
    // class and a sign, not arbitrary values.
    const int scales[] = { 0, 1, -1, 2, -2, 4, -4, 8, -8 };
    std::vector<EncoderContext> pool = initialPool();
    CabacTestEncoder enc;
    const int ccp = contextSetLayout(kCtxCrossComponentPrediction).offset;
    for (bool cr : { false, true })
        for (int scale : scales) {
            // log2Plus1 is 0 for scale 0; otherwise it is log2 |scale| + 1, capped at 4. For
            // example, 1 gives 1, 4 gives 3 and 8 gives 4.
            int log2Plus1 = 0;
            while (log2Plus1 < 4 && (1 << log2Plus1) <= std::abs(scale))
                log2Plus1++;
            // Each component has five contexts: four for the truncated-unary magnitude bins, then
            // one for the sign. Cr starts five entries after Cb.
            EncoderContext* ctx = &pool[ccp + (cr ? 5 : 0)];
            // Truncated unary with cMax 4: log2Plus1 ones, then a zero unless the maximum was
            // reached. For example, -4 codes 1, 1, 1, 0 and then sign bin 1.
            for (int bin = 0; bin < 4 && bin <= log2Plus1; bin++)
                if (bin < log2Plus1 || log2Plus1 < 4)
                    enc.encodeBin(ctx[bin], bin < log2Plus1);
            if (scale != 0)
                enc.encodeBin(ctx[4], scale < 0);
        }
    enc.finishSegment();

    Parser parser(enc.bytes());
    for (bool cr : { false, true })
        for (int scale : scales)
            EXPECT_EQ(parseCrossComponentPrediction(parser.sbac, cr), scale) << "cr " << cr;
}

TEST(ResidualCoding, ScanTypeFollowsIntraModeForSmallBlocks)
{
    struct Case {
        bool intra;
        int log2;
        bool chroma;
        int format;
        int mode;
        int scan;
    };
    // Each row holds intra, log2 size, chroma, chroma format, intra mode and the expected scan.
    // Intra luma 4x4 and 8x8 modes 22..30 expect horizontal, 6..14 vertical, and others diagonal.
    // The chroma rows vary with size and format.
    const Case cases[] = {
        { true, 2, false, 1, 26, SCAN_HOR },
        { true, 2, false, 1, 22, SCAN_HOR },
        { true, 2, false, 1, 30, SCAN_HOR },
        { true, 2, false, 1, 31, SCAN_DIAG },
        { true, 2, false, 1, 10, SCAN_VER },
        { true, 3, false, 1, 6, SCAN_VER },
        { true, 3, false, 1, 14, SCAN_VER },
        { true, 3, false, 1, 15, SCAN_DIAG },
        { true, 3, false, 1, 1, SCAN_DIAG },
        { true, 4, false, 1, 26, SCAN_DIAG },
        { false, 2, false, 1, 26, SCAN_DIAG },
        { true, 2, true, 1, 10, SCAN_VER },
        { true, 3, true, 1, 10, SCAN_DIAG },
        { true, 3, true, 3, 10, SCAN_VER },
        { true, 3, true, 2, 26, SCAN_DIAG },
    };
    for (const Case& c : cases)
        EXPECT_EQ(coefficientScanType(c.intra, c.log2, c.chroma, c.format, c.mode), c.scan)
            << "intra " << c.intra << " log2 " << c.log2 << " chroma " << c.chroma << " mode " << c.mode;
}

TEST(ResidualCoding, CorruptDataStaysInsideBlockAndRange)
{
    std::mt19937 rng(99);
    for (int trial = 0; trial < 300; trial++) {
        // Between 0 and 63 random bytes. Every third trial uses all 0xFF bytes instead, which
        // pushes the parser towards long unary prefixes.
        std::vector<uint8_t> bytes(rng() % 64);
        for (auto& b : bytes)
            b = uint8_t(trial % 3 == 0 ? 0xFF : rng());
        Parser parser(bytes);
        for (int i = 0; i < 4; i++)
            parser.sbac.riceStatistic(i) = rng() % 200;
        for (int block = 0; block < 4; block++) {
            Block b = randomBlock(rng);
            std::vector<TCoeff> decoded(b.coeff.size());
            parseResidualCoding(parser.sbac, b.params, decoded.data());
            // The same range the encoder uses: 22 bits for extended precision at bitDepth 16,
            // otherwise 15. Every decoded level must stay within it, whatever the bytes.
            const int range = b.params.extendedPrecision ? std::max(15, b.params.bitDepth + 6) : 15;
            for (TCoeff c : decoded) {
                ASSERT_GE(c, -(1 << range));
                ASSERT_LE(c, (1 << range) - 1);
            }
        }
        // However the blocks are parsed, the reader must not report a position past the payload's
        // end.
        ASSERT_LE(parser.bitstream.bytePosition(), bytes.size());
    }
}

} // namespace
