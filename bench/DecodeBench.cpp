// zentrave-bench [FILE...]: decode throughput in pictures per second and the
// process's peak memory, over the corpus's 1080p stream and, where present,
// the third-party 1080p benchmark stream (or the files given).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "StreamDecoder.h"

namespace {

struct BenchResult {
    bool decoded = false;
    int pictures = 0;
    double seconds = 0;
};

BenchResult decodeFile(const std::string& path)
{
    BenchResult result;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return result;
    StreamDecoder decoder;
    decoder.onPictureOutput = [&](TComPic&) { result.pictures++; };
    const auto start = std::chrono::steady_clock::now();
    result.decoded = decoder.decode(stream);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

long peakMemoryKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        files.push_back(argv[i]);
    if (files.empty()) {
        files.push_back(std::string(ZENTRAVE_STREAMS) + "/hd1080.bin");
        const std::string real = std::string(ZENTRAVE_SHARED_STREAMS) + "/real/bbb1080_50f.bin";
        if (std::ifstream(real))
            files.push_back(real);
    }

    // The decoding core prints its notes and log lines on the standard
    // output; the results go to the standard error to stay apart.
    int status = 0;
    for (const std::string& file : files) {
        const BenchResult result = decodeFile(file);
        if (!result.decoded || result.pictures == 0) {
            fprintf(stderr, "%s: not decoded\n", file.c_str());
            status = 1;
            continue;
        }
        fprintf(stderr, "%s: %d pictures in %.3f s, %.2f pictures/s, peak memory %ld KiB\n", file.c_str(),
            result.pictures, result.seconds, result.pictures / result.seconds, peakMemoryKiB());
    }
    return status;
}
