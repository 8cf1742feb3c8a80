// Comparison with the source: PSNR and SSIM against values worked out by
// hand, Y4M and raw sources at 8 and 10 bits, the messages for a source of
// another size or with fewer pictures, and zentrave-cli compare.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StreamDecoder.h"
#include "compare/FrameMetrics.h"
#include "compare/SourceComparison.h"
#include "compare/SourceReader.h"
#include "support/Corpus.h"

namespace {

// `allocate` sizes the planes from the width, height, chroma format and bit depth set just before
// it, so it must come after them. Every plane then holds `value`. The tests use chroma format 0
// for 4:0:0, 1 for 4:2:0, 2 for 4:2:2 and 3 for 4:4:4.
YuvFrame flatFrame(int width, int height, int chromaFormat, int bitDepth, uint16_t value)
{
    YuvFrame f;
    f.width = width;
    f.height = height;
    f.chromaFormat = chromaFormat;
    f.bitDepth = bitDepth;
    f.allocate();
    for (auto& plane : f.planes)
        std::fill(plane.begin(), plane.end(), value);
    return f;
}

// Sample c/x/y of picture n in the generated sources.
uint16_t pattern(int n, int c, int x, int y, int bitDepth)
{
    // Plane `c` and picture `n` shift the ramp, so a reader that mixes up planes or pictures reads
    // wrong values. The modulo keeps the sample within the bit depth. For example, n=1, c=2, x=19,
    // y=5 gives 19+15+14+11 = 59.
    return uint16_t((x + 3 * y + 7 * c + 11 * n) % (1 << bitDepth));
}

// Two pictures of the pattern, as a Y4M file (with header) or raw.
std::string writeSource(const std::string& name, const std::string& y4mHeader, int width, int height,
    int chromaFormat, int bitDepth, int pictures = 2)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary);
    // An empty header means a raw file: it gets no stream header and no FRAME markers.
    if (!y4mHeader.empty())
        out << y4mHeader << "\n";
    // This frame is only used for its plane count and plane sizes. Its samples are never written.
    YuvFrame geometry = flatFrame(width, height, chromaFormat, bitDepth, 0);
    for (int n = 0; n < pictures; n++) {
        if (!y4mHeader.empty())
            out << "FRAME\n";
        for (int c = 0; c < geometry.planeCount(); c++) {
            for (int y = 0; y < geometry.planeHeight(c); y++) {
                for (int x = 0; x < geometry.planeWidth(c); x++) {
                    const uint16_t v = pattern(n, c, x, y, bitDepth);
                    // Samples above 8 bits are written as two bytes, low byte first.
                    out.put(char(v & 0xff));
                    if (bitDepth > 8)
                        out.put(char(v >> 8));
                }
            }
        }
    }
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as bytes. A missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string corpus(const std::string& name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

} // namespace

TEST(FrameMetrics, PsnrOfKnownDifferences)
{
    // PSNR = 10 log10(peak^2 / MSE), worked out by hand for each case.
    struct Case {
        int bitDepth;
        uint16_t offset;
        bool everyOtherRow; // only half the luma samples differ
        double psnrY;
    } cases[] = {
        { 8, 1, false, 48.130804 }, // 20 log10(255)
        { 8, 2, false, 42.110204 }, // 20 log10(255 / 2)
        { 8, 2, true, 45.120504 }, // MSE 2
        { 10, 1, false, 60.197513 }, // 20 log10(1023)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitDepth << " bits, offset " << c.offset);
        const YuvFrame source = flatFrame(16, 8, 1, c.bitDepth, 100);
        YuvFrame decoded = source;
        // With `everyOtherRow`, rows 0, 2, 4 and 6 change. That is 64 of the 128 luma samples,
        // each off by 2, so MSE = 64*4/128 = 2 and PSNR = 10 log10(65025/2), about 45.1205.
        for (int y = 0; y < 8; y += c.everyOtherRow ? 2 : 1)
            for (int x = 0; x < 16; x++)
                decoded.planes[0][y * 16 + x] += c.offset;
        const PictureMetrics m = measurePicture(decoded, source);
        EXPECT_NEAR(m.psnr[0], c.psnrY, 1e-5);
        // Only luma was changed, so both chroma planes match exactly and their PSNR is infinite.
        EXPECT_TRUE(std::isinf(m.psnr[1]) && std::isinf(m.psnr[2]));
        EXPECT_LT(m.ssim, 1.0);
    }
    // Flat blocks: SSIM is the mean term alone, (2*100*102 + C1) / (100^2 + 102^2 + C1), C1 = 6.5025.
    const YuvFrame a = flatFrame(8, 8, 0, 8, 100);
    const YuvFrame b = flatFrame(8, 8, 0, 8, 102);
    // Worked through: (20400 + 6.5025) / (20404 + 6.5025) = 20406.5025 / 20410.5025, about
    // 0.99980402.
    EXPECT_NEAR(lumaSsim(a, b), 0.99980402, 1e-8);
    // Chroma format 0 has no chroma planes, so only luma is measured.
    EXPECT_EQ(measurePicture(a, b).planes, 1);
}

