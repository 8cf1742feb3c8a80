/*
 * Reads the stream corpus and runs commands through a POSIX shell. loadCorpus turns the
 * tab-separated manifest rows into CorpusStream values, whose option lookups scan the encoder
 * arguments word by word. readPictureMd5s collects per-picture digests. runCli quotes the program
 * and each argument with shellQuote before runShellCommand runs the line through popen and
 * captures standard output and exit status.
 */
#include "support/Corpus.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    return fields;
}

} // namespace

// Each embedded single quote ends the quoted run, adds an escaped quote and reopens it, so it's
// becomes 'it'\''s'.
std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool CorpusStream::hasOption(const std::string& name) const
{
    std::stringstream stream(encoderArgs);
    std::string word;
    while (stream >> word)
        if (word == name)
            return true;
    return false;
}

int CorpusStream::option(const std::string& name, int fallback) const
{
    std::stringstream stream(encoderArgs);
    std::string word;
    while (stream >> word) {
        // The word after the name is read as the value; if the name is the last word, the loop
        // ends and fallback is returned, and std::stoi throws when the value is not a number.
        if (word == name && stream >> word)
            return std::stoi(word);
    }
    return fallback;
}

void PrintTo(const CorpusStream& stream, std::ostream* out) { *out << stream.name; }

std::vector<CorpusStream> loadCorpus(const std::string& folder)
{
    std::vector<CorpusStream> streams;
    std::ifstream manifest(folder + "/MANIFEST.tsv");
    std::string line;
    // The first line is skipped as the header; numeric columns go through std::stoi, which throws
    // on a non-numeric field.
    std::getline(manifest, line); // header
    while (std::getline(manifest, line)) {
        const auto f = splitTabs(line);
        if (f.size() < 9)
            continue;
        CorpusStream s;
        s.name = f[0];
        s.path = folder + "/" + f[0];
        s.width = std::stoi(f[1]);
        s.height = std::stoi(f[2]);
        s.chroma = std::stoi(f[3]);
        s.bitDepth = std::stoi(f[4]);
        s.frames = std::stoi(f[5]);
        s.yuvMd5 = f[6];
        s.encoderArgs = f[8];
        streams.push_back(s);
    }
    return streams;
}

std::vector<std::string> readPictureMd5s(const std::string& md5Path)
{
    std::vector<std::string> md5s;
    std::ifstream file(md5Path);
    std::string word;
    while (file >> word) {
        // Any whitespace-separated word of exactly 32 characters counts as a digest, kept in file
        // order; other words are passed over.
        if (word.size() == 32)
            md5s.push_back(word);
    }
    return md5s;
}

CommandResult runCli(const std::vector<std::string>& args)
{
    std::string command = shellQuote(ZENTRAVE_CLI);
    for (const std::string& arg : args)
        command += " " + shellQuote(arg);
    // Standard error is discarded, so output holds only what the command writes to standard
    // output.
    return runShellCommand(command + " 2>/dev/null");
}

CommandResult runShellCommand(const std::string& commandLine)
{
    CommandResult result;
    FILE* pipe = popen(commandLine.c_str(), "r");
    // When popen fails, the result keeps status -1 and empty output.
    if (!pipe)
        return result;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        result.push_back(line);
    return result;
}

std::vector<std::string> bitstreamNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The name must be longer than the suffix itself; sorting then makes the order
            // independent of the order readdir returns.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".bit")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
