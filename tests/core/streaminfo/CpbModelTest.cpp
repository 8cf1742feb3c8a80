// Coded picture buffer fullness on hand-computed fixtures: 8000 bit/s CBR,
// first removal at 0.5 s, then one every 0.1 s.
//   sizes 4000, 400, 1200, 400: arrivals [0, .5] [.5, .55] [.55, .7] [.7, .75];
//   fullness before/after each removal: 4000/0, 800/400, 1200/0, 400/0.
//   sizes 4000, 1600, 400: the second unit arrives until 0.7 but leaves at
//   0.6, the third arrives until 0.75 but leaves at 0.7 (both underflow);
//   before/after: 4000/0, 800/0 (clamped), 0/0.
//   a 3000-bit buffer cannot hold the first unit's 4000 bits; sizes 4000,
//   400: before/after 4000/0, 400/0.

#include <gtest/gtest.h>

#include "streaminfo/CpbModel.h"

namespace {

struct CpbCase {
    const char* name;
    std::vector<uint64_t> bits;
    double size;
    std::vector<double> before, after;
    std::vector<uint32_t> underflows, overflows;
};

TEST(CpbModel, HandComputedCbrCurves)
{
    const CpbCase cases[] = {
        { "steady", { 4000, 400, 1200, 400 }, 8000, { 4000, 800, 1200, 400 }, { 0, 400, 0, 0 }, {}, {} },
        { "late units", { 4000, 1600, 400 }, 8000, { 4000, 800, 0 }, { 0, 0, 0 }, { 1, 2 }, {} },
        { "small buffer", { 4000, 400 }, 3000, { 4000, 400 }, { 0, 0 }, {}, { 0 } },
    };
    for (const CpbCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CpbUnit> units;
        for (size_t n = 0; n < c.bits.size(); n++)
            units.push_back({ c.bits[n], 0.5 + 0.1 * double(n), 0 });
        const CpbResult result = simulateCpb(units, 8000, c.size, true);
        ASSERT_EQ(result.curve.size(), 2 * c.bits.size());
        for (size_t n = 0; n < c.bits.size(); n++) {
            EXPECT_NEAR(result.curve[2 * n].time, 0.5 + 0.1 * double(n), 1e-9);
            EXPECT_NEAR(result.curve[2 * n].bits, c.before[n], 1e-6) << n;
            EXPECT_NEAR(result.curve[2 * n + 1].bits, c.after[n], 1e-6) << n;
        }
        EXPECT_EQ(result.underflows, c.underflows);
        EXPECT_EQ(result.overflows, c.overflows);
    }
}

// A variable rate waits for each unit's earliest arrival: 1000 bits due at
// 1.0 s with 0.5 s of delay arrive over [0.5, 0.625] at 8000 bit/s.
TEST(CpbModel, VariableRateWaitsForEarliestArrival)
{
    const std::vector<CpbUnit> units = { { 2000, 0.5, 0.0 }, { 1000, 1.0, 0.5 } };
    const CpbResult result = simulateCpb(units, 8000, 8000, false);
    ASSERT_EQ(result.arrivalEnd.size(), 2u);
    EXPECT_NEAR(result.arrivalEnd[0], 0.25, 1e-9);
    EXPECT_NEAR(result.arrivalEnd[1], 0.625, 1e-9);
    EXPECT_NEAR(result.curve[2].bits, 1000, 1e-6);
    EXPECT_TRUE(result.underflows.empty());
}

} // namespace
