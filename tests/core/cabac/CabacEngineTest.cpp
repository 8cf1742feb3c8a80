/*
 * Checks TDecBinCABAC against CabacTestEncoder by replaying random operation lists. Harness gives
 * the encoder and the decoder the same random context states, and encode turns an Op list into
 * bytes. decode replays the list on a fresh engine, which must yield the same bins and a final
 * terminating 1; where tested, the adapted context states must also match. Other cases drive the
 * engine directly to cover bypass runs at every register phase, aligned bypass, a PCM-style
 * restart after a terminating bin, state copied between engines, and truncated or zero-padded
 * payloads.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/cabac/CabacTestEncoder.h"
#include "dec/TComInputBitstream.h"
#include "dec/TDecBinCABAC.h"

using cabactest::CabacTestEncoder;
using cabactest::EncoderContext;

namespace {

// One engine operation with the bins it carries, replayed on both sides.
struct Op {
    // Align carries no bin; its value stays 0, which matches the 0 that decode leaves in got, so
    // Align is never reported as a mismatch.
    enum Kind { Regular, Bypass, BypassRun, Align, Terminate } kind;
    int context = 0;     // Regular
    // For BypassRun, the low count bits hold the whole run, and it is compared as one word with
    // what decodeBypassBins returns.
    uint32_t value = 0;  // bin(s)
    int count = 1;       // BypassRun
};

struct Harness {
    std::vector<EncoderContext> encoderContexts;
    std::vector<CabacContext> decoderContexts;

    // States are drawn from 0 to 62 and MPS from 0 to 1, and stateByte converts each encoder
    // context so that both sides start alike. Harnesses built from generators with the same seed
    // get the same states.
    explicit Harness(std::mt19937& rng, int numContexts)
    {
        std::uniform_int_distribution<int> state(0, 62), mps(0, 1);
        for (int i = 0; i < numContexts; i++) {
            EncoderContext ctx;
            ctx.pStateIdx = state(rng);
            ctx.valMps = mps(rng);
            encoderContexts.push_back(ctx);
            CabacContext dec;
            dec.state = ctx.stateByte();
            decoderContexts.push_back(dec);
        }
    }

    std::vector<uint8_t> encode(const std::vector<Op>& ops)
    {
        CabacTestEncoder enc;
        for (const Op& op : ops) {
            // Ops are coded strictly in list order and decode walks the same order, because any
            // reordering changes the arithmetic state.
            switch (op.kind) {
            case Op::Regular: enc.encodeBin(encoderContexts[op.context], int(op.value)); break;
            case Op::Bypass: enc.encodeBypass(int(op.value)); break;
            case Op::BypassRun: enc.encodeBypassBins(op.value, op.count); break;
            case Op::Align: enc.alignBypass(); break;
            case Op::Terminate: enc.encodeTerminate(int(op.value)); break;
            }
        }
        // finishSegment writes the end-of-segment terminating 1 that decode checks when expectEnd
        // is set.
        enc.finishSegment();
        return enc.bytes();
    }

    // Decodes ops from bytes; returns the index of the first op whose
    // decoded bins differ, or ops.size().
    size_t decode(const std::vector<Op>& ops, TComInputBitstream& bs, bool expectEnd = true)
    {
        TDecBinCABAC engine;
        engine.attachBitstream(&bs);
        engine.start();
        // Each call builds a new engine at the stream's current position, while decoderContexts
        // persist across calls and adapt in place.
        for (size_t i = 0; i < ops.size(); i++) {
            const Op& op = ops[i];
            uint32_t got = 0;
            switch (op.kind) {
            case Op::Regular: engine.decodeRegularBin(got, decoderContexts[op.context]); break;
            case Op::Bypass: engine.decodeBypassBin(got); break;
            case Op::BypassRun: engine.decodeBypassBins(got, op.count); break;
            case Op::Align: engine.alignBypass(); break;
            case Op::Terminate: engine.decodeTerminatingBin(got); break;
            }
            if (got != op.value)
                return i;
        }
        if (expectEnd) {
            uint32_t end = 0;
            engine.decodeTerminatingBin(end);
            // Returning ops.size() + 1 tells a missing end bin apart from a mismatch at an index
            // and from a clean pass.
            if (end != 1)
                return ops.size() + 1;
        }
        return ops.size();
    }
};

TComInputBitstream bitstreamOf(const std::vector<uint8_t>& bytes)
{
    TComInputBitstream bs;
    bs.payload() = bytes;
    bs.payload().shrink_to_fit();
    return bs;
}

std::vector<Op> randomOps(std::mt19937& rng, int n, int numContexts, bool withBypass, bool withAlign)
{
    std::vector<Op> ops;
    // kind picks the op type from ten equal slots. Slots 7 and 8 give bypass bins and bypass runs
    // only when withBypass is set, and slot 9 gives an aligned run or a terminating 0. Every other
    // slot gives a regular bin, so without bypass 9 ops in 10 are regular.
    std::uniform_int_distribution<int> kind(0, 9), ctx(0, numContexts - 1), bit(0, 1), run(1, 32);
    std::uniform_int_distribution<uint32_t> word;
    // Skewed bins so that contexts adapt to both very probable and improbable
    // symbols.
    std::bernoulli_distribution skew(0.85);
    for (int i = 0; i < n; i++) {
        const int k = kind(rng);
        Op op{Op::Regular};
        if (withBypass && k == 7) {
            op.kind = Op::Bypass;
            op.value = uint32_t(bit(rng));
        } else if (withBypass && k == 8) {
            op.kind = Op::BypassRun;
            op.count = run(rng);
            // Shifting 1u by 32 is undefined, so a 32-bin run takes the whole word; a count of 5
            // masks with 0x1F.
            op.value = op.count == 32 ? word(rng) : word(rng) & ((1u << op.count) - 1);
        } else if (k == 9) {
            if (withAlign) {
                // An aligned run is pushed as two ops, Align and then the run, so this draw adds
                // two entries to the list.
                ops.push_back(Op{Op::Align});
                op.kind = Op::BypassRun;
                op.count = run(rng);
                op.value = op.count == 32 ? word(rng) : word(rng) & ((1u << op.count) - 1);
            } else {
                op.kind = Op::Terminate;
                // Terminating bins in the random lists are always 0; a 1 appears only from
                // finishSegment and in the PCM case.
                op.value = 0;
            }
        } else {
            op.context = ctx(rng);
            op.value = uint32_t(skew(rng) ? (ctx(rng) & 1) : bit(rng));
        }
        ops.push_back(op);
    }
    return ops;
}

TEST(TDecBinCABAC, RegularBinsMatchTheEncoderAndAdaptContextsAlike)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        Harness h(rng, 24);
        const auto ops = randomOps(rng, 6000, 24, false, false);
        auto bs = bitstreamOf(h.encode(ops));
        // Without bypass or align, these lists hold only regular bins and terminating zeros.
        ASSERT_EQ(h.decode(ops, bs), ops.size()) << "seed " << seed;
        for (size_t i = 0; i < h.decoderContexts.size(); i++)
            EXPECT_EQ(h.decoderContexts[i].state, h.encoderContexts[i].stateByte()) << "context " << i;
        // The stop bit sits in the last byte: the engine has consumed it all.
        EXPECT_EQ(bs.bytePosition(), bs.payload().size());
    }
}

TEST(TDecBinCABAC, MixedRegularBypassAndTerminatingBins)
{
    for (uint32_t seed : {10u, 11u, 12u}) {
        std::mt19937 rng(seed);
        Harness h(rng, 8);
        const auto ops = randomOps(rng, 4000, 8, true, false);
        auto bs = bitstreamOf(h.encode(ops));
        EXPECT_EQ(h.decode(ops, bs), ops.size()) << "seed " << seed;
        EXPECT_EQ(bs.bytePosition(), bs.payload().size());
    }
}

TEST(TDecBinCABAC, BypassRunsOfEveryLengthFromEveryRegisterPhase)
{
    // Runs of 1..32 bins, each preceded by 0..8 single bypass bins so that
    // runs begin at every position of the byte refill cycle.
    std::mt19937 rng(20);
    std::uniform_int_distribution<uint32_t> word;
    std::vector<Op> ops;
    Harness h(rng, 1);
    // Thirty-two lengths times nine lead-ins gives 288 runs in one stream.
    for (int count = 1; count <= 32; count++) {
        for (int lead = 0; lead <= 8; lead++) {
            for (int i = 0; i < lead; i++)
                ops.push_back(Op{Op::Bypass, 0, word(rng) & 1});
            Op run{Op::BypassRun};
            run.count = count;
            run.value = count == 32 ? word(rng) : word(rng) & ((1u << count) - 1);
            ops.push_back(run);
            // A regular bin after each run checks that the engine goes back to regular decoding
            // with its register intact.
            ops.push_back(Op{Op::Regular, 0, word(rng) & 1});
        }
    }
    auto bs = bitstreamOf(h.encode(ops));
    EXPECT_EQ(h.decode(ops, bs), ops.size());
}

TEST(TDecBinCABAC, AlignedBypassGivesTheBinsOfPlainBypassAtRange256)
{
    // The encoder codes the bins after alignment as ordinary bypass bins with
    // a range of 256; the decoder reads them through its aligned path.
    for (uint32_t seed : {30u, 31u, 32u}) {
        std::mt19937 rng(seed);
        Harness h(rng, 8);
        auto ops = randomOps(rng, 3000, 8, true, true);
        // Single aligned bins as well.
        ops.push_back(Op{Op::Align});
        for (int i = 0; i < 20; i++)
            ops.push_back(Op{Op::Bypass, 0, uint32_t(rng() & 1)});
        auto bs = bitstreamOf(h.encode(ops));
        EXPECT_EQ(h.decode(ops, bs), ops.size()) << "seed " << seed;
    }
}

TEST(TDecBinCABAC, TerminateThenPcmSamplesStartAtTheNextByte)
{
    // pcm_flag-like sequence: bins, a terminating 1, zero bits to the byte
    // boundary, raw samples, a restarted engine, more bins. Varying the number
    // of leading bins also produces flushes that end exactly on a boundary.
    int endedOnBoundary = 0, neededPadding = 0;
    for (int lead = 0; lead < 40; lead++) {
        std::mt19937 rng(100 + lead);
        Harness h(rng, 4);
        const auto before = randomOps(rng, lead, 4, true, false);
        const auto after = randomOps(rng, 50, 4, true, false);
        std::vector<uint32_t> samples;
        for (int i = 0; i < 8; i++)
            samples.push_back(rng() & 0x3FF); // 10-bit samples filling 10 bytes

        // The encoder adapts a copy, which leaves h.encoderContexts at the start states; the
        // decoder adapts h.decoderContexts, which started equal to them.
        std::vector<EncoderContext> encoderContexts = h.encoderContexts;
        CabacTestEncoder enc;
        for (const Op& op : before) {
            if (op.kind == Op::Regular) enc.encodeBin(encoderContexts[op.context], int(op.value));
            else if (op.kind == Op::Bypass) enc.encodeBypass(int(op.value));
            else if (op.kind == Op::BypassRun) enc.encodeBypassBins(op.value, op.count);
            else if (op.kind == Op::Terminate) enc.encodeTerminate(0);
        }
        // The terminating 1 closes this arithmetic segment. The following count records whether
        // its flush already ended on a byte boundary, and both counts must be non-zero at the end
        // so that each case was exercised.
        enc.encodeTerminate(1);
        (enc.writer().aligned() ? endedOnBoundary : neededPadding)++;
        enc.writer().alignWithZeros();
        // The byte index where the samples begin after zero padding; the decoder's position must
        // equal it once the decoder reads the terminating 1.
        const uint64_t pcmStart = enc.writer().bitCount() / 8;
        // Eight 10-bit samples make 80 bits, or ten whole bytes, so the restarted coder begins on
        // a byte boundary.
        for (uint32_t s : samples)
            enc.writer().put(s, 10);
        // init restarts the arithmetic coder after the raw samples, and the decoder mirrors this
        // with start at the same byte.
        enc.init();
        for (const Op& op : after) {
            if (op.kind == Op::Regular) enc.encodeBin(encoderContexts[op.context], int(op.value));
            else if (op.kind == Op::Bypass) enc.encodeBypass(int(op.value));
            else if (op.kind == Op::BypassRun) enc.encodeBypassBins(op.value, op.count);
            else if (op.kind == Op::Terminate) enc.encodeTerminate(0);
        }
        enc.finishSegment();

        auto bs = bitstreamOf(enc.bytes());
        TDecBinCABAC engine;
        engine.attachBitstream(&bs);
        engine.start();
        auto decodeOps = [&](const std::vector<Op>& ops) {
            for (const Op& op : ops) {
                uint32_t got = 0;
                if (op.kind == Op::Regular) engine.decodeRegularBin(got, h.decoderContexts[op.context]);
                else if (op.kind == Op::Bypass) engine.decodeBypassBin(got);
                else if (op.kind == Op::BypassRun) engine.decodeBypassBins(got, op.count);
                else if (op.kind == Op::Terminate) engine.decodeTerminatingBin(got);
                ASSERT_EQ(got, op.value);
            }
        };
        decodeOps(before);
        uint32_t pcmFlag = 0;
        engine.decodeTerminatingBin(pcmFlag);
        ASSERT_EQ(pcmFlag, 1u) << "lead " << lead;
        EXPECT_EQ(bs.bytePosition(), pcmStart) << "lead " << lead;
        for (uint32_t s : samples) {
            uint32_t got = 0;
            // Samples come straight from the stream as raw bits, matching writer().put on the
            // encoder side.
            engine.readPcmBits(10, got);
            EXPECT_EQ(got, s);
        }
        // start again resumes decoding at the byte after the samples.
        engine.start();
        decodeOps(after);
        uint32_t end = 0;
        engine.decodeTerminatingBin(end);
        EXPECT_EQ(end, 1u);
        EXPECT_EQ(bs.bytePosition(), bs.payload().size());
    }
    EXPECT_GT(endedOnBoundary, 0);
    EXPECT_GT(neededPadding, 0);
}

TEST(TDecBinCABAC, CopiedStateContinuesTheSameDecode)
{
    std::mt19937 rng(40);
    Harness h(rng, 6);
    const auto ops = randomOps(rng, 800, 6, true, false);
    auto bs = bitstreamOf(h.encode(ops));

    TDecBinCABAC first;
    first.attachBitstream(&bs);
    first.start();
    // One context vector serves both engines, so the adapted states carry over along with the
    // engine state.
    std::vector<CabacContext> contexts = h.decoderContexts;
    uint32_t bin;
    // Align is off in this list, so the final else handles only terminating bins.
    for (size_t i = 0; i < 400; i++) {
        const Op& op = ops[i];
        if (op.kind == Op::Regular) first.decodeRegularBin(bin, contexts[op.context]);
        else if (op.kind == Op::Bypass) first.decodeBypassBin(bin);
        else if (op.kind == Op::BypassRun) first.decodeBypassBins(bin, op.count);
        else first.decodeTerminatingBin(bin);
    }
    TDecBinCABAC second;
    second.attachBitstream(&bs);
    // second skips start and takes first's engine state, then continues at op 400 on the same
    // stream.
    second.copyState(first);
    for (size_t i = 400; i < ops.size(); i++) {
        const Op& op = ops[i];
        uint32_t got = 0;
        if (op.kind == Op::Regular) second.decodeRegularBin(got, contexts[op.context]);
        else if (op.kind == Op::Bypass) second.decodeBypassBin(got);
        else if (op.kind == Op::BypassRun) second.decodeBypassBins(got, op.count);
        else second.decodeTerminatingBin(got);
        ASSERT_EQ(got, op.value) << "op " << i;
    }
}

TEST(TDecBinCABAC, ExhaustedStreamReadsAsZeroBytesAndStaysInBounds)
{
    std::mt19937 rng(50);
    Harness reference(rng, 8);
    const auto ops = randomOps(rng, 1500, 8, true, true);
    const std::vector<uint8_t> full = reference.encode(ops);

    // Zero bytes after the data change nothing: the engine supplies them
    // itself once the payload ends.
    std::vector<uint8_t> padded = full;
    padded.insert(padded.end(), 8, 0);
    // Three generators seeded 50 repeat the draws that built reference's contexts, so a, b and c
    // start from the same states as the encoder.
    std::mt19937 rngA(50), rngB(50);
    Harness a(rngA, 8), b(rngB, 8);
    auto bsPadded = bitstreamOf(padded);
    auto bsFull = bitstreamOf(full);
    EXPECT_EQ(a.decode(ops, bsPadded), ops.size());
    EXPECT_EQ(b.decode(ops, bsFull), ops.size());
    // Decoding the padded and the unpadded stream must leave every context in the same state.
    for (size_t i = 0; i < a.decoderContexts.size(); i++)
        EXPECT_EQ(a.decoderContexts[i].state, b.decoderContexts[i].state);

    // Cut streams (down to empty) decode to the end without leaving the
    // payload; the run of bins decoded before the cut still matches.
    for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(3), full.size() / 3, full.size() / 2, full.size() - 1}) {
        std::mt19937 rngC(50);
        Harness c(rngC, 8);
        std::vector<uint8_t> truncated(full.begin(), full.begin() + cut);
        auto bs = bitstreamOf(truncated);
        // expectEnd is off because a cut stream cannot be expected to hold the end bin; matched is
        // the index of the first bin that differs.
        const size_t matched = c.decode(ops, bs, false);
        // Even when the stream is cut to zero bytes, the position never passes the payload's end.
        EXPECT_LE(bs.bytePosition(), truncated.size());
        if (cut >= full.size() / 2) {
            // With at least half of the bytes present, more than a quarter of the ops must decode
            // before the first mismatch.
            EXPECT_GT(matched, ops.size() / 4) << "cut " << cut;
        }
    }
}

} // namespace
