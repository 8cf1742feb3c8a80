// Storage by id with changed flags, lookup, and activation with its messages.

#include <gtest/gtest.h>

#include "dec/ParameterSetManager.h"

namespace {

std::unique_ptr<TComVPS> makeVps(int id)
{
    auto vps = std::make_unique<TComVPS>();
    vps->vpsId = id;
    return vps;
}

// Writes one record row named firstRow, holding vpsId, so a test can tell apart two objects stored
// under the same id by record.name(0).
std::unique_ptr<TComSPS> makeSps(int id, int vpsId, const char* firstRow = "sps_video_parameter_set_id")
{
    auto sps = std::make_unique<TComSPS>();
    sps->spsId = id;
    sps->vpsId = vpsId;
    sps->record.append(firstRow, uint32_t(vpsId));
    return sps;
}

std::unique_ptr<TComPPS> makePps(int id, int spsId)
{
    auto pps = std::make_unique<TComPPS>();
    pps->ppsId = id;
    pps->spsId = spsId;
    return pps;
}

} // namespace

TEST(ParameterSetManager, ChangedFlagFollowsTheBytes)
{
    ParameterSetManager manager;
    const std::vector<uint8_t> bytes = { 0x42, 0x01, 0x01 };
    // The first store of an id leaves its changed flag clear.
    manager.storeSequenceParameterSet(makeSps(3, 0), bytes);
    EXPECT_FALSE(manager.spsMap().isChanged(3));

    // The same bytes again: the new object replaces the old, the flag stays clear.
    manager.storeSequenceParameterSet(makeSps(3, 0, "second"), bytes);
    EXPECT_FALSE(manager.spsMap().isChanged(3));
    // Storing equal bytes still swaps in the new object, whose first record row now reads second.
    EXPECT_EQ(manager.findSequenceParameterSet(3)->record.name(0), "second");

    // Different bytes (same length, then another length) set it until cleared.
    manager.storeSequenceParameterSet(makeSps(3, 0), { 0x42, 0x01, 0x02 });
    EXPECT_TRUE(manager.spsMap().isChanged(3));
    // The flag is sticky: storing the same new bytes again does not clear it; only clearChanged
    // does.
    manager.storeSequenceParameterSet(makeSps(3, 0), { 0x42, 0x01, 0x02 });
    EXPECT_TRUE(manager.spsMap().isChanged(3));
    manager.spsMap().clearChanged(3);
    EXPECT_FALSE(manager.spsMap().isChanged(3));
    // A shorter byte vector also counts as a change, and nalBytes then returns the latest bytes.
    manager.storeSequenceParameterSet(makeSps(3, 0), { 0x42, 0x01 });
    EXPECT_TRUE(manager.spsMap().isChanged(3));
    EXPECT_EQ(*manager.spsMap().nalBytes(3), (std::vector<uint8_t> { 0x42, 0x01 }));

    // For an id never stored, isChanged is false, clearChanged changes nothing and find returns
    // null.
    EXPECT_FALSE(manager.spsMap().isChanged(4));
    manager.spsMap().clearChanged(4);
    EXPECT_EQ(manager.findSequenceParameterSet(4), nullptr);
}

TEST(ParameterSetManager, FirstFindsTheLowestIdAndAnyIdIsAKey)
{
    ParameterSetManager manager;
    EXPECT_EQ(manager.firstPictureParameterSet(), nullptr);
    manager.storePictureParameterSet(makePps(70, 0), { 1 });
    manager.storePictureParameterSet(makePps(9, 0), { 2 });
    manager.storePictureParameterSet(makePps(12, 0), { 3 });
    // Stored in the order 70, 9, 12, the first PPS is the one with the lowest id, 9, not the first
    // one stored; id 70 is found as well.
    EXPECT_EQ(manager.firstPictureParameterSet()->ppsId, 9);
    EXPECT_EQ(manager.findPictureParameterSet(70)->ppsId, 70);
    manager.storeSequenceParameterSet(makeSps(5, 0), { 1 });
    manager.storeSequenceParameterSet(makeSps(2, 0), { 1 });
    EXPECT_EQ(manager.firstSequenceParameterSet()->spsId, 2);
}

