// A CRA picture after an end of sequence starts a new coded video sequence:
// its RASL pictures are neither decoded nor output. The fixture is cut from
// the open-GOP corpus stream at NAL unit boundaries: the stream up to its
// second CRA picture, an end of sequence, the parameter sets, then the rest
// from that CRA on, so that the RASL pictures meet the pictures of the
// earlier sequence with the POCs they reference.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Mutants.h"
#include "support/Corpus.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(RaslAfterEndOfSequence, AreNeitherDecodedNorOutput)
{
    const std::string folder = ZENTRAVE_STREAMS;
    const std::vector<uint8_t> original = readBytes(folder + "/open_gop.bin");
    const std::vector<NalUnitSpan> units = nalUnitSpans(original);
    // Output order POC 0..23; CRA pictures at POC 8 and 16, each with two RASL pictures.
    std::vector<size_t> cras;
    size_t firstVcl = units.size();
    for (size_t i = 0; i < units.size(); i++) {
        if (units[i].type == 21)
            cras.push_back(i);
        if (units[i].type < 32 && firstVcl == units.size())
            firstVcl = i;
    }
    ASSERT_EQ(cras.size(), 2u);
    const size_t cut = units[cras[1]].start;

    std::vector<uint8_t> fixture(original.begin(), original.begin() + long(cut));
    const uint8_t endOfSequence[] = { 0, 0, 1, 0x48, 0x01 };
    fixture.insert(fixture.end(), std::begin(endOfSequence), std::end(endOfSequence));
    fixture.insert(fixture.end(), original.begin(), original.begin() + long(units[firstVcl].start));
    fixture.insert(fixture.end(), original.begin() + long(cut), original.end());
    const std::string path = ::testing::TempDir() + "rasl_after_eos.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(fixture.data()), std::streamsize(fixture.size()));

    // Expected: the original pictures in output order without the RASL
    // pictures of the second CRA (POC 14 and 15).
    std::vector<std::string> expected = readPictureMd5s(folder + "/open_gop.md5");
    ASSERT_EQ(expected.size(), 24u);
    expected.erase(expected.begin() + 14, expected.begin() + 16);

    const CommandResult run = runCli({ "decode", path, "--md5" });
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lines(run.output), expected);
}