TEST(FrameMetrics, IdenticalPicturesHaveInfinitePsnrAndSsimOne)
{
    YuvFrame f = flatFrame(24, 16, 2, 10, 0);
    // Fills the planes with varied content rather than a flat value, so the infinite PSNR and the
    // SSIM of exactly 1 come from the pictures being equal and not from flatness.
    for (int c = 0; c < 3; c++)
        for (size_t i = 0; i < f.planes[c].size(); i++)
            f.planes[c][i] = uint16_t((i * 37 + c) % 1024);
    const PictureMetrics m = measurePicture(f, f);
    for (int c = 0; c < 3; c++)
        EXPECT_TRUE(std::isinf(m.psnr[c]) && m.psnr[c] > 0);
    EXPECT_EQ(m.ssim, 1.0);
    // An infinite PSNR prints as "inf". A finite one is rounded to the given number of decimals.
    EXPECT_EQ(formatPsnr(m.psnr[0]), "inf");
    EXPECT_EQ(formatPsnr(42.1102037, 2), "42.11");
}

TEST(SourceReader, ReadsY4mAndRawAtEightAndTenBits)
{
    struct Case {
        const char* name;
        const char* y4mHeader; // empty: raw
        int chromaFormat;
        int bitDepth;
    } cases[] = {
        { "src8.y4m", "YUV4MPEG2 W20 H6 F25:1 Ip A1:1", 1, 8 }, // no C tag: 4:2:0, 8 bits
        { "src10.y4m", "YUV4MPEG2 W20 H6 F25:1 Ip C420p10 XYSCSS=420P10", 1, 10 },
        { "src422.y4m", "YUV4MPEG2 W20 H6 C422p10", 2, 10 },
        { "src444.y4m", "YUV4MPEG2 C444 W20 H6", 3, 8 },
        { "src8.yuv", "", 1, 8 },
        { "src10.yuv", "", 1, 10 },
        { "srcmono.yuv", "", 0, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeSource(c.name, c.y4mHeader, 20, 6, c.chromaFormat, c.bitDepth);
        std::string error;
        // The same 20x6 format is passed for Y4M and raw alike, and every case expects the format
        // from its own row.
        auto reader = SourceReader::open(path, SourceFormat { 20, 6, c.chromaFormat, c.bitDepth }, error);
        ASSERT_TRUE(reader) << error;
        // `y4mHeader[0] != 0` is true exactly when the case has a Y4M header.
        EXPECT_EQ(reader->isY4m(), c.y4mHeader[0] != 0);
        EXPECT_EQ(reader->format().chromaFormat, c.chromaFormat);
        EXPECT_EQ(reader->format().bitDepth, c.bitDepth);
        EXPECT_EQ(reader->pictureCount(), 2);
        YuvFrame frame;
        // Out of order: the second picture first.
        for (int n : { 1, 0 }) {
            ASSERT_TRUE(reader->read(n, frame)) << reader->error();
            ASSERT_EQ(frame.width, 20);
            ASSERT_EQ(frame.height, 6);
            for (int comp = 0; comp < frame.planeCount(); comp++) {
                // Checks the last sample and sample (1,0) of each plane. A wrong plane offset,
                // plane size or byte order changes at least one of them.
                const int x = frame.planeWidth(comp) - 1, y = frame.planeHeight(comp) - 1;
                EXPECT_EQ(frame.at(comp, x, y), pattern(n, comp, x, y, c.bitDepth)) << "picture " << n;
                EXPECT_EQ(frame.at(comp, 1, 0), pattern(n, comp, 1, 0, c.bitDepth));
            }
        }
        // Reading past the last picture fails, but unlike a truncated file it leaves the error
        // empty.
        EXPECT_FALSE(reader->read(2, frame));
        EXPECT_EQ(reader->error(), "");
    }
}

TEST(SourceReader, RefusesWhatItCannotRead)
{
    std::string error;
    // An empty `SourceFormat` gives a raw file no size, so open refuses it and reports what is
    // missing.
    EXPECT_FALSE(SourceReader::open(writeSource("nosize.yuv", "", 4, 4, 1, 8), SourceFormat {}, error));
    EXPECT_EQ(error, "raw source needs a size, a chroma format and a bit depth of 8 to 16");
    // Y4M is opened with an empty format here.
    EXPECT_FALSE(SourceReader::open(writeSource("bad.y4m", "YUV4MPEG2 W4 H4 C411", 4, 4, 1, 8), {}, error));
    EXPECT_EQ(error, "unsupported Y4M colour space '411'");
    EXPECT_FALSE(SourceReader::open(::testing::TempDir() + "missing.yuv", {}, error));

    // A second picture cut in half.
    const std::string path = writeSource("cut.y4m", "YUV4MPEG2 W8 H4 C420", 8, 4, 1, 8);
    std::string bytes = readFile(path);
    // An 8x4 4:2:0 8-bit picture is 32+8+8 = 48 bytes. Dropping the last 20 leaves picture 1 with
    // its FRAME marker but only 28 of its bytes, so picture 0 still reads.
    std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() - 20);
    auto reader = SourceReader::open(path, {}, error);
    ASSERT_TRUE(reader);
    YuvFrame frame;
    EXPECT_TRUE(reader->read(0, frame));
    EXPECT_FALSE(reader->read(1, frame));
    EXPECT_EQ(reader->error(), "source ends inside picture 1");
}

