// zentrave-bench [--threads LIST] [--runs R] [--cpu N] [--even P] [FILE...]:
// whole-stream decoding time and peak memory of our decoder side by side with
// ffmpeg and dec265 (each where found on PATH) on the same streams in one run.
// Every decoder runs in a process of its own (ours in a forked child), so the
// peak memory is each whole process's; the time is the wall time, the best of
// R rounds. A round runs every decoder at every thread count of LIST once, so
// the figures compared were taken side by side. Before each round a fixed loop
// runs on every core at once: a host that slows one core down (seen on
// virtual machines) would skew single-thread figures by the core a run lands
// on and hold back every multi-thread run, so rounds wait for cores within P
// percent of the fastest loop seen (and say so when they could not).
// Default streams: the corpus's 1080p and 2160p streams and, where present,
// the third-party 1080p streams.

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "StreamDecoder.h"

namespace {

struct Measure {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // user + system
    long peakKiB = 0;
};

// Pins the calling process to one core; cpu < 0 leaves it free.
void pinTo(int cpu)
{
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Runs child() in a forked process (pinned to cpu unless it is negative) with
// its standard output and error on /dev/null; exit status 0 means success.
template <class Child> Measure runChild(int cpu, Child&& child)
{
    Measure measure;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return measure;
    if (pid == 0) {
        pinTo(cpu);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        _exit(child());
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return measure;
    measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    measure.peakKiB = usage.ru_maxrss;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measure;
}

Measure runOurs(const std::string& path, int threads, int cpu)
{
    return runChild(cpu, [&]() -> int {
        std::ifstream stream(path, std::ios::binary);
        if (!stream)
            return 2;
        // Whole-stream decoding without the window's syntax capture.
        StreamDecoder decoder;
        decoder.driver().threads = threads;
        int pictures = 0;
        decoder.onPictureOutput = [&](TComPic&) { pictures++; };
        const bool decoded = decoder.decode(stream);
        return decoded && pictures > 0 ? 0 : 1;
    });
}

Measure runProgram(std::vector<std::string> args, int cpu)
{
    return runChild(cpu, [&]() -> int {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        return 127;
    });
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        const size_t end = dirs.find(':', begin);
        const std::string dir
            = dirs.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return false;
}

std::vector<int> allowedCores()
{
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
            if (CPU_ISSET(cpu, &set))
                cores.push_back(cpu);
    return cores;
}

// Seconds a fixed loop takes on each core, all cores loaded at once.
std::vector<double> coreLoopSeconds(const std::vector<int>& cores)
{
    std::vector<double> seconds(cores.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < cores.size(); i++) {
        threads.emplace_back([&, i] {
            const Measure m = runChild(cores[i], [] {
                volatile unsigned long sum = 0;
                for (unsigned long k = 0; k < 150000000UL; k++)
                    sum = sum + k * k;
                return 0;
            });
            seconds[i] = m.seconds;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return seconds;
}

// Waits until every core runs the loop within evenPercent of the fastest time
// seen so far; false when it gave up (the round then runs anyway).
bool waitForEvenCores(const std::vector<int>& cores, double evenPercent, double& fastest, std::string& seen)
{
    for (int attempt = 0; attempt < 12; attempt++) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<double> times = coreLoopSeconds(cores);
        bool even = true;
        for (double t : times)
            fastest = fastest > 0 ? std::min(fastest, t) : t;
        std::ostringstream text;
        for (size_t i = 0; i < times.size(); i++) {
            text << (i ? " " : "") << times[i];
            even = even && times[i] <= fastest * (1 + evenPercent / 100);
        }
        seen = text.str();
        if (even)
            return true;
    }
    return false;
}

void keepBest(Measure& best, const Measure& m)
{
    if (!m.ok) {
        best.ok = false;
        best.seconds = -1;
        return;
    }
    if (best.seconds < 0)
        return; // a run failed earlier
    if (!best.ok || m.seconds < best.seconds) {
        best.seconds = m.seconds;
        best.cpuSeconds = m.cpuSeconds;
    }
    best.peakKiB = std::max(best.peakKiB, m.peakKiB);
    best.ok = true;
}

std::string format(const char* pattern, double value)
{
    char text[32];
    snprintf(text, sizeof text, pattern, value);
    return text;
}
std::string seconds(const Measure& m) { return m.ok ? format("%.3f", m.seconds) : "-"; }
std::string cpuSeconds(const Measure& m) { return m.ok ? format("%.3f", m.cpuSeconds) : "-"; }
std::string mib(const Measure& m) { return m.ok ? format("%.0f", m.peakKiB / 1024.0) : "-"; }
std::string ratio(const Measure& a, const Measure& b)
{
    return a.ok && b.ok && b.seconds > 0 ? format("%.2fx", a.seconds / b.seconds) : "-";
}

// Asked for (--help): on standard output, status 0; after bad usage: standard error, 2.
int usage(bool asked = false)
{
    fprintf(asked ? stdout : stderr,
        "usage: zentrave-bench [--threads N[,N...]] [--runs R] [--cpu C] [--even P] [FILE...]\n"
        "  --threads  thread counts to run every decoder at (default 1)\n"
        "  --runs     rounds; each figure is the best of them (default 1)\n"
        "  --cpu      core that single-thread runs are pinned to (default: the last allowed)\n"
        "  --even     rounds wait for every core within P%% of the fastest (default 10; 0: no check)\n");
    return asked ? 0 : 2;
}

bool parseThreads(const std::string& text, std::vector<int>& threads)
{
    threads.clear();
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const int value = std::atoi(item.c_str());
        if (value < 1)
            return false;
        threads.push_back(value);
    }
    return !threads.empty();
}

struct Row {
    Measure ours, ffmpeg, dec265;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> threadCounts { 1 };
    int runs = 1;
    double evenPercent = 10;
    const std::vector<int> cores = allowedCores();
    int pinCpu = cores.empty() ? -1 : cores.back();
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--threads" && hasValue) {
            if (!parseThreads(argv[++i], threadCounts))
                return usage();
        } else if (arg == "--runs" && hasValue) {
            runs = std::atoi(argv[++i]);
            if (runs < 1)
                return usage();
        } else if (arg == "--cpu" && hasValue) {
            pinCpu = std::atoi(argv[++i]);
            if (std::find(cores.begin(), cores.end(), pinCpu) == cores.end())
                return usage();
        } else if (arg == "--even" && hasValue) {
            evenPercent = std::atof(argv[++i]);
            if (evenPercent < 0)
                return usage();
        } else if (arg == "-h" || arg == "--help") {
            return usage(true);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        files.push_back(std::string(ZENTRAVE_STREAMS) + "/hd1080.bin");
        for (const char* name : { "/real/bbb1080_50f.bin", "/real/bbb1080_hq.bin" }) {
            const std::string real = std::string(ZENTRAVE_SHARED_STREAMS) + name;
            if (std::ifstream(real))
                files.push_back(real);
        }
        files.push_back(std::string(ZENTRAVE_STREAMS) + "/uhd2160.bin");
    }

    const bool haveFfmpeg = onPath("ffmpeg");
    // Debian installs libde265's decoder as libde265-dec265.
    const std::string dec265Program = onPath("dec265") ? "dec265" : "libde265-dec265";
    const bool haveDec265 = onPath(dec265Program);
    printf("peers: ffmpeg %s, dec265 %s; wall time best of %d round(s); 1-thread runs pinned to core %d\n",
        haveFfmpeg ? "yes" : "not on PATH", haveDec265 ? "yes" : "not on PATH", runs, pinCpu);
    fflush(stdout);

    const bool checkCores = evenPercent > 0 && cores.size() > 1;
    double fastestLoop = 0;
    int unevenRounds = 0;
    std::string lastLoop;
    std::vector<std::vector<Row>> rows(files.size(), std::vector<Row>(threadCounts.size()));
    for (int round = 0; round < runs; round++) {
        for (size_t f = 0; f < files.size(); f++) {
            if (checkCores && !waitForEvenCores(cores, evenPercent, fastestLoop, lastLoop)) {
                unevenRounds++;
                printf("round %d, %s: cores still uneven (loop s: %s)\n", round + 1, files[f].c_str(),
                    lastLoop.c_str());
                fflush(stdout);
            }
            for (size_t t = 0; t < threadCounts.size(); t++) {
                const int n = threadCounts[t];
                const int cpu = n == 1 ? pinCpu : -1;
                const std::string count = std::to_string(n);
                Row& row = rows[f][t];
                keepBest(row.ours, runOurs(files[f], n, cpu));
                if (haveFfmpeg)
                    keepBest(row.ffmpeg,
                        runProgram(
                            { "ffmpeg", "-nostdin", "-threads", count, "-i", files[f], "-f", "null", "-" },
                            cpu));
                if (haveDec265)
                    keepBest(row.dec265, runProgram({ dec265Program, "-q", "-t", count, files[f] }, cpu));
            }
        }
    }

    if (checkCores)
        printf("core check: a fixed loop on every core at once before each stream's round; fastest %.3f s, "
               "last %s; %d of %d stream rounds ran on cores more than %.0f%% apart\n",
            fastestLoop, lastLoop.c_str(), unevenRounds, runs * int(files.size()), evenPercent);
    printf("%-20s %3s %8s %8s %8s %8s %11s %10s %8s %8s %8s %8s\n", "stream", "thr", "ours s", "ours cpu",
        "ffmpeg s", "dec265 s", "ours/ffmpeg", "dec265/ffm", "ours 1/N", "ours MiB", "ffm MiB", "d265 MiB");
    int status = 0;
    for (size_t f = 0; f < files.size(); f++) {
        const std::string name = files[f].substr(files[f].find_last_of('/') + 1);
        for (size_t t = 0; t < threadCounts.size(); t++) {
            const Row& row = rows[f][t];
            if (!row.ours.ok)
                status = 1;
            // Speed-up over our own single-thread run, when one was taken.
            std::string speedup = "-";
            for (size_t one = 0; one < threadCounts.size(); one++)
                if (threadCounts[one] == 1)
                    speedup = ratio(rows[f][one].ours, row.ours);
            printf("%-20s %3d %8s %8s %8s %8s %11s %10s %8s %8s %8s %8s\n", name.c_str(), threadCounts[t],
                seconds(row.ours).c_str(), cpuSeconds(row.ours).c_str(), seconds(row.ffmpeg).c_str(),
                seconds(row.dec265).c_str(), ratio(row.ours, row.ffmpeg).c_str(),
                ratio(row.dec265, row.ffmpeg).c_str(), speedup.c_str(), mib(row.ours).c_str(),
                mib(row.ffmpeg).c_str(), mib(row.dec265).c_str());
        }
    }
    return status;
}
