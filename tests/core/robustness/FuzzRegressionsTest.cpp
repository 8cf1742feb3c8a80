// Inputs kept from fuzzing (fuzz/regressions): each goes through the paths
// the fuzz targets take, in process, so the sanitizer build of the tests
// catches a return of what they found; every one is damaged and must give
// error records.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "StreamDecoder.h"
#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"

namespace {

const std::string kFolder = std::string(ZENTRAVE_STREAMS) + "/../fuzz/regressions";

std::vector<std::string> regressionInputs()
{
    std::vector<std::string> paths;
    if (DIR* dir = opendir(kFolder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0)
                paths.push_back(kFolder + "/" + name);
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

TEST(FuzzRegressions, DecodeWithErrorRecords)
{
    const std::vector<std::string> paths = regressionInputs();
    if (paths.empty())
        GTEST_SKIP() << "no inputs in " << kFolder;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());

        // The NAL unit target's path.
        std::istringstream units(bytes);
        AnnexBReader reader(units);
        for (bool ended = false; !ended;) {
            InputNALUnit nal;
            ByteStreamStats stats;
            ended = reader.nextNalUnit(nal.bitstream.payload(), stats);
            if (!nal.bitstream.payload().empty())
                parseNalUnit(nal);
        }

        // The decoder target's path, with its limits.
        std::istringstream stream(bytes);
        StreamDecoder decoder;
        decoder.driver().decoder.report().setLogSink(nullptr);
        decoder.driver().decoder.setPictureSampleLimit(416 * 240);
        decoder.pictureLimit = 8;
        decoder.decode(stream);
        EXPECT_GT(decoder.driver().decoder.report().errorCount(), 0u);
    }
}