TEST(SourceComparison, ShortOrMismatchedSourcesAreReported)
{
    const std::string decoded = ::testing::TempDir() + "intra_main.yuv";
    ASSERT_EQ(runCli({ "decode", corpus("intra_main.bin"), "-o", decoded }).status, 0);
    const std::string bytes = readFile(decoded);
    // 416*240*3/2 = 149760 bytes per 8-bit 4:2:0 picture. The decode gives three of them.
    const size_t picture = 416 * 240 * 3 / 2;
    ASSERT_EQ(bytes.size(), 3 * picture);

    // Decodes the corpus stream and feeds each output picture into the comparison. `finish` then
    // settles the counts and the message.
    auto compareWith = [](const std::string& source, SourceFormat format) {
        auto comparison = std::make_unique<SourceComparison>(source, format);
        StreamDecoder decoder;
        decoder.onPictureOutput = [&](TComPic& p) { comparison->add(p); };
        std::ifstream stream(corpus("intra_main.bin"), std::ios::binary);
        decoder.decode(stream);
        comparison->finish();
        return comparison;
    };

    const std::string shortSource = ::testing::TempDir() + "intra_short.yuv";
    std::ofstream(shortSource, std::ios::binary) << bytes.substr(0, 2 * picture);
    // The source holds two of the stream's three pictures. This is reported but not a failure, and
    // only the first two pictures are measured.
    auto shortRun = compareWith(shortSource, SourceFormat { 0, 0, -1, 0 });
    EXPECT_FALSE(shortRun->failed());
    EXPECT_EQ(shortRun->pictures().size(), 2u);
    EXPECT_EQ(shortRun->message(), "the source has 2 pictures, the stream outputs 3: compared the first 2");

    // A source format of the wrong size fails the comparison before any picture is measured.
    auto otherSize = compareWith(decoded, SourceFormat { 352, 288, -1, 0 });
    EXPECT_TRUE(otherSize->failed());
    EXPECT_TRUE(otherSize->pictures().empty());
    EXPECT_EQ(otherSize->message(),
        "the source is 352x288 4:2:0 8-bit, the stream's pictures are 416x240 4:2:0 8-bit");
}

