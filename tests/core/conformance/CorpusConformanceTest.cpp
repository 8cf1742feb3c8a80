// Every corpus stream decodes to its reference pictures and passes its own
// picture hashes; the written output has the documented layout.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DecodeRunner.h"
#include "support/Corpus.h"

namespace {

// Bytes of one output picture of a corpus stream.
size_t frameBytes(const CorpusStream& s)
{
    // For example, 416x240 4:2:0 at 8 bits gives 99840 + 2*24960 = 149760 bytes. Above 8 bits
    // every sample takes two bytes, doubling the size.
    const size_t luma = size_t(s.width) * size_t(s.height);
    const size_t chroma = s.chroma == 400 ? 0 : s.chroma == 420 ? luma / 4 : s.chroma == 422 ? luma / 2 : luma;
    return (luma + 2 * chroma) * (s.bitDepth > 8 ? 2 : 1);
}

// Where the first wrong picture differs, from a reference YUV of the stream
// in $ZENTRAVE_REFERENCE_YUV (NAME.yuv), when one is there.
std::string locateAgainstReference(const CorpusStream& s, int picture)
{
    const char* folder = std::getenv("ZENTRAVE_REFERENCE_YUV");
    // Returns an empty string when there is no reference folder or the file is missing or empty,
    // so the failure message gets nothing appended.
    if (!folder)
        return "";
    // Drops the last four characters of the stream name, the extension, and looks for NAME.yuv
    // instead.
    const std::string reference = readFile(std::string(folder) + "/" + s.name.substr(0, s.name.size() - 4) + ".yuv");
    if (reference.empty())
        return "";
    const std::string outPath = scratchPath(s.name + ".yuv");
    // Decodes again without a thread option so there are output bytes to compare sample by sample.
    runDecode({ s.path, "-o", outPath });
    const std::string decoded = readFile(outPath);
    std::remove(outPath.c_str());

    const int bytes = s.bitDepth > 8 ? 2 : 1;
    // 4:2:0 and 4:2:2 halve the chroma width, and only 4:2:0 halves the chroma height. For 4:0:0
    // only plane 0 is walked, so these values are not used.
    const int cw = s.chroma == 444 ? s.width : s.width / 2;
    const int ch = s.chroma == 420 ? s.height / 2 : s.height;
    const int widths[3] = { s.width, cw, cw };
    const int heights[3] = { s.height, ch, ch };
    // Byte offset of picture `picture` in both files. It starts at its Y plane.
    size_t at = frameBytes(s) * size_t(picture);
    const char* names[3] = { "Y", "Cb", "Cr" };
    for (int plane = 0; plane < (s.chroma == 400 ? 1 : 3); plane++) {
        for (int y = 0; y < heights[plane]; y++) {
            for (int x = 0; x < widths[plane]; x++) {
                const size_t i = at + (size_t(y) * widths[plane] + x) * bytes;
                // One file ending early stops the search and is reported as that, rather than as a
                // differing sample.
                if (i + bytes > reference.size() || i + bytes > decoded.size())
                    return " (output shorter than the reference)";
                if (reference.compare(i, bytes, decoded, i, bytes) != 0) {
                    // Maps a chroma sample back to luma. In 4:2:0 both coordinates double, and in
                    // 4:2:2 only x does. For example, Cb (10,7) in 4:2:0 is luma (20,14).
                    const int lumaX = plane == 0 || s.chroma == 444 ? x : 2 * x;
                    const int lumaY = plane == 0 || s.chroma != 420 ? y : 2 * y;
                    const int ctu = s.option("ctu", 64);
                    // CTU address in raster order. With width 416 and 64-sample CTUs there are 7
                    // CTUs per row, so luma (200,130) is row 2, column 3, which is CTU 17.
                    const int ctuAddr = (lumaY / ctu) * ((s.width + ctu - 1) / ctu) + lumaX / ctu;
                    return " first differing sample: plane " + std::string(names[plane]) + " (" + std::to_string(x)
                        + ", " + std::to_string(y) + "), CTU " + std::to_string(ctuAddr);
                }
            }
        }
        at += size_t(widths[plane]) * heights[plane] * bytes;
    }
    return "";
}

TEST(CorpusConformance, EveryPictureMatchesItsReferenceAndItsHashSei)
{
    const std::vector<CorpusStream> corpus = loadCorpus();
    ASSERT_FALSE(corpus.empty());
    // The whole corpus runs once on one thread and once on two. The trace line tells the two runs
    // apart.
    for (const char* threads : { "1", "2" })
    for (const CorpusStream& s : corpus) {
        SCOPED_TRACE(std::string("threads ") + threads);
        // The expected per-picture MD5s live beside the stream, with .md5 in place of its
        // four-character extension.
        const std::vector<std::string> expected = readPictureMd5s(s.path.substr(0, s.path.size() - 4) + ".md5");
        const DecodeRun run = runDecode({ s.path, "--threads", threads, "--md5", "--verify" });
        // The encoder restarts its chroma CRCs on every CTU row, so they cover
        // the last row only; luma CRCs cover the whole plane and match.
        const bool chromaCrcDiffers = s.name == "hash_crc.bin";
        EXPECT_EQ(run.status, chromaCrcDiffers ? 1 : 0) << s.name << ": " << run.summary;
        // The `.md5` file must list one MD5 per frame of the corpus entry, or the compare loop
        // below would check too little.
        ASSERT_EQ(int(expected.size()), s.frames) << s.name;
        EXPECT_EQ(run.md5s.size(), expected.size()) << s.name;

        // Only the first wrong picture is reported. Later pictures usually differ because they
        // reference it.
        for (size_t i = 0; i < expected.size() && i < run.md5s.size(); i++) {
            if (run.md5s[i] == expected[i])
                continue;
            // The hash SEI check names the wrong plane.
            std::string plane;
            // Takes the first verdict with MISMATCH, which may belong to a different picture than
            // `i`.
            for (const std::string& verdict : run.verdicts)
                if (verdict.find("MISMATCH") != std::string::npos) {
                    plane = verdict;
                    break;
                }
            ADD_FAILURE() << s.name << ": first wrong picture " << i << "; " << plane
                          << locateAgainstReference(s, int(i));
            break;
        }

        // Every corpus stream carries a hash for every picture.
        const std::string all = std::to_string(s.frames);
        if (chromaCrcDiffers) {
            // For this stream every picture must have a verdict, and each one must report the Cb
            // and Cr mismatch.
            ASSERT_EQ(int(run.verdicts.size()), s.frames) << s.name;
            for (const std::string& verdict : run.verdicts)
                EXPECT_NE(verdict.find("\tCRC\tMISMATCH in Cb, Cr (the stream's CRC covers the last CTU row only"),
                    std::string::npos)
                    << verdict;
            continue;
        }
        EXPECT_EQ(run.summary,
            "# verified " + all + " pictures: " + all + " ok, 0 mismatched, 0 without hash")
            << s.name;
    }
}

// A corpus stream's name and the colour-space tag its Y4M header must end with.
struct OutputCase {
    const char* stream;
    const char* y4mColourSpace;
};

// Raw output hashes to the whole-output MD5 of the manifest (cropping,
// 16-bit samples, luma-only 4:0:0); Y4M carries the same payload.
TEST(DecodeOutput, RawAndY4mFilesHoldTheReferencePictures)
{
    const OutputCase cases[] = {
        { "odd_size.bin", "C420jpeg" },
        { "main10.bin", "C420p10" },
        { "main12.bin", "C420p12" },
        { "main422_10.bin", "C422p10" },
        { "main444_8.bin", "C444" },
        { "mono8.bin", "Cmono" },
    };
    const std::vector<CorpusStream> corpus = loadCorpus();
    for (const OutputCase& c : cases) {
        const CorpusStream* s = nullptr;
        // The last corpus entry with the name wins. A missing name stops only this case.
        for (const CorpusStream& candidate : corpus)
            if (candidate.name == c.stream)
                s = &candidate;
        ASSERT_NE(s, nullptr) << c.stream;

        const std::string yuvPath = scratchPath("out.yuv");
        ASSERT_EQ(runDecode({ s->path, "-o", yuvPath }).status, 0) << c.stream;
        // The file size must be exactly the cropped picture size times the frame count, with
        // nothing else in the file.
        EXPECT_EQ(readFile(yuvPath).size(), frameBytes(*s) * size_t(s->frames)) << c.stream;
        EXPECT_EQ(fileMd5(yuvPath), s->yuvMd5) << c.stream;
        std::remove(yuvPath.c_str());

        const std::string y4mPath = scratchPath("out.y4m");
        ASSERT_EQ(runDecode({ s->path, "-o", y4mPath }).status, 0) << c.stream;
        // Reads the Y4M file using the raw picture size, so its payload can be hashed against the
        // raw MD5.
        const Y4mFile y4m = readY4m(y4mPath, frameBytes(*s));
        std::remove(y4mPath.c_str());
        ASSERT_TRUE(y4m.wellFormed) << c.stream;
        // The header always carries F25:1 Ip A0:0. Only the size and colour-space tag change from
        // stream to stream.
        EXPECT_EQ(y4m.header,
            "YUV4MPEG2 W" + std::to_string(s->width) + " H" + std::to_string(s->height) + " F25:1 Ip A0:0 "
                + c.y4mColourSpace)
            << c.stream;
        EXPECT_EQ(y4m.frames, s->frames) << c.stream;
        EXPECT_EQ(y4m.payloadMd5, s->yuvMd5) << c.stream;
    }
}

TEST(DecodeOutput, BadUsageAndUnreadableFilesAreRefused)
{
    // No arguments, options without a stream, an unknown option and an unreadable stream all end
    // with exit status 2.
    EXPECT_EQ(runDecode({}).status, 2);
    EXPECT_EQ(runDecode({ "--md5" }).status, 2);
    EXPECT_EQ(runDecode({ std::string(ZENTRAVE_STREAMS) + "/intra_main.bin", "--bogus" }).status, 2);
    EXPECT_EQ(runDecode({ "/nonexistent/stream.bin", "--md5" }).status, 2);
}

} // namespace
