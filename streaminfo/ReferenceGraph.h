#pragma once
// The reference structure of a scanned stream: an edge from each picture to
// each picture it may predict from, by reference list, and to the pictures
// its reference picture set only keeps.

#include <cstdint>
#include <vector>

#include "streaminfo/StreamScan.h"

enum class ReferenceKind : uint8_t { List0, List1, Both, SetOnly };

struct ReferenceEdge {
    uint32_t from = 0; // decoding-order index of the predicted picture
    uint32_t to = 0; // decoding-order index of the reference
    ReferenceKind kind = ReferenceKind::List0;
};

// Edges of pictures [first, last) in decoding order; a reference is the
// latest earlier picture of the same coded video sequence with its POC
// (references missing from the stream have no edge).
std::vector<ReferenceEdge> referenceEdges(
    const std::vector<PictureInfo>& pictures, uint32_t first, uint32_t last);
