// A CRA picture after an end of sequence (or of bitstream) starts a new coded
// video sequence: its RASL pictures are neither decoded nor output, and the
// new sequence's pictures leave in their own POC order even when its POCs lie
// below the last sequence's. Without an end of sequence the RASL pictures
// are decoded from substitutes for the pictures they miss, and those
// substitutes are never output. The fixtures are cut from the open-GOP corpus
// stream at NAL unit boundaries.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BitstreamNavigator.h"
#include "Mutants.h"
#include "support/Corpus.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The open-GOP stream in pieces: output order POC 0..23, an IDR picture, CRA
// pictures at POC 8 and 16 with two RASL pictures each (6, 7 and 14, 15; the
// latter reference 9, 11 and 13).
struct OpenGop {
    std::vector<uint8_t> bytes;
    size_t firstVcl = 0;
    size_t cra8 = 0; // byte positions of the CRA pictures' start codes
    size_t cra16 = 0;

    std::vector<uint8_t> parameterSets() const { return { bytes.begin(), bytes.begin() + long(firstVcl) }; }
    std::vector<uint8_t> upTo(size_t at) const { return { bytes.begin(), bytes.begin() + long(at) }; }
    std::vector<uint8_t> from(size_t at) const { return { bytes.begin() + long(at), bytes.end() }; }
};

const std::vector<uint8_t> kEndOfSequence = { 0, 0, 1, 0x48, 0x01 };
const std::vector<uint8_t> kEndOfBitstream = { 0, 0, 1, 0x4A, 0x01 };

std::vector<uint8_t> join(std::initializer_list<const std::vector<uint8_t>*> parts)
{
    std::vector<uint8_t> out;
    for (const auto* part : parts)
        out.insert(out.end(), part->begin(), part->end());
    return out;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> pocs;
    for (int poc = first; poc <= last; poc++)
        pocs.push_back(poc);
    return pocs;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr int kAnyPicture = -1; // a RASL picture decoded from substitutes

struct Case {
    const char* name;
    std::vector<uint8_t> (*build)(const OpenGop&);
    std::vector<int> outputPocs; // original POCs in expected output order
    int status;
};

const Case kCases[] = {
    { "EndOfSequenceThenCraWhoseRaslReferencesAreAbsent",
        [](const OpenGop& s) {
            const auto head = s.upTo(s.cra8), tail = s.from(s.cra16);
            return join({ &head, &kEndOfSequence, &tail });
        },
        concat(range(0, 5), range(16, 23)), 0 },
    { "EndOfSequenceThenCraWhoseRaslReferencesMatchEarlierPocs",
        [](const OpenGop& s) {
            const auto head = s.upTo(s.cra16), params = s.parameterSets(), tail = s.from(s.cra16);
            return join({ &head, &kEndOfSequence, &params, &tail });
        },
        concat(range(0, 13), range(16, 23)), 0 },
    { "NewSequenceWithPocsBelowTheLastOutput",
        [](const OpenGop& s) {
            const auto head = s.upTo(s.cra16), params = s.parameterSets(), tail = s.from(s.cra8);
            return join({ &head, &kEndOfSequence, &params, &tail });
        },
        concat(range(0, 13), range(8, 23)), 0 },
    { "EndOfBitstreamThenCra",
        [](const OpenGop& s) {
            const auto head = s.upTo(s.cra16), params = s.parameterSets(), tail = s.from(s.cra16);
            return join({ &head, &kEndOfBitstream, &params, &tail });
        },
        concat(range(0, 13), range(16, 23)), 0 },
    { "CraWithoutEndOfSequenceDecodesRaslFromSubstitutes",
        [](const OpenGop& s) {
            const auto head = s.upTo(s.cra8), tail = s.from(s.cra16);
            return join({ &head, &tail });
        },
        concat(range(0, 5), { kAnyPicture, kAnyPicture, 16, 17, 18, 19, 20, 21, 22, 23 }), 1 },
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RaslAfterEndOfSequence : public ::testing::TestWithParam<Case> { };

OpenGop loadOpenGop()
{
    OpenGop stream;
    stream.bytes = readBytes(std::string(ZENTRAVE_STREAMS) + "/open_gop.bin");
    std::vector<size_t> cras;
    stream.firstVcl = stream.bytes.size();
    for (const NalUnitSpan& unit : nalUnitSpans(stream.bytes)) {
        if (unit.type == 21)
            cras.push_back(unit.start);
        if (unit.type < 32 && stream.firstVcl == stream.bytes.size())
            stream.firstVcl = unit.start;
    }
    EXPECT_EQ(cras.size(), 2u);
    stream.cra8 = cras.size() > 0 ? cras[0] : 0;
    stream.cra16 = cras.size() > 1 ? cras[1] : 0;
    return stream;
}

std::string writeFixture(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = ::testing::TempDir() + "rasl_" + name + ".bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST_P(RaslAfterEndOfSequence, OutputsTheStreamsPicturesInOrder)
{
    const OpenGop stream = loadOpenGop();
    const std::vector<std::string> reference
        = readPictureMd5s(std::string(ZENTRAVE_STREAMS) + "/open_gop.md5");
    ASSERT_EQ(reference.size(), 24u);

    const std::string path = writeFixture(GetParam().name, GetParam().build(stream));
    const CommandResult run = runCli({ "decode", path, "--md5" });
    std::remove(path.c_str());

    EXPECT_EQ(run.status, GetParam().status);
    const std::vector<std::string> decoded = lines(run.output);
    const std::vector<int>& pocs = GetParam().outputPocs;
    ASSERT_EQ(decoded.size(), pocs.size());
    for (size_t i = 0; i < pocs.size(); i++) {
        if (pocs[i] == kAnyPicture) {
            // Decoded from substitutes: not a picture of the original, and no substitute itself.
            for (const std::string& md5 : reference)
                EXPECT_NE(decoded[i], md5) << "output " << i;
        } else {
            EXPECT_EQ(decoded[i], reference[size_t(pocs[i])])
                << "output " << i << " should be POC " << pocs[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RaslAfterEndOfSequence, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The window's navigation seeks back to the start of a stream that begins
// with a CRA picture after it has passed a later sequence: the start is a new
// sequence again, so the first CRA picture's RASL pictures stay skipped.
TEST(RaslAfterEndOfSequence, SeekBackToTheFirstCraSkipsItsRaslPictures)
{
    const OpenGop stream = loadOpenGop();
    // CRA 16 (RASL 15, 14), 17..23; end of sequence; CRA 8 (RASL 7, 6), 9..23.
    const auto params = stream.parameterSets(), first = stream.from(stream.cra16),
               second = stream.from(stream.cra8);
    const std::string path
        = writeFixture("seek", join({ &params, &first, &kEndOfSequence, &params, &second }));

    BitstreamNavigator navigator;
    ASSERT_TRUE(navigator.open(path));
    // The end of sequence begins a second period: POC 15 there, then back to
    // the start.
    ASSERT_NE(navigator.goTo(PictureKey { 1, 15 }), nullptr);
    TComPic* picture = navigator.goTo(PictureKey { 0, 17 });
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->poc(), 17);
    for (const DecodeRecord& record : navigator.driver()->decoder.report().records())
        EXPECT_NE(record.severity, Severity::Error) << record.message;
    navigator.close();
    std::remove(path.c_str());
}

} // namespace
