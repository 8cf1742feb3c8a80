// The corrupted-stream sweep: deterministic mutants of the corpus streams
// (and, on request, of the conformance streams) are checked by zentrave-cli
// under a time limit. None may crash or hang, and every mutant damaged inside
// its slice data must give at least one error record.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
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

struct CheckRun {
    int status = -1; // exit status; 124 or above: killed (signal or time limit)
    std::string output;
};

CheckRun runCheck(const std::string& path, int seconds)
{
    // ZENTRAVE_SWEEP_CLI=PATH checks with another build of the tool (e.g. a copy kept during rebuilds).
    const char* cli = std::getenv("ZENTRAVE_SWEEP_CLI");
    // A sanitizer report aborts (status 134), never passes for the stream's errors (status 1).
    const std::string command
        = "ASAN_OPTIONS=\"$ASAN_OPTIONS:abort_on_error=1\" "
          "UBSAN_OPTIONS=\"$UBSAN_OPTIONS:abort_on_error=1:halt_on_error=1\" timeout -s KILL "
        + std::to_string(seconds) + " " + shellQuote(cli ? cli : ZENTRAVE_CLI) + " check " + shellQuote(path)
        + " 2>/dev/null";
    CheckRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return run;
}

bool quick() { return std::getenv("ZENTRAVE_QUICK") != nullptr; }

struct SweepFigures {
    int mutants = 0;
    int crashes = 0; // killed by a signal other than the time limit's
    int hangs = 0; // killed at the time limit
    int withErrors = 0;
    int damagingSliceData = 0;
    int damagingSliceDataWithErrors = 0;
};

// Checks every mutant of the streams; stride > 1 takes every stride-th one.
SweepFigures sweep(const std::vector<std::string>& paths, int perKind, int stride, int seconds)
{
    SweepFigures figures;
    // One scratch file per process: sweeps may run side by side.
    const std::string scratch = ::testing::TempDir() + "zentrave_mutant_" + std::to_string(getpid()) + ".bin";
    int counter = 0;
    const char* match = std::getenv("ZENTRAVE_SWEEP_MATCH"); // only paths containing this
    for (size_t s = 0; s < paths.size(); s++) {
        if (match && paths[s].find(match) == std::string::npos)
            continue;
        const std::vector<uint8_t> original = readBytes(paths[s]);
        const std::vector<uint8_t> donor = readBytes(paths[(s + 1) % paths.size()]);
        for (MutationKind kind : kMutationKinds) {
            for (int i = 0; i < perKind; i++) {
                if (counter++ % stride != 0)
                    continue;
                const uint32_t seed = uint32_t(1000 * s + 10 * int(kind) + i + 1);
                const Mutant mutant = makeMutant(original, donor, kind, seed);
                std::ofstream(scratch, std::ios::binary)
                    .write(reinterpret_cast<const char*>(mutant.bytes.data()),
                        std::streamsize(mutant.bytes.size()));
                const CheckRun run = runCheck(scratch, seconds);
                SCOPED_TRACE(paths[s] + " " + mutant.name);
                figures.mutants++;
                EXPECT_TRUE(run.status == 0 || run.status == 1)
                    << "status " << run.status << (run.status >= 124 ? " (crash or time limit)" : "");
                const bool hasError = run.output.find("\nerror: ") != std::string::npos
                    || run.output.rfind("error: ", 0) == 0;
                if (hasError)
                    figures.withErrors++;
                if (run.status == 128 + 9)
                    figures.hangs++;
                else if (run.status >= 124)
                    figures.crashes++;
                if (mutant.breaksSliceData) {
                    figures.damagingSliceData++;
                    figures.damagingSliceDataWithErrors += hasError ? 1 : 0;
                    EXPECT_TRUE(hasError) << "no error record for damaged slice data";
                    EXPECT_EQ(run.status, 1);
                }
                // ZENTRAVE_SWEEP_KEEP=FOLDER keeps the mutants that fail, to reproduce them.
                const bool failed
                    = !(run.status == 0 || run.status == 1) || (mutant.breaksSliceData && !hasError);
                if (failed && std::getenv("ZENTRAVE_SWEEP_KEEP"))
                    std::rename(scratch.c_str(),
                        (std::string(std::getenv("ZENTRAVE_SWEEP_KEEP")) + "/mutant_" + std::to_string(seed)
                            + ".bin")
                            .c_str());
            }
        }
    }
    std::remove(scratch.c_str());
    return figures;
}

} // namespace

