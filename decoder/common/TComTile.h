#pragma once
// Tiles of a picture and the CTU scan conversion between raster and tile scan.

#include <cstdint>
#include <vector>

class TComPPS;

struct TComTile {
    uint32_t widthInCtus = 0;
    uint32_t heightInCtus = 0;
    uint32_t rightEdgeCol = 0; // in CTUs
    uint32_t bottomEdgeRow = 0; // in CTUs
    uint32_t firstCtuRsAddr = 0;
};

// Tile grid of a picture and the three address maps; both address maps carry
// one extra entry mapping the CTU count to itself.
struct TileLayout {
    uint32_t columns = 1;
    uint32_t rows = 1;
    std::vector<TComTile> tiles;
    std::vector<uint32_t> ctuRsToTs;
    std::vector<uint32_t> ctuTsToRs;
    std::vector<uint32_t> tileIdxMap;

    // Builds the layout for a frame of widthInCtus x heightInCtus CTUs. A
    // tile grid that does not fit the frame (more columns or rows than CTUs,
    // explicit sizes that overrun it) is clamped: the count is limited to the
    // CTUs available and explicit sizes fall back to uniform spacing.
    void build(const TComPPS& pps, uint32_t widthInCtus, uint32_t heightInCtus);
};
