#pragma once
// libavformat, libavcodec and libavutil, loaded when a container is first
// opened instead of at program start: linking them costs every run of the
// command-line tool about 90 ms of library loading, Annex B input included.

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

// The functions the extraction calls.
struct LibavApi {
#define ZENTRAVE_LIBAV_FUNCTIONS(X)                                                                          \
    X(avformat, avformat_open_input)                                                                         \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, avformat_close_input)                                                                        \
    X(avformat, avformat_alloc_context)                                                                      \
    X(avformat, avformat_free_context)                                                                       \
    X(avformat, avformat_version)                                                                            \
    X(avformat, avformat_license)                                                                            \
    X(avformat, av_read_frame)                                                                               \
    X(avformat, avio_alloc_context)                                                                          \
    X(avformat, avio_context_free)                                                                           \
    X(avcodec, avcodec_get_name)                                                                             \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, av_packet_unref)                                                                              \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_malloc)                                                                                     \
    X(avutil, av_freep)                                                                                      \
    X(avutil, av_strerror)
#define ZENTRAVE_LIBAV_MEMBER(library, name) decltype(&::name) name = nullptr;
    ZENTRAVE_LIBAV_FUNCTIONS(ZENTRAVE_LIBAV_MEMBER)
#undef ZENTRAVE_LIBAV_MEMBER
};

// The loaded functions (loaded once, on the first call), or null with the
// reason in error when a library or one of its functions is missing.
const LibavApi* libavApi(std::string* error = nullptr);
