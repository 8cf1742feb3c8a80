#pragma once
// Extraction of the HEVC elementary stream from an MP4/MOV, Matroska or
// MPEG-TS file, with libavformat as the demuxer only (decoding stays ours).
// The parameter sets of the track's sample description come first; units
// stored with length prefixes become Annex B units with start codes. Offsets
// in the result are offsets of this extracted stream, not of the container.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HevcExtraction {
    std::vector<uint8_t> stream; // Annex B
    std::string error; // empty on success
    std::string warning; // damage met on the way, the stream is what could be read
    bool ok() const { return error.empty(); }
};

// Whether a file starting with these bytes is a container rather than an
// Annex B stream: an MP4/MOV box header, the Matroska EBML magic, or MPEG-TS
// (188-byte) or M2TS (192-byte) packets, and no start code in front.
bool looksLikeContainer(const uint8_t* data, size_t size);
// The same for the first bytes of a file; false when it cannot be read.
bool fileLooksLikeContainer(const std::string& path);

HevcExtraction extractHevcFromFile(const std::string& path);
HevcExtraction extractHevcFromMemory(const std::vector<uint8_t>& bytes);

// The demuxing library's version and licence, for the About box.
std::string demuxerLibraryDescription();
