// Range checks of CU/TU values and of the CABAC state: the limits at their
// edges, and a slice whose data starts with bits no valid data starts with,
// reported at its first CTU.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Mutants.h"
#include "dec/SyntaxRangeChecks.h"
#include "support/Corpus.h"

namespace {

// One row of the edge table: a label printed on failure, a function that runs a single check, and
// whether that check must note a fault.
struct LimitCase {
    const char* what;
    bool (*faults)(); // whether the check notes a fault
    bool expected;
};

// Gives each check its own fresh RangeFaults, so one row cannot see another row's faults, and
// reports whether take() hands back a message.
template <class Check> bool notes(Check check)
{
    RangeFaults faults;
    check(faults);
    return faults.take() != nullptr;
}

// Each limit is probed just inside and just outside. The qp delta check takes a magnitude, a
// negative flag and QpBdOffsetY. With offset 12 the bounds widen by 6 on each side, so +31 passes
// and -33 faults. An mvd of 0x100000001 would read as 1 if cut to 32 bits, so that row needs the
// full magnitude kept. A level of 32768 passes at 15 and 32769 does not.
const LimitCase kLimits[] = {
    // 8 bits: [-26, 25]; 10 bits (QpBdOffsetY 12): [-32, 31].
    { "qp +25 at 8 bits", [] { return notes([](RangeFaults& f) { checkCuQpDelta(f, 25, false, 0); }); },
        false },
    { "qp +26 at 8 bits", [] { return notes([](RangeFaults& f) { checkCuQpDelta(f, 26, false, 0); }); },
        true },
    { "qp -26 at 8 bits", [] { return notes([](RangeFaults& f) { checkCuQpDelta(f, 26, true, 0); }); },
        false },
    { "qp -27 at 8 bits", [] { return notes([](RangeFaults& f) { checkCuQpDelta(f, 27, true, 0); }); },
        true },
    { "qp +31 at 10 bits", [] { return notes([](RangeFaults& f) { checkCuQpDelta(f, 31, false, 12); }); },
        false },
    { "qp -33 at 10 bits", [] { return notes([](RangeFaults& f) { checkCuQpDelta(f, 33, true, 12); }); },
        true },
    { "mvd +32767", [] { return notes([](RangeFaults& f) { checkMvdComponent(f, 32767, false); }); }, false },
    { "mvd +32768", [] { return notes([](RangeFaults& f) { checkMvdComponent(f, 32768, false); }); }, true },
    { "mvd -32768", [] { return notes([](RangeFaults& f) { checkMvdComponent(f, 32768, true); }); }, false },
    { "mvd beyond 32 bits",
        [] { return notes([](RangeFaults& f) { checkMvdComponent(f, 0x100000001ull, true); }); }, true },
    { "level 32768 at 15", [] { return notes([](RangeFaults& f) { checkCoeffLevel(f, 32768, 15); }); },
        false },
    { "level 32769 at 15", [] { return notes([](RangeFaults& f) { checkCoeffLevel(f, 32769, 15); }); },
        true },
    { "level 2^22 at 22", [] { return notes([](RangeFaults& f) { checkCoeffLevel(f, 1u << 22, 22); }); },
        false },
};

// c.what tags each failure, so a single loop still names the row that broke.
TEST(SyntaxRangeChecks, LimitsAtTheirEdges)
{
    for (const LimitCase& c : kLimits)
        EXPECT_EQ(c.faults(), c.expected) << c.what;
}

// 40000 breaks the mvd limit and 99 breaks the qp delta limit. Only the first message is kept, and
// take() empties the holder, so the second call returns null.
TEST(SyntaxRangeChecks, KeepTheFirstFaultOfACtuUntilTaken)
{
    RangeFaults faults;
    checkMvdComponent(faults, 40000, false);
    checkCuQpDelta(faults, 99, false, 0);
    const char* first = faults.take();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(std::string(first).find("motion vector difference"), std::string::npos);
    EXPECT_EQ(faults.take(), nullptr);
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // The istreambuf_iterator pair copies every byte, including whitespace bytes that formatted
    // extraction would skip.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Byte of the first slice segment's data within its NAL unit: after the last
// header row of the syntax listing and the alignment bits.
size_t sliceDataByte(const std::string& path, size_t nalIndex)
{
    // Under a "# <index> " heading per NAL unit, the listing prints tab-separated rows of name,
    // value, bit offset and bit length.
    const CommandResult listing = runCli({ "syntax", "--slices", "--bits", path });
    // The trailing space stops unit 1 from matching the heading of unit 12.
    const std::string heading = "# " + std::to_string(nalIndex) + " ";
    bool inUnit = false;
    size_t headerEnd = 0;
    for (const std::string& line : lines(listing.output)) {
        // rfind with position 0 is a prefix test. Every heading switches the unit, so rows of
        // later units are ignored.
        if (line.rfind("# ", 0) == 0) {
            inUnit = line.rfind(heading, 0) == 0;
            continue;
        }
        if (!inUnit)
            continue;
        std::istringstream fields(line);
        std::string name, value;
        size_t offset = 0, length = 0;
        // A row without two numbers after its name and value leaves headerEnd unchanged. Otherwise
        // headerEnd moves to the end bit of that row.
        if (std::getline(fields, name, '\t') && std::getline(fields, value, '\t')
            && fields >> offset >> length)
            headerEnd = offset + length;
    }
    // Example: a header ending at bit 37 puts the alignment one at bit 37 and zeros up to bit 40,
    // so (37 + 1 + 7) / 8 = 5 is the data byte. Zero means no row was found.
    return headerEnd ? (headerEnd + 1 + 7) / 8 : 0; // one alignment bit, then zeros to the byte
}

TEST(SyntaxRangeChecks, CabacOffsetAtOrAboveItsRangeIsReportedAtTheFirstCtu)
{
    const std::string original = std::string(ZENTRAVE_STREAMS) + "/intra_main.bin";
    std::vector<uint8_t> bytes = readBytes(original);
    size_t index = 0;
    const NalUnitSpan* idr = nullptr;
    // Type 20 is IDR_N_LP in HEVC. index counts NAL units in stream order, so the listing heading
    // and the expected report both use it.
    const std::vector<NalUnitSpan> units = nalUnitSpans(bytes);
    for (; index < units.size(); index++) {
        if (units[index].type == 20) {
            idr = &units[index];
            break;
        }
    }
    ASSERT_NE(idr, nullptr);
    const size_t dataByte = sliceDataByte(original, index);
    // Rejects the 0 that sliceDataByte returns when the unit had no rows.
    ASSERT_GT(dataByte, 2u);
    // Nine leading ones: an offset of 510 or 511 against the initial range of 510.
    bytes[idr->payload + dataByte] = 0xFF;
    bytes[idr->payload + dataByte + 1] = 0xFF;

    // The changed stream goes to a temporary file, which is removed right after the run so a
    // failing expectation leaves nothing behind.
    const std::string path = ::testing::TempDir() + "cabac_offset.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const CommandResult run = runCli({ "check", path });
    std::remove(path.c_str());
    // Status 1 marks a found fault. The message must name this NAL unit, POC 0 and CTU 0, because
    // the offset is read as the first CTU's data starts.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.output.find("NAL " + std::to_string(index) + ", POC 0, CTU 0: CABAC offset not below its range"),
        std::string::npos)
        << run.output;
}

} // namespace
