/*
 * Builds the edges of the reference graph from the POC lists gathered per picture by
 * StreamScanner. Each POC is resolved to a decoding-order index by searching backwards within the
 * same coded video sequence.
 */
#include "streaminfo/ReferenceGraph.h"

#include <algorithm>

namespace {

int32_t findReference(const std::vector<PictureInfo>& pictures, uint32_t from, int32_t poc)
{
    const uint32_t sequence = pictures[from].sequence;
    // The search walks from the picture just before from down to 0. It stops with -1 at the first
    // picture of another sequence, so the nearest earlier picture with the POC wins.
    for (uint32_t i = from; i-- > 0;) {
        if (pictures[i].sequence != sequence)
            return -1;
        if (pictures[i].poc == poc)
            return int32_t(i);
    }
    return -1;
}

bool contains(const std::vector<int32_t>& list, int32_t poc)
{
    return std::find(list.begin(), list.end(), poc) != list.end();
}

} // namespace

std::vector<ReferenceEdge> referenceEdges(
    const std::vector<PictureInfo>& pictures, uint32_t first, uint32_t last)
{
    std::vector<ReferenceEdge> edges;
    // last is clamped to the picture count, and first at or beyond last yields no edges.
    last = std::min<uint32_t>(last, uint32_t(pictures.size()));
    for (uint32_t i = first; i < last; i++) {
        const PictureInfo& picture = pictures[i];
        auto add = [&](int32_t poc, ReferenceKind kind) {
            const int32_t to = findReference(pictures, i, poc);
            if (to >= 0)
                edges.push_back({ i, uint32_t(to), kind });
        };
        for (int32_t poc : picture.usedPocs) {
            const bool in0 = contains(picture.refs[0], poc), in1 = contains(picture.refs[1], poc);
            // Membership is checked against the lists of the picture's last slice segment, while
            // usedPocs covers all of its slices. A POC in neither of those lists is therefore
            // labelled List0.
            add(poc, in0 && in1 ? ReferenceKind::Both : in1 ? ReferenceKind::List1 : ReferenceKind::List0);
        }
        for (int32_t poc : picture.rpsOnlyPocs)
            add(poc, ReferenceKind::SetOnly);
    }
    return edges;
}
