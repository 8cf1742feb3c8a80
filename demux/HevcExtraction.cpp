/*
 * Gathers the units of a container's first HEVC track into one byte stream, reading through
 * libavformat loaded at run time via LibavApi. extractHevcFromFile opens a path and
 * extractHevcFromMemory wraps a buffer in a custom reader; both then share extract(). extract()
 * opens the input and picks the track. It writes the parameter sets from the sample description,
 * then appends each sample of the track. looksLikeContainer sniffs the first bytes so that a
 * caller can tell a container from a raw stream.
 */
#include "HevcExtraction.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "LibavLibrary.h"
#include "UnitConversion.h"

namespace {

// A box's four-character type follows its 32-bit size, so data + 4 is checked against a few
// top-level types.
bool isBoxType(const uint8_t* type)
{
    static const char* const kTypes[] = { "ftyp", "moov", "mdat", "free", "wide", "skip" };
    for (const char* known : kTypes) {
        if (memcmp(type, known, 4) == 0)
            return true;
    }
    return false;
}

// Reading from a buffer for libavformat.
struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t position = 0;

    // Copies at most the bytes left and reports end of input rather than a zero-length read.
    static int read(void* opaque, uint8_t* buffer, int size)
    {
        auto* reader = static_cast<MemoryReader*>(opaque);
        const size_t left = reader->bytes->size() - reader->position;
        const size_t n = std::min(left, size_t(size));
        if (n == 0)
            return AVERROR_EOF;
        memcpy(buffer, reader->bytes->data() + reader->position, n);
        reader->position += n;
        return int(n);
    }

    // AVSEEK_SIZE asks only for the total size; the AVSEEK_FORCE bit is ignored; a target before 0
    // or past the end fails, while the end itself is allowed.
    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* reader = static_cast<MemoryReader*>(opaque);
        const int64_t size = int64_t(reader->bytes->size());
        if (whence & AVSEEK_SIZE)
            return size;
        int64_t target = offset;
        if ((whence & ~AVSEEK_FORCE) == SEEK_CUR)
            target += int64_t(reader->position);
        else if ((whence & ~AVSEEK_FORCE) == SEEK_END)
            target += size;
        if (target < 0 || target > size)
            return -1;
        reader->position = size_t(target);
        return target;
    }
};

// The deleters carry the api because every libav call goes through LibavApi.
struct FormatCloser {
    const LibavApi* av;
    void operator()(AVFormatContext* context) const { av->avformat_close_input(&context); }
};

struct IoCloser {
    const LibavApi* av;
    void operator()(AVIOContext* io) const
    {
        // The context's read buffer is freed separately, before the context.
        if (io)
            av->av_freep(&io->buffer);
        av->avio_context_free(&io);
    }
};

struct PacketFree {
    const LibavApi* av;
    void operator()(AVPacket* packet) const { av->av_packet_free(&packet); }
};

std::string averror(const LibavApi& av, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return text;
}

// The loaded library, or null with the reason in result.
const LibavApi* loadedLibav(HevcExtraction& result)
{
    // Library logging is limited to errors.
    const LibavApi* av = libavApi(&result.error);
    if (av)
        av->av_log_set_level(AV_LOG_ERROR);
    return av;
}

