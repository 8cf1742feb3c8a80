#include "InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

std::unique_ptr<std::ifstream> openInputFile(const std::string& path)
{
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
