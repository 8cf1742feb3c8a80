#include "NalIndex.h"

#include "NalUnitReading.h"

NalIndex buildNalIndex(std::istream& stream, AnnexBReader& reader)
{
    NalIndex index;
    int32_t scanCount = 0;
    bool entryPending = true;
    while (stream.good()) {
        const std::streamoff position = stream.tellg();
        InputNALUnit nal;
        if (!readNalUnit(reader, nal))
            continue;
        const uint32_t type = nal.nalUnitType;
        if (!isCountedVclType(type))
            continue;
        const int32_t unitCount = scanCount++;
        if (isIdrOrBla(type) && entryPending) {
            index.push_back({position, unitCount});
            entryPending = false;
        }
        if (type <= 9 || type == NAL_CRA)
            entryPending = true;
    }
    return index;
}

const NalIndexEntry* findSeekEntry(const NalIndex& index, int32_t n)
{
    for (auto entry = index.rbegin(); entry != index.rend(); ++entry) {
        if (entry->unitCount <= n)
            return &*entry;
    }
    return nullptr;
}