TEST(CorruptedStreamSweep, CorpusMutantsNeverCrashAndReportDamagedSliceData)
{
    std::vector<std::string> paths;
    // The 2160p stream takes too long per mutant; a quick run (the sanitizer
    // build) keeps to the small pictures.
    const int largest = quick() ? 832 * 480 : 1920 * 1088;
    for (const CorpusStream& stream : loadCorpus()) {
        if (stream.width * stream.height <= largest)
            paths.push_back(stream.path);
    }
    ASSERT_FALSE(paths.empty());
    // Two mutants of each kind per stream; a quick run takes every seventh.
    const SweepFigures figures = sweep(paths, 2, quick() ? 7 : 1, 30);
    EXPECT_GT(figures.withErrors, 0);
    std::printf("corpus sweep: %d mutants, %d crashes, %d over the time limit, %d with error records "
                "(%d of %d that damage slice data)\n",
        figures.mutants, figures.crashes, figures.hangs, figures.withErrors,
        figures.damagingSliceDataWithErrors, figures.damagingSliceData);
}

// Long: run by hand with ZENTRAVE_SWEEP_CONFORMANCE=N (mutants per kind and stream),
// ZENTRAVE_SWEEP_MATCH=TEXT to take only the streams whose paths contain it.
TEST(CorruptedStreamSweep, ConformanceMutantsNeverCrash)
{
    const char* count = std::getenv("ZENTRAVE_SWEEP_CONFORMANCE");
    if (!count)
        GTEST_SKIP() << "set ZENTRAVE_SWEEP_CONFORMANCE to run";
    const std::string folder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance";
    std::vector<std::string> paths;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bit") == 0)
                paths.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    if (paths.empty())
        GTEST_SKIP() << "no conformance streams at " << folder;
    const SweepFigures figures = sweep(paths, std::atoi(count), 1, 60);
    std::printf("conformance sweep: %d mutants, %d crashes, %d over the time limit, %d with error records\n",
        figures.mutants, figures.crashes, figures.hangs, figures.withErrors);
}

// A mutant the sweep found: a spliced parameter set makes the first slice of
// the last picture unusable, and the stream ends there. The picture before it
// was already finished and must not be filtered a second time.
TEST(CorruptedStreamSweep, StreamEndingAfterARejectedFirstSliceIsChecked)
{
    const std::string folder = std::string(ZENTRAVE_SHARED_STREAMS) + "/conformance/";
    const std::vector<uint8_t> original = readBytes(folder + "STRUCT_B_Samsung_7.bit");
    const std::vector<uint8_t> donor = readBytes(folder + "TILES_A_Cisco_2.bit");
    if (original.empty() || donor.empty())
        GTEST_SKIP() << "conformance streams STRUCT_B_Samsung_7 and TILES_A_Cisco_2 not at " << folder;
    const Mutant mutant = makeMutant(original, donor, MutationKind::Splice, 130031);
    ASSERT_EQ(mutant.name, "splice@57424<88..90");
    const std::string path
        = ::testing::TempDir() + "zentrave_rejected_last_" + std::to_string(getpid()) + ".bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(mutant.bytes.data()), std::streamsize(mutant.bytes.size()));
    const CheckRun run = runCheck(path, 60);
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("PPS 0 does not fit SPS 0"), std::string::npos) << run.output;
}
