/*
 * Opens libavutil, libavcodec and libavformat by the sonames of the major versions the headers
 * were built against, then looks up each function listed in ZENTRAVE_LIBAV_FUNCTIONS into a
 * LibavApi. libavApi runs that once through a function-local static and returns the same table on
 * every later call, or null with the first failure recorded.
 */
#include "LibavLibrary.h"

#include <dlfcn.h>

namespace {

#define ZENTRAVE_STRING(x) #x
// Two levels of macro are needed so the major version macro expands to its number before it is
// turned into a string; one level would give the macro's name.
#define ZENTRAVE_SONAME(library, major) "lib" #library ".so." ZENTRAVE_STRING(major)

struct Loaded {
    LibavApi api;
    std::string error; // empty when every function was found
};

// The libraries the headers were built against, by soname; they stay loaded.
Loaded load()
{
    Loaded loaded;
    const char* const names[] = {
        ZENTRAVE_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
        ZENTRAVE_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
        ZENTRAVE_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
    };
    void* handles[3] = {};
    // Stops at the first library that cannot be opened; handles opened before it are not closed.
    for (int i = 0; i < 3; i++) {
        handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            loaded.error = std::string("containers need ") + names[i] + ", which cannot be loaded";
            return loaded;
        }
    }
    void* const avutil = handles[0];
    void* const avcodec = handles[1];
    void* const avformat = handles[2];
// A miss does not stop the lookups, so every member is still set (possibly to null), but only the
// first missing name is kept as the error.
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
    // A failed load is kept as well, so later calls return the same error without trying dlopen
    // again.
    static const Loaded loaded = load(); // thread-safe once
    if (!loaded.error.empty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}