TEST(CompareCommand, MeasuresAModifiedDecodeOfACorpusStream)
{
    // Y4M at 8 bits: the lowest bit of every luma sample of picture 1 flipped,
    // so its luma MSE is 1 (PSNR 20 log10(255)); the rest equal.
    const std::string y4m = ::testing::TempDir() + "intra_main.y4m";
    ASSERT_EQ(runCli({ "decode", corpus("intra_main.bin"), "-o", y4m }).status, 0);
    std::string bytes = readFile(y4m);
    const size_t luma = 416 * 240, picture = luma * 3 / 2;
    const size_t first = bytes.find("FRAME\n");
    ASSERT_NE(first, std::string::npos);
    // 6 is the length of "FRAME\n". This skips picture 0's marker and payload plus picture 1's
    // marker, landing on picture 1's first luma byte. The next line confirms the marker sits just
    // before it.
    const size_t second = first + 6 + picture + 6;
    ASSERT_EQ(bytes.substr(second - 6, 6), "FRAME\n");
    // XOR 1 changes each luma sample of picture 1 by exactly 1, so its luma MSE is 1.
    for (size_t i = second; i < second + luma; i++)
        bytes[i] = char(bytes[i] ^ 1);
    std::ofstream(y4m, std::ios::binary) << bytes;

    const CommandResult text = runCli({ "compare", corpus("intra_main.bin"), y4m });
    EXPECT_EQ(text.status, 0);
    const std::vector<std::string> rows = lines(text.output);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "# index poc psnr_y psnr_cb psnr_cr ssim_y");
    EXPECT_EQ(rows[1], "0 0 inf inf inf 1.000000");
    // Only "0." of the SSIM is checked, because its exact value was not worked out by hand.
    EXPECT_EQ(rows[2].substr(0, 22), "1 0 48.1308 inf inf 0.");
    EXPECT_EQ(rows[3], "2 0 inf inf inf 1.000000");
    // Mean MSE 1/3: 10 log10(3 * 255^2).
    EXPECT_EQ(rows[4].substr(0, 28), "average - 52.9020 inf inf 0.");

    const CommandResult json = runCli({ "compare", corpus("intra_main.bin"), y4m, "--json" });
    EXPECT_EQ(json.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(json.output);
    // Infinite PSNR is written to JSON as the string "inf". Finite values are numbers.
    EXPECT_EQ(doc["pictures"][0]["psnrY"], "inf");
    EXPECT_NEAR(doc["pictures"][1]["psnrY"].get<double>(), 48.130804, 1e-5);
    EXPECT_EQ(doc["pictures"][1]["psnrCr"], "inf");
    EXPECT_EQ(doc["outputPictures"], 3);

    // Raw at 10 bits: every luma sample of every picture one off.
    const std::string raw = ::testing::TempDir() + "main10.yuv";
    ASSERT_EQ(runCli({ "decode", corpus("main10.bin"), "-o", raw }).status, 0);
    bytes = readFile(raw);
    // Two bytes per sample: 199680 luma bytes and 299520 bytes per picture, times 12 pictures.
    const size_t wideLuma = 2 * 416 * 240, widePicture = wideLuma * 3 / 2;
    ASSERT_EQ(bytes.size(), 12 * widePicture);
    for (size_t p = 0; p < 12; p++)
        for (size_t i = p * widePicture; i < p * widePicture + wideLuma; i += 2)
            bytes[i] = char(bytes[i] ^ 1);
    std::ofstream(raw, std::ios::binary) << bytes;
    const CommandResult wide = runCli({ "compare", corpus("main10.bin"), raw, "--json" });
    EXPECT_EQ(wide.status, 0);
    const nlohmann::json wideDoc = nlohmann::json::parse(wide.output);
    ASSERT_EQ(wideDoc["pictures"].size(), 12u);
    for (const auto& p : wideDoc["pictures"])
        EXPECT_NEAR(p["psnrY"].get<double>(), 60.197513, 1e-5); // 20 log10(1023)
    EXPECT_NEAR(wideDoc["average"]["psnrY"].get<double>(), 60.197513, 1e-5);

    // A `--size` that does not match the stream ends with exit status 1. A source that cannot be
    // opened ends with exit status 2.
    EXPECT_EQ(runCli({ "compare", corpus("intra_main.bin"), raw, "--size", "352x288" }).status, 1);
    EXPECT_EQ(runCli({ "compare", corpus("intra_main.bin"), ::testing::TempDir() + "none.yuv" }).status, 2);
}
