/*
 * Opens a Y4M or raw planar YUV source and reads its pictures by index into YuvFrames. open picks
 * the kind from the .y4m suffix or the sniffed signature. It then parses the Y4M header or checks
 * the caller's raw format, and for a seekable file derives the picture count from the file size.
 * read seeks only when the index is not m_next, skips a Y4M FRAME line, and unpacks each plane.
 * Bytes kept from sniffing a pipe are used before the stream itself.
 */
#include "compare/SourceReader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kSignature[] = "YUV4MPEG2 ";

// The match ignores case, so "clip.Y4M" matches; a path shorter than 4 characters never does.
bool endsWithY4m(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = char(tolower(static_cast<unsigned char>(c)));
    return tail == ".y4m";
}

// Chroma format and bit depth of a Y4M colour space tag (after the 'C').
bool parseColourSpace(const std::string& tag, int& chromaFormat, int& bitDepth)
{
    // Tags without a depth default to 8 bits: "mono" gives 4:0:0 at 8 bits and "mono12" gives 12
    // bits; a depth that atoi reads outside 8..16 rejects the tag.
    bitDepth = 8;
    std::string base = tag;
    if (tag.rfind("mono", 0) == 0) {
        chromaFormat = 0;
        if (tag.size() > 4)
            bitDepth = std::atoi(tag.c_str() + 4);
        return bitDepth >= 8 && bitDepth <= 16;
    }
    if (tag.size() < 3)
        return false;
    const std::string family = tag.substr(0, 3);
    std::string rest = tag.substr(3);
    if (family == "420")
        chromaFormat = 1;
    else if (family == "422")
        chromaFormat = 2;
    else if (family == "444")
        chromaFormat = 3;
    else
        return false;
    // These siting suffixes are accepted as 8-bit. Otherwise the text after 'p' is the depth, so
    // "420p10" gives 4:2:0 at 10 bits.
    if (rest.empty() || rest == "jpeg" || rest == "paldv" || rest == "mpeg2")
        return true;
    if (rest[0] != 'p')
        return false;
    bitDepth = std::atoi(rest.c_str() + 1);
    return bitDepth >= 8 && bitDepth <= 16;
}

} // namespace

SourceReader::~SourceReader()
{
    if (m_file && m_ownsFile)
        fclose(m_file);
}

std::unique_ptr<SourceReader> SourceReader::open(
    const std::string& path, const SourceFormat& rawFormat, std::string& error)
{
    std::unique_ptr<SourceReader> reader(new SourceReader);
    // Standard input leaves m_ownsFile false, so the destructor never closes it.
    if (path == "-") {
        reader->m_file = stdin;
    } else {
        reader->m_file = fopen(path.c_str(), "rb");
        reader->m_ownsFile = true;
        if (!reader->m_file) {
            error = "cannot read '" + path + "'";
            return nullptr;
        }
    }
    FILE* f = reader->m_file;
    // A pipe is never seekable, so it keeps a picture count of -1 and can only be read forward.
    reader->m_seekable = path != "-" && fseeko(f, 0, SEEK_END) == 0;
    int64_t fileSize = -1;
    if (reader->m_seekable) {
        fileSize = ftello(f);
        fseeko(f, 0, SEEK_SET);
    }
    // Sniff the signature; on a pipe the bytes are kept for the raw reader.
    char head[sizeof kSignature - 1] = {};
    // A source shorter than the signature, such as a 6-byte file, can never match it.
    const size_t got = fread(head, 1, sizeof head, f);
    const bool signature = got == sizeof head && memcmp(head, kSignature, sizeof head) == 0;
    // A .y4m name without the signature is an error rather than a fallback to raw.
    if (endsWithY4m(path) || signature) {
        if (!signature) {
            error = "'" + path + "' is not a Y4M file (no YUV4MPEG2 signature)";
            return nullptr;
        }
        reader->m_y4m = true;
        if (!reader->parseY4mHeader(error))
            return nullptr;
    } else {
        reader->m_format = rawFormat;
        if (rawFormat.width <= 0 || rawFormat.height <= 0 || rawFormat.chromaFormat < 0
            || rawFormat.chromaFormat > 3 || rawFormat.bitDepth < 8 || rawFormat.bitDepth > 16) {
            error = "raw source needs a size, a chroma format and a bit depth of 8 to 16";
            return nullptr;
        }
        // A raw file rewinds over the sniffed bytes; a pipe cannot, so they are kept in m_pending
        // for the first read.
        if (reader->m_seekable)
            fseeko(f, 0, SEEK_SET);
        else
            reader->m_pending.assign(head, got);
        reader->m_dataStart = 0;
    }
    if (reader->m_seekable) {
        // Y4M adds 6 bytes per picture for a bare "FRAME\n" line. For 1920x1080 4:2:0 8-bit that
        // is 3110400 + 6 bytes, and integer division drops a trailing partial picture.
        const int64_t perFrame = int64_t(reader->frameBytes()) + (reader->m_y4m ? 6 : 0);
        reader->m_count = (fileSize - reader->m_dataStart) / perFrame;
    }
    return reader;
}

