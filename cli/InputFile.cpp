#include "InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

std::unique_ptr<std::istream> readStandardInput()
{
    std::string bytes;
    char buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, n);
    if (ferror(stdin)) {
        fprintf(stderr, "zentrave-cli: cannot read the standard input: %s\n", strerror(errno));
        return nullptr;
    }
    return std::make_unique<std::istringstream>(std::move(bytes), std::ios::in | std::ios::binary);
}

} // namespace

std::unique_ptr<std::istream> openInputFile(const std::string& path)
{
    if (path == "-")
        return readStandardInput();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        fprintf(stderr, "zentrave-cli: cannot open '%s': %s\n", path.c_str(), strerror(errno));
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        fprintf(stderr, "zentrave-cli: cannot open '%s': is a directory\n", path.c_str());
        return nullptr;
    }
    auto stream = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
    if (!stream->is_open()) {
        fprintf(stderr, "zentrave-cli: cannot open '%s': %s\n", path.c_str(), strerror(errno));
        return nullptr;
    }
    return stream;
}
