// The header-level picture list against the decoder and the file: for every
// corpus stream the pictures (POC, NAL type, slice types, TemporalId,
// reference lists) equal those `zentrave-cli pictures` prints after decoding,
// the reference graph's list edges are those lists, and each picture's coded
// bytes are the VCL units between its first slice segment and the next
// picture's, counted in the file here.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "streaminfo/ReferenceGraph.h"
#include "streaminfo/StreamScan.h"
#include "support/Corpus.h"

namespace {

struct DecodedPicture {
    int poc = 0;
    std::string nal, slices, l0, l1;
    unsigned tid = 0;
};

std::vector<DecodedPicture> decodedPictures(const std::string& path)
{
    const CommandResult result = runCli({ "pictures", path });
    std::vector<DecodedPicture> pictures;
    std::stringstream stream(result.output);
    std::string line;
    while (std::getline(stream, line)) {
        std::stringstream fields(line);
        std::string kind;
        int index;
        DecodedPicture p;
        fields >> kind;
        if (kind != "decode")
            continue;
        fields >> index >> p.poc >> p.nal >> p.slices >> p.tid >> p.l0 >> p.l1;
        pictures.push_back(p);
    }
    return pictures;
}

std::string pocText(const std::vector<int32_t>& pocs)
{
    std::string text;
    for (int32_t poc : pocs)
        text += (text.empty() ? "" : ",") + std::to_string(poc);
    return text.empty() ? "-" : text;
}

// VCL bytes per picture, from the file: a unit runs from the byte after its
// 00 00 01 to the next 00 00 0x (x <= 2) or the end; a picture starts at a
// VCL unit whose first slice segment flag is set.
std::vector<uint64_t> pictureBytesFromFile(const std::string& path, uint64_t& vclTotal)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint64_t> pictures;
    vclTotal = 0;
    for (size_t i = 0; i + 2 < b.size(); i++) {
        if (!(b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1))
            continue;
        const size_t start = i + 3;
        size_t end = start;
        while (end < b.size() && !(end + 2 < b.size() && b[end] == 0 && b[end + 1] == 0 && b[end + 2] <= 2))
            end++;
        if (end + 2 >= b.size())
            end = b.size();
        const uint32_t type = (b[start] >> 1) & 0x3f;
        if (type < 32) {
            if (b[start + 2] & 0x80)
                pictures.push_back(0);
            pictures.back() += end - start;
            vclTotal += end - start;
        }
        i = end - 1;
    }
    return pictures;
}

// With ZENTRAVE_QUICK, the streams below 1080p (the decoder runs once per stream).
TEST(StreamPictures, MatchDecoderListsAndFileBytes)
{
    for (const CorpusStream& stream : loadCorpus()) {
        if (std::getenv("ZENTRAVE_QUICK") && stream.height >= 1080)
            continue;
        SCOPED_TRACE(stream.name);
        StreamScanner scan;
        ASSERT_TRUE(scanFile(stream.path, scan));
        const std::vector<PictureInfo>& pictures = scan.pictures();
        const std::vector<DecodedPicture> decoded = decodedPictures(stream.path);
        ASSERT_EQ(pictures.size(), decoded.size());
        ASSERT_EQ(int(pictures.size()), stream.frames);

        uint64_t vclTotal = 0, scannedTotal = 0;
        const std::vector<uint64_t> bytes = pictureBytesFromFile(stream.path, vclTotal);
        ASSERT_EQ(bytes.size(), pictures.size());

        std::multiset<std::tuple<uint32_t, uint32_t, int>> expectedEdges, graphEdges;
        for (size_t i = 0; i < pictures.size(); i++) {
            SCOPED_TRACE("picture " + std::to_string(i));
            const PictureInfo& p = pictures[i];
            const DecodedPicture& d = decoded[i];
            EXPECT_EQ(p.poc, d.poc);
            EXPECT_EQ(nalUnitTypeName(p.nalType), d.nal);
            EXPECT_EQ(p.temporalId, d.tid);
            std::string slices;
            for (char c : p.sliceTypes)
                slices += (slices.empty() ? "" : ",") + std::string(1, c);
            EXPECT_EQ(slices, d.slices);
            EXPECT_EQ(pocText(p.refs[0]), d.l0);
            EXPECT_EQ(pocText(p.refs[1]), d.l1);
            EXPECT_EQ(p.bytes, bytes[i]);
            scannedTotal += p.bytes;
            // Each POC of the decoder's lists is an edge to the latest earlier picture with it.
            for (int list = 0; list < 2; list++) {
                std::stringstream pocs(list == 0 ? d.l0 : d.l1);
                std::string poc;
                while (std::getline(pocs, poc, ',')) {
                    if (poc == "-")
                        continue;
                    for (size_t j = i; j-- > 0;) {
                        if (decoded[j].poc == std::stoi(poc)) {
                            expectedEdges.insert({ uint32_t(i), uint32_t(j), list });
                            break;
                        }
                    }
                }
            }
        }
        EXPECT_EQ(scannedTotal, vclTotal);

        for (const ReferenceEdge& e : referenceEdges(pictures, 0, uint32_t(pictures.size()))) {
            const std::vector<int32_t>* lists = pictures[e.from].refs;
            const int32_t poc = pictures[e.to].poc;
            for (int list = 0; list < 2; list++) {
                const auto count = std::count(lists[list].begin(), lists[list].end(), poc);
                for (long k = 0; k < count && e.kind != ReferenceKind::SetOnly; k++)
                    graphEdges.insert({ e.from, e.to, list });
            }
            if (e.kind == ReferenceKind::List0 || e.kind == ReferenceKind::Both) {
                EXPECT_GT(std::count(lists[0].begin(), lists[0].end(), poc), 0);
            }
            if (e.kind == ReferenceKind::List1 || e.kind == ReferenceKind::Both) {
                EXPECT_GT(std::count(lists[1].begin(), lists[1].end(), poc), 0);
            }
        }
        EXPECT_EQ(graphEdges, expectedEdges);
    }
}

} // namespace