bool SourceReader::parseY4mHeader(std::string& error)
{
    std::string line;
    // Reads the rest of the header line after the signature, excluding the newline, and gives up
    // past 4096 characters.
    for (int c; (c = fgetc(m_file)) != EOF && c != '\n';) {
        line.push_back(char(c));
        if (line.size() > 4096) {
            error = "Y4M header line too long";
            return false;
        }
    }
    // Starts from the SourceFormat defaults, 4:2:0 at 8 bits, which remain when the header has no
    // C tag.
    m_format = SourceFormat {};
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        const std::string token = line.substr(pos, end - pos);
        // Moves past the separator; repeated spaces give empty tokens that are skipped, and tags
        // other than W, H and C are ignored.
        pos = end + 1;
        if (token.empty())
            continue;
        if (token[0] == 'W')
            m_format.width = std::atoi(token.c_str() + 1);
        else if (token[0] == 'H')
            m_format.height = std::atoi(token.c_str() + 1);
        else if (token[0] == 'C'
            && !parseColourSpace(token.substr(1), m_format.chromaFormat, m_format.bitDepth)) {
            error = "unsupported Y4M colour space '" + token.substr(1) + "'";
            return false;
        }
    }
    if (m_format.width <= 0 || m_format.height <= 0) {
        error = "Y4M header without a picture size";
        return false;
    }
    // Picture data starts after the signature, the header line and its newline.
    m_dataStart = int64_t(sizeof kSignature - 1 + line.size() + 1);
    return true;
}

size_t SourceReader::frameBytes() const
{
    YuvFrame probe;
    probe.width = m_format.width;
    probe.height = m_format.height;
    probe.chromaFormat = m_format.chromaFormat;
    size_t samples = 0;
    for (int c = 0; c < probe.planeCount(); c++)
        samples += size_t(probe.planeWidth(c)) * probe.planeHeight(c);
    // Samples above 8 bits take two bytes each.
    return samples * (m_format.bitDepth > 8 ? 2 : 1);
}

bool SourceReader::read(int64_t index, YuvFrame& frame)
{
    m_error.clear();
    // A non-sequential index needs a seek. On a pipe, or with a negative index, this sets an
    // error, so the comparison reports a failure rather than a clean end.
    if (index != m_next) {
        if (!m_seekable || index < 0) {
            m_error = "standard input is read in order only";
            return false;
        }
        // The seek uses the same fixed per-picture size as the count, so a Y4M file whose FRAME
        // lines carry parameters reads correctly only in order.
        const int64_t perFrame = int64_t(frameBytes()) + (m_y4m ? 6 : 0);
        if (fseeko(m_file, m_dataStart + index * perFrame, SEEK_SET) != 0)
            return false;
        m_next = index;
    }
    if (m_y4m) {
        // "FRAME", optional parameters, newline.
        char tag[5];
        if (fread(tag, 1, 5, m_file) != 5)
            return false;
        if (memcmp(tag, "FRAME", 5) != 0) {
            m_error = "Y4M picture " + std::to_string(index) + " does not start with FRAME";
            return false;
        }
        int c;
        // Skips frame parameters up to the newline; reaching EOF here returns false with an empty
        // error.
        while ((c = fgetc(m_file)) != EOF && c != '\n') { }
        if (c == EOF)
            return false;
    }
    frame.width = m_format.width;
    frame.height = m_format.height;
    frame.chromaFormat = m_format.chromaFormat;
    frame.bitDepth = m_format.bitDepth;
    frame.allocate();
    const bool wide = m_format.bitDepth > 8;
    std::vector<uint8_t> bytes;
    for (int c = 0; c < frame.planeCount(); c++) {
        const size_t n = frame.planes[c].size();
        bytes.resize(n * (wide ? 2 : 1));
        size_t have = 0;
        // Sniffed pipe bytes are taken first, and what a plane does not use stays for the next
        // one.
        if (!m_pending.empty()) {
            have = std::min(bytes.size(), m_pending.size());
            memcpy(bytes.data(), m_pending.data(), have);
            m_pending.erase(0, have);
        }
        const size_t got = fread(bytes.data() + have, 1, bytes.size() - have, m_file);
        // A raw source that ends exactly on a picture boundary is a clean end. A partial raw
        // picture, or any shortfall after a Y4M FRAME line, sets an error.
        if (got != bytes.size() - have) {
            if (m_y4m || c > 0 || have + got > 0)
                m_error = "source ends inside picture " + std::to_string(index);
            return false;
        }
        uint16_t* out = frame.planes[c].data();
        if (wide) {
            for (size_t i = 0; i < n; i++)
                out[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        } else {
            for (size_t i = 0; i < n; i++)
                out[i] = bytes[i];
        }
    }
    m_next = index + 1;
    return true;
}
