// zentrave-bench [--threads N] [--runs R] [FILE...]: whole-stream decoding
// time and peak memory of our decoder side by side with ffmpeg and dec265
// (each where found on PATH) on the same streams in one run. Every decoder
// runs in a process of its own (ours in a forked child), so the peak memory
// is each whole process's; the time is the wall time, the best of R runs.
// Default streams: the corpus's 1080p and 2160p streams and, where present,
// the third-party 1080p streams.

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
#include <string>
#include <vector>

#include "StreamDecoder.h"

namespace {

struct Measure {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs child() in a forked process with its standard output and error on
// /dev/null; the child's exit status 0 means success.
template <class Child> Measure runChild(Child&& child)
{
    Measure measure;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return measure;
    if (pid == 0) {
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
    measure.peakKiB = usage.ru_maxrss;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measure;
}

Measure runOurs(const std::string& path, int threads)
{
    return runChild([&]() -> int {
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

Measure runProgram(std::vector<std::string> args)
{
    return runChild([&]() -> int {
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

Measure best(int runs, const std::function<Measure()>& once)
{
    Measure result;
    for (int i = 0; i < runs; i++) {
        const Measure m = once();
        if (!m.ok)
            return m;
        if (!result.ok || m.seconds < result.seconds)
            result.seconds = m.seconds;
        result.peakKiB = std::max(result.peakKiB, m.peakKiB);
        result.ok = true;
    }
    return result;
}

std::string seconds(const Measure& m) { return m.ok ? std::to_string(m.seconds).substr(0, 6) : "-"; }
std::string mib(const Measure& m)
{
    char text[32];
    snprintf(text, sizeof text, "%.0f", m.peakKiB / 1024.0);
    return m.ok ? text : "-";
}
std::string ratio(const Measure& a, const Measure& b)
{
    char text[32];
    snprintf(text, sizeof text, "%.2fx", a.seconds / b.seconds);
    return a.ok && b.ok && b.seconds > 0 ? text : "-";
}

int usage()
{
    fprintf(stderr, "usage: zentrave-bench [--threads N] [--runs R] [FILE...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int threads = 1;
    int runs = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if ((arg == "--threads" || arg == "--runs") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            if (value < 1)
                return usage();
            (arg == "--threads" ? threads : runs) = value;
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
    const std::string n = std::to_string(threads);
    printf("threads: ours %d, ffmpeg %s, dec265 %s; wall time best of %d run(s)\n", threads,
        haveFfmpeg ? n.c_str() : "not on PATH", haveDec265 ? n.c_str() : "not on PATH", runs);
    printf("%-20s %9s %9s %9s %12s %12s %9s %9s %9s\n", "stream", "ours s", "ffmpeg s", "dec265 s",
        "ours/ffmpeg", "dec265/ffm", "ours MiB", "ffm MiB", "d265 MiB");

    int status = 0;
    for (const std::string& file : files) {
        const Measure ours = best(runs, [&] { return runOurs(file, threads); });
        Measure ffmpeg, dec265;
        if (haveFfmpeg)
            ffmpeg = best(runs, [&] {
                return runProgram({ "ffmpeg", "-nostdin", "-threads", n, "-i", file, "-f", "null", "-" });
            });
        if (haveDec265)
            dec265 = best(runs, [&] { return runProgram({ dec265Program, "-q", "-t", n, file }); });
        if (!ours.ok)
            status = 1;
        const std::string name = file.substr(file.find_last_of('/') + 1);
        printf("%-20s %9s %9s %9s %12s %12s %9s %9s %9s\n", name.c_str(), seconds(ours).c_str(),
            seconds(ffmpeg).c_str(), seconds(dec265).c_str(), ratio(ours, ffmpeg).c_str(),
            ratio(dec265, ffmpeg).c_str(), mib(ours).c_str(), mib(ffmpeg).c_str(), mib(dec265).c_str());
        fflush(stdout);
    }
    return status;
}