// Extracts from an input opened on context (file name or custom reader).
HevcExtraction extract(const LibavApi& av, AVFormatContext* context, const std::string& name)
{
    HevcExtraction result;
    const int opened = av.avformat_open_input(&context, name.c_str(), nullptr, nullptr);
    if (opened < 0) {
        result.error = "cannot read '" + name + "' as a container: " + averror(av, opened);
        return result;
    }
    // The owner closes the input on every return after a successful open.
    std::unique_ptr<AVFormatContext, FormatCloser> owner(context, FormatCloser { &av });
    av.avformat_find_stream_info(context, nullptr);

    int track = -1;
    std::string found;
    // The first HEVC track wins; every track's codec name is collected for the error message.
    for (unsigned i = 0; i < context->nb_streams; i++) {
        const AVCodecParameters* codec = context->streams[i]->codecpar;
        if (codec->codec_id == AV_CODEC_ID_HEVC && track < 0)
            track = int(i);
        found += std::string(found.empty() ? "" : ", ") + av.avcodec_get_name(codec->codec_id);
    }
    if (track < 0) {
        result.error = "no HEVC track in '" + name + "'" + (found.empty() ? "" : " (it holds " + found + ")");
        return result;
    }

    // The sample description: an hvcC record (MP4, Matroska), whose samples then
    // carry length prefixes, or Annex B units (samples with start codes).
    const AVCodecParameters* codec = context->streams[track]->codecpar;
    int lengthSize = 0;
    // Extradata that starts with a start code is copied as it is, and the samples are then
    // appended raw (lengthSize stays 0). Otherwise it is read as an hvcC record, whose returned
    // prefix size decides how each sample is split into units.
    if (codec->extradata && codec->extradata_size > 0) {
        const uint8_t* extra = codec->extradata;
        const size_t extraSize = size_t(codec->extradata_size);
        if (startsWithStartCode(extra, extraSize))
            result.stream.assign(extra, extra + extraSize);
        else
            lengthSize = appendHvccParameterSets(extra, extraSize, result.stream);
    }

    std::unique_ptr<AVPacket, PacketFree> packet(av.av_packet_alloc(), PacketFree { &av });
    int status;
    while ((status = av.av_read_frame(context, packet.get())) >= 0) {
        if (packet->stream_index == track && packet->size > 0) {
            const uint8_t* data = packet->data;
            const size_t size = size_t(packet->size);
            if (lengthSize > 0) {
                // Only the last such warning is kept.
                if (!appendLengthPrefixedUnits(data, size, lengthSize, result.stream))
                    result.warning = "a sample ends inside a unit; its rest is left out";
            } else {
                result.stream.insert(result.stream.end(), data, data + size);
            }
        }
        // Unreffing lets the one packet be reused for the next read.
        av.av_packet_unref(packet.get());
    }
    // Any stop other than end of input becomes a warning, and what was read so far is kept.
    if (status != AVERROR_EOF)
        result.warning = "reading stopped early: " + averror(av, status);
    if (result.stream.empty())
        result.error = "the HEVC track of '" + name + "' is empty";
    return result;
}

} // namespace

// Data that begins with a start code counts as a raw stream, whatever follows.
bool looksLikeContainer(const uint8_t* data, size_t size)
{
    if (startsWithStartCode(data, size))
        return false;
    if (size >= 8 && isBoxType(data + 4))
        return true;
    if (size >= 4 && data[0] == 0x1A && data[1] == 0x45 && data[2] == 0xDF && data[3] == 0xA3)
        return true;
    // Three matching bytes one packet apart are needed, e.g. 2*188+1 = 377 bytes for 188-byte
    // packets, or 4+2*192+1 = 389 with the 4-byte prefix of 192-byte packets.
    for (size_t packet : { size_t(188), size_t(192) }) {
        const size_t sync = packet == 192 ? 4 : 0;
        if (size >= sync + 2 * packet + 1 && data[sync] == 0x47 && data[sync + packet] == 0x47
            && data[sync + 2 * packet] == 0x47)
            return true;
    }
    return false;
}

bool fileLooksLikeContainer(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // 1024 bytes covers the longest check (389 bytes); shorter files are tested on what was read.
    uint8_t head[1024];
    const size_t n = fread(head, 1, sizeof head, file);
    fclose(file);
    return looksLikeContainer(head, n);
}

HevcExtraction extractHevcFromFile(const std::string& path)
{
    HevcExtraction failed;
    const LibavApi* av = loadedLibav(failed);
    return av ? extract(*av, nullptr, path) : failed;
}

HevcExtraction extractHevcFromMemory(const std::vector<uint8_t>& bytes)
{
    HevcExtraction failed;
    const LibavApi* av = loadedLibav(failed);
    if (!av)
        return failed;
    MemoryReader reader { &bytes };
    const int bufferSize = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av->av_malloc(bufferSize));
    std::unique_ptr<AVIOContext, IoCloser> io(av->avio_alloc_context(buffer, bufferSize, 0, &reader,
                                                  &MemoryReader::read, nullptr, &MemoryReader::seek),
        IoCloser { av });
    AVFormatContext* context = av->avformat_alloc_context();
    if (!io || !context) {
        av->avformat_free_context(context);
        failed.error = "out of memory";
        return failed;
    }
    // With AVFMT_FLAG_CUSTOM_IO, libavformat leaves pb to the caller; io outlives the format
    // context, which extract closes before returning.
    context->pb = io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // "-" stands for the buffer in messages.
    return extract(*av, context, "-");
}

std::string demuxerLibraryDescription()
{
    std::string error;
    const LibavApi* av = libavApi(&error);
    if (!av)
        return error;
    // The packed version is split by bytes into three parts, e.g. 0x3A0364 gives 58.3.100.
    const unsigned version = av->avformat_version();
    return "libavformat " + std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xff) + "."
        + std::to_string(version & 0xff) + " (" + av->avformat_license() + ")";
}
