#pragma once
// A header-level pass over an Annex B stream: one entry per NAL unit in file
// order and one per picture in decoding order, gathered as units are fed in
// so that a view can show a stream while it is still being scanned.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "streaminfo/UnitSyntax.h"

struct NalInfo {
    uint32_t index = 0;
    uint64_t offset = 0; // the unit's first header byte in the file
    uint32_t size = 0; // bytes in the file, emulation prevention included, start code excluded
    uint32_t type = 0;
    uint32_t layer = 0;
    uint32_t temporalId = 0;
    bool isSlice = false;
    SliceFields slice; // for slices whose header parsed
    bool sliceParsed = false;
    int32_t picture = -1; // decoding-order picture of a slice
};

// One picture: its slice segments and the VCL bytes they take.
struct PictureInfo {
    uint32_t decodeIndex = 0;
    int32_t outputIndex = -1; // filled by finish()
    int32_t poc = 0;
    uint32_t nalType = 0; // of the first slice segment
    uint32_t temporalId = 0;
    uint64_t bytes = 0; // VCL NAL unit bytes
    uint32_t firstNal = 0;
    std::string sliceTypes; // one letter per slice segment, "IBB..."
    std::vector<int32_t> refs[2]; // lists of the last slice segment
    std::vector<int32_t> usedPocs; // every picture any of its slices references
    std::vector<int32_t> rpsOnlyPocs; // kept in the set, referenced by none of its slices
    uint32_t sequence = 0; // coded video sequence counter (IDR/BLA and CRA after end of sequence)

    bool isIrap() const { return nalType >= 16 && nalType <= 23; }
    bool isRasl() const { return nalType == 8 || nalType == 9; }
    bool isRadl() const { return nalType == 6 || nalType == 7; }
    // 'I', 'P' or 'B': the type of the slice segments that predict the most.
    char mainSliceType() const;
};

// Buffering-period / picture-timing information attached to a picture.
struct PictureTiming {
    bool bufferingPeriod = false;
    uint32_t initialCpbRemovalDelay = 0; // 90 kHz units, NAL HRD (VCL when no NAL)
    uint32_t initialCpbRemovalOffset = 0;
    bool concatenation = false;
    bool pictureTiming = false;
    uint32_t auCpbRemovalDelay = 0; // clock ticks
};

class StreamScanner {
public:
    // Feeds the next unit; bytes are the unit as stored (header first).
    void addUnit(uint64_t offset, const std::vector<uint8_t>& bytes);
    // Output order within each coded video sequence.
    void finish();

    const std::vector<NalInfo>& nals() const { return m_nals; }
    const std::vector<PictureInfo>& pictures() const { return m_pictures; }
    const std::vector<PictureTiming>& timing() const { return m_timing; }
    const UnitSyntaxReader& syntaxReader() const { return m_reader; }
    // Payload types of every SEI message, in first-seen order.
    const std::vector<uint32_t>& seiTypes() const { return m_seiTypes; }
    const std::vector<std::shared_ptr<const SEI>>& hdrMessages() const { return m_hdrMessages; }
    // MaxCLL and MaxFALL of the first content light level message, empty when none.
    const std::vector<uint32_t>& contentLightLevels() const { return m_contentLightLevels; }

private:
    void xAddSei(const UnitSyntax& syntax);

    UnitSyntaxReader m_reader;
    std::vector<NalInfo> m_nals;
    std::vector<PictureInfo> m_pictures;
    std::vector<PictureTiming> m_timing;
    PictureTiming m_pending; // SEI before the next picture
    std::vector<uint32_t> m_seiTypes;
    std::vector<std::shared_ptr<const SEI>> m_hdrMessages;
    std::vector<uint32_t> m_contentLightLevels;
    uint32_t m_sequence = 0;
    bool m_endOfSequence = true;
};

// The decoding-order index of the picture with a POC in a coded video
// sequence (sequence counts from 0), or -1.
int pictureIndexOf(const std::vector<PictureInfo>& pictures, uint32_t sequence, int32_t poc);

// Scans a whole stream from its current position.
void scanStream(std::istream& stream, StreamScanner& scanner);
// Opens and scans a file; false when it cannot be read.
bool scanFile(const std::string& path, StreamScanner& scanner);

// The units of a stream in file order with their positions, for incremental readers.
class UnitSource {
public:
    explicit UnitSource(std::istream& stream);
    ~UnitSource();
    // The next non-empty unit; false at the end of the stream.
    bool next(uint64_t& offset, std::vector<uint8_t>& bytes);

private:
    std::istream& m_stream;
    struct Reader;
    std::unique_ptr<Reader> m_reader;
    bool m_ended = false;
};
