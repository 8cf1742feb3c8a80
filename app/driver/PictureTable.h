#pragma once
// Every picture of a stream in decoding order, from its NAL unit and slice
// segment headers only (no slice data is decoded): POC, NAL unit type, slice
// types and the bytes of its slice segment NAL units. The status bar and the
// keyboard navigation (go to a decode index, previous/next IRAP) use it.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct PictureTableEntry {
    int32_t decodeIndex = 0;
    int32_t poc = 0;
    uint32_t nalType = 0;
    std::string sliceTypes; // "I", "P", "B" per independent slice segment, comma separated
    uint64_t bytes = 0; // NAL units of its slice segments, start codes excluded
    bool afterEndOfSequence = false; // the first picture after an end of sequence or bitstream unit
    bool isIrap() const { return nalType >= 16 && nalType <= 23; }
};

class PictureTable {
public:
    // Scans the stream from its current position to its end.
    void build(std::istream& stream);
    void clear() { m_pictures.clear(); }

    const std::vector<PictureTableEntry>& pictures() const { return m_pictures; }
    // The first picture with this POC at or after decode index from, else null.
    const PictureTableEntry* findPoc(int32_t poc, int32_t from = 0) const;

private:
    std::vector<PictureTableEntry> m_pictures;
};
