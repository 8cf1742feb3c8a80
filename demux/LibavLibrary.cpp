#include "LibavLibrary.h"

#include <dlfcn.h>

namespace {

#define ZENTRAVE_STRING(x) #x
#define ZENTRAVE_SONAME(library, major) "lib" #library ".so." ZENTRAVE_STRING(major)

struct Loaded {
    LibavApi api;
    std::string error; // empty when every function was found
};

// The libraries the headers were built against, by soname; they stay loaded.
Loaded load()
{
    Loaded loaded;
    void* avutil = dlopen(ZENTRAVE_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* avcodec = dlopen(ZENTRAVE_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* avformat = dlopen(ZENTRAVE_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    const std::pair<void*, const char*> libraries[] = {
        { avutil, ZENTRAVE_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR) },
        { avcodec, ZENTRAVE_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR) },
        { avformat, ZENTRAVE_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR) },
    };
    for (const auto& [handle, name] : libraries) {
        if (!handle) {
            loaded.error = std::string("containers need ") + name + ", which cannot be loaded";
            return loaded;
        }
    }
#define ZENTRAVE_LIBAV_FIND(library, name)                                                                   \
    loaded.api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                            \
    if (!loaded.api.name && loaded.error.empty())                                                            \
        loaded.error = "lib" #library " has no " #name;
    ZENTRAVE_LIBAV_FUNCTIONS(ZENTRAVE_LIBAV_FIND)
#undef ZENTRAVE_LIBAV_FIND
    return loaded;
}

} // namespace

const LibavApi* libavApi(std::string* error)
{
    static const Loaded loaded = load(); // thread-safe once
    if (!loaded.error.empty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}