TEST(ParameterSetManager, ActivationChecksAndMessages)
{
    struct Case {
        const char* name;
        int ppsId;
        bool irap;
        const char* message;
        // Ids expected to be active after the call; -1 means none, which every failing case
        // expects.
        int activeVps, activeSps;
    };
    // Stored: VPS 0; SPS 0 (VPS 0), SPS 1 (VPS 0), SPS 2 (VPS 5, missing);
    // PPS 0 -> SPS 0, PPS 1 -> SPS 1, PPS 2 -> SPS 7 (missing), PPS 3 -> SPS 2.
    // Each case starts with SPS 0 and VPS 0 active.
    const Case cases[] = {
        { "active PPS", 0, false, "", 0, 0 },
        { "missing PPS", 9, true, "Warning: tried to activate non-existing PPS.", -1, -1 },
        { "other SPS at a non-IRAP slice", 1, false,
            "Warning: tried to activate PPS referring to a inactive SPS at non-IDR.", -1, -1 },
        { "other SPS at an IRAP slice", 1, true, "", 0, 1 },
        { "missing SPS", 2, true, "Warning: tried to activate a PPS that refers to a non-existing SPS.", -1,
            -1 },
        { "missing VPS", 3, true, "Warning: tried to activate PPS that refers to a non-existing VPS.", -1,
            -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterSetManager manager;
        // Each case builds a new manager, so no activation state carries over from one case to the
        // next.
        manager.storeVideoParameterSet(makeVps(0), { 0 });
        manager.storeSequenceParameterSet(makeSps(0, 0), { 0 });
        manager.storeSequenceParameterSet(makeSps(1, 0), { 1 });
        manager.storeSequenceParameterSet(makeSps(2, 5), { 2 });
        manager.storePictureParameterSet(makePps(0, 0), { 0 });
        manager.storePictureParameterSet(makePps(1, 1), { 1 });
        manager.storePictureParameterSet(makePps(2, 7), { 2 });
        manager.storePictureParameterSet(makePps(3, 2), { 3 });
        // The report is attached only after this call, so logged holds only what the case's own
        // activation writes.
        ASSERT_TRUE(manager.activatePictureParameterSet(0, true));

        std::string logged;
        DecodeReport report;
        // Every logged text is appended, so an empty string means the call logged nothing.
        report.setLogSink([&logged](LogChannel, const std::string& text) { logged += text; });
        manager.setReport(&report);
        const bool result = manager.activatePictureParameterSet(c.ppsId, c.irap);
        EXPECT_EQ(logged, c.message);
        // Activation succeeds exactly when no message is expected; for example, PPS 1 at a
        // non-IRAP slice names SPS 1 while SPS 0 is active, so the call fails and leaves no SPS or
        // VPS active.
        EXPECT_EQ(result, c.message[0] == '\0');
        EXPECT_EQ(manager.activeVpsId(), c.activeVps);
        EXPECT_EQ(manager.activeSpsId(), c.activeSps);
        // The active SPS object is present exactly when an SPS id is active.
        EXPECT_EQ(manager.activeSequenceParameterSet() != nullptr, c.activeSps >= 0);
    }
}

TEST(ParameterSetManager, InactiveVpsAtANonIrapSlice)
{
    ParameterSetManager manager;
    manager.storeVideoParameterSet(makeVps(0), { 0 });
    manager.storeVideoParameterSet(makeVps(1), { 1 });
    manager.storeSequenceParameterSet(makeSps(0, 0), { 0 });
    manager.storePictureParameterSet(makePps(0, 0), { 0 });
    ASSERT_TRUE(manager.activatePictureParameterSet(0, true));

    // The SPS is re-sent naming VPS 1; a non-IRAP slice may not switch VPS.
    manager.storeSequenceParameterSet(makeSps(0, 1), { 2 });
    std::string logged;
    DecodeReport report;
    report.setLogSink([&logged](LogChannel, const std::string& text) { logged += text; });
    manager.setReport(&report);
    // Re-storing SPS 0 replaced the object, so this activation sees VPS 1 while VPS 0 is active.
    EXPECT_FALSE(manager.activatePictureParameterSet(0, false));
    EXPECT_EQ(logged, "Warning: tried to activate PPS referring to a inactive VPS at non-IDR.");
    // The failed activation also leaves no SPS active.
    EXPECT_EQ(manager.activeSpsId(), -1);
}
