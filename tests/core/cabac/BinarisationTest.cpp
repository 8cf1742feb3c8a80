/*
 * Round-trips binarised values through CabacTestEncoder and TDecSbac. Each test encodes a list of
 * values and closes the segment with finishSegment. It then builds a Parser on the bytes with
 * matching initial contexts and decodes the list in the same order. A trailing bypass marker
 * checks that the decoder stops on exactly the encoder's last bin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "core/cabac/CabacTestEncoder.h"
#include "dec/TComInputBitstream.h"
#include "dec/TDecBinCABAC.h"
#include "dec/TDecSbac.h"

using cabactest::CabacTestEncoder;
using cabactest::EncoderContext;

namespace {

// A parser started on the given bytes whose first pool contexts take the
// encoder's initial states.
struct Parser {
    TComInputBitstream bitstream;
    TDecBinCABAC engine;
    TDecSbac sbac;

    // resetContexts runs first so that it cannot wipe the overrides in the loop; contexts past
    // initial.size() keep their reset values.
    Parser(const std::vector<uint8_t>& bytes, const std::vector<EncoderContext>& initial)
    {
        bitstream.payload() = bytes;
        bitstream.payload().shrink_to_fit();
        sbac.setEngine(&engine);
        sbac.setBitstream(&bitstream);
        sbac.resetContexts(2, 26, false);
        for (size_t i = 0; i < initial.size(); i++)
            sbac.contexts()[i].state = initial[i].stateByte();
    }
};

TEST(TDecSbacBinarisation, TruncatedUnaryForEveryValueUpToCMax)
{
    std::mt19937 rng(7);
    std::vector<EncoderContext> contexts(3);
    contexts[0] = {20, 1};
    contexts[1] = {5, 0};
    contexts[2] = {40, 1};
    const std::vector<EncoderContext> initial = contexts;

    struct Item { uint32_t value, cMax; int offset; };
    std::vector<Item> items;
    for (int offset : {0, 1, 2})
        for (uint32_t cMax = 0; cMax <= 7; cMax++)
            for (uint32_t value = 0; value <= cMax; value++)
                items.push_back({value, cMax, offset});
    // The fixed seed makes the shuffled order, and so any failure, reproducible, while cMax values
    // and offsets are mixed over the shared contexts.
    std::shuffle(items.begin(), items.end(), rng);

    CabacTestEncoder enc;
    for (const Item& it : items)
        enc.encodeTruncatedUnary(contexts.data(), it.offset, it.value, it.cMax);
    enc.encodeBypass(1); // a marker right after the last code
    enc.finishSegment();

    Parser p(enc.bytes(), initial);
    for (const Item& it : items) {
        // The value starts at 99, which is above every cMax here, so a call that leaves value
        // unset cannot pass.
        uint32_t value = 99;
        p.sbac.readTruncatedUnary(value, p.sbac.contexts(), it.offset, it.cMax);
        ASSERT_EQ(value, it.value) << "cMax " << it.cMax << " offset " << it.offset;
    }
    EXPECT_EQ(p.sbac.decodeBypassBin(), 1u);
    // After every bin, the decoder's contexts must have adapted to the same states as the
    // encoder's.
    for (size_t i = 0; i < contexts.size(); i++)
        EXPECT_EQ(p.sbac.contexts()[i].state, contexts[i].stateByte());
}

TEST(TDecSbacBinarisation, ExpGolombBypassOfOrders0To4)
{
    // The values include pairs on both sides of powers of two, such as 15 and 16, and 2^20 for
    // long prefixes, each coded at every order k from 0 to 4.
    const uint32_t values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 31, 100, 1000, 32767, 65536, 1u << 20};
    std::vector<std::pair<uint32_t, int>> items;
    for (int k = 0; k <= 4; k++)
        for (uint32_t v : values)
            items.push_back({v, k});

    CabacTestEncoder enc;
    for (const auto& [v, k] : items)
        enc.encodeExpGolomb(v, k);
    enc.encodeBypassBins(0x5, 3);
    enc.finishSegment();

    Parser p(enc.bytes(), {});
    for (const auto& [v, k] : items) {
        uint32_t value = 0;
        p.sbac.readExpGolombBypass(value, uint32_t(k));
        ASSERT_EQ(value, v) << "k " << k;
    }
    // 0x5 in three bins is 101, so a shift of one bin either way reads a different value.
    EXPECT_EQ(p.sbac.decodeBypassBins(3), 0x5u);
}

TEST(TDecSbacBinarisation, EndlessExpGolombPrefixStopsInsideThePayload)
{
    Parser p(std::vector<uint8_t>(16, 0xFF), {});
    uint32_t value = 0;
    // The payload is sixteen 0xFF bytes; both reads must end with the position no further than the
    // payload's end.
    p.sbac.readExpGolombBypass(value, 0);
    p.sbac.readExpGolombBypass(value, 3);
    EXPECT_LE(p.bitstream.bytePosition(), 16u);
}

} // namespace
