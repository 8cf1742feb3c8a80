/*
 * Runs the decoder command line as a child process and turns its output into a DecodeRun, and
 * reads back the files it wrote. runDecode builds a shell command with every argument quoted and
 * reads standard output through popen. Standard error goes to a scratch file, which is read and
 * deleted once the child has exited. The output lines are then sorted into verify verdicts, the
 * summary line and picture MD5s. fileMd5 and readY4m hash files in pieces with the same MD5 class,
 * and readFile serves both runDecode and readY4m.
 */
#include "DecodeRunner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/MD5.h"
#include "support/Corpus.h"

std::string scratchPath(const std::string& name)
{
    // The process id keeps test programs running at the same time apart, e.g. pid 4242 and
    // "stderr.txt" give /tmp/zentrave_conformance_4242_stderr.txt.
    return "/tmp/zentrave_conformance_" + std::to_string(getpid()) + "_" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // When the file cannot be opened nothing is copied, so a missing file reads as an empty
    // string.
    text << in.rdbuf();
    return text.str();
}

DecodeRun runDecode(const std::vector<std::string>& args)
{
    const std::string errorPath = scratchPath("stderr.txt");
    std::string command = shellQuote(ZENTRAVE_CLI) + " decode";
    for (const std::string& arg : args)
        command += " " + shellQuote(arg);
    // popen only captures standard output, so standard error is redirected to a file and read
    // after pclose.
    command += " 2>" + shellQuote(errorPath);

    DecodeRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // If the child cannot be started, the run comes back with status -1 and every field empty.
    if (!pipe)
        return run;
    std::string output;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status; a child that did not exit normally, e.g. one killed by a signal,
    // is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = readFile(errorPath);
    std::remove(errorPath.c_str());

    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 is a prefix test. Verdict lines are checked first, then the
        // summary (a later summary line replaces an earlier one), then exactly 32 lowercase hex
        // characters as an MD5; every other line is dropped.
        if (line.rfind("verify\t", 0) == 0)
            run.verdicts.push_back(line);
        else if (line.rfind("# verified", 0) == 0)
            run.summary = line;
        else if (line.size() == 32 && line.find_first_not_of("0123456789abcdef") == std::string::npos)
            run.md5s.push_back(line);
    }
    return run;
}

std::string fileMd5(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    MD5 md5;
    std::vector<char> buffer(1 << 20);
    // The last, partial chunk makes read fail but leaves gcount above zero, so it is still hashed;
    // the next pass reads nothing and ends. A 2.5 MiB file is hashed as 1 MiB, 1 MiB and 0.5 MiB.
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
        md5.update(reinterpret_cast<const uint8_t*>(buffer.data()), size_t(in.gcount()));
    uint8_t digest[16];
    md5.finish(digest);
    return MD5::toHex(digest, 16);
}

Y4mFile readY4m(const std::string& path, size_t frameBytes)
{
    Y4mFile file;
    const std::string data = readFile(path);
    size_t at = data.find('\n');
    // With no header line or a zero payload size, the result stays not well formed with no frames.
    if (at == std::string::npos || frameBytes == 0)
        return file;
    file.header = data.substr(0, at);
    at++;
    const std::string marker = "FRAME\n";
    MD5 md5;
    while (at < data.size()) {
        // Each frame must begin with exactly "FRAME" and a newline and have a full payload left.
        // Otherwise the file is returned not well formed, keeping the frames counted so far. A
        // short tail fails the compare first, so the subtraction cannot wrap.
        if (data.compare(at, marker.size(), marker) != 0 || data.size() - at - marker.size() < frameBytes)
            return file;
        at += marker.size();
        md5.update(reinterpret_cast<const uint8_t*>(data.data() + at), frameBytes);
        at += frameBytes;
        file.frames++;
    }
    uint8_t digest[16];
    md5.finish(digest);
    // The markers are skipped, so the digest covers only the payload bytes, one after another.
    file.payloadMd5 = MD5::toHex(digest, 16);
    file.wellFormed = true;
    return file;
}
