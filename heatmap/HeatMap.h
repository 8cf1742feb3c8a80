#pragma once
// Per-position values of a decoded picture drawn as colours over it: QP,
// motion vector magnitude and direction, reference index (per list),
// prediction mode and partition, bits per sample of each CU (log scale) from
// the block table, and the absolute error against the source. Values sit on a grid of cells (4x4 luma samples
// for the block maps, single samples for the error); a cell without a value
// (an intra block in a motion map) is NaN and stays transparent.
//
// A new map is a new kind, a row in kindInfo() and a case in buildHeatMap.

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/BlockTable.h"

struct YuvFrame;

enum class HeatMapKind {
    Qp,
    MotionMagnitudeL0,
    MotionMagnitudeL1,
    MotionDirectionL0,
    MotionDirectionL1,
    RefIdxL0,
    RefIdxL1,
    PredictionMode,
    Partition,
    Bits, // per luma sample of the CU; CUs whose bits were not counted have none
    Difference, // from differenceMap, not from blocks
    Count
};

struct HeatMapKindInfo {
    const char* name; // menu text
    const char* unit; // legend unit, empty for categories
    bool categorical; // flat colours per value
    bool wheel; // direction on a colour wheel
    bool logScale; // colours spread over log(value)
};
const HeatMapKindInfo& kindInfo(HeatMapKind kind);

struct HeatMap {
    HeatMapKind kind = HeatMapKind::Qp;
    int width = 0, height = 0; // luma samples
    int cell = 4;
    int columns = 0, rows = 0;
    std::vector<float> values; // per cell, NaN for none
    std::vector<int16_t> hor, ver; // motion maps: the vector of each cell (quarter samples)
    double minimum = 0, maximum = 0; // over the cells with a value (0, 0 for none)

    // Cell value at a luma sample position; NaN outside or without a value.
    float at(int x, int y) const;
};

HeatMap buildHeatMap(HeatMapKind kind, const std::vector<BlockRow>& blocks, int width, int height);
// |decoded - source| of luma, one cell per sample.
HeatMap differenceMap(const YuvFrame& decoded, const YuvFrame& source);

// Legend of a map: a continuous scale from low to high in unit, or named
// flat colours for categories, or the direction wheel.
struct LegendEntry {
    std::string label;
    uint32_t argb = 0;
};
struct HeatLegend {
    std::string title;
    std::string unit;
    double low = 0, high = 0; // continuous scales
    bool logScale = false; // colours spread over log(value) from low to high
    std::vector<LegendEntry> categories;
    bool wheel = false;
};
HeatLegend legendOf(const HeatMap& map);

// ARGB of a cell (alpha 0 for no value).
uint32_t cellColour(const HeatMap& map, size_t cell);
// Colour of a scale position 0..1 (blue through green and yellow to red).
uint32_t rampColour(double t);
// Colour of a direction (radians, 0 = right, counterclockwise as seen) and a
// length 0..1 (grey at 0).
uint32_t wheelColour(double angle, double length);
// One ARGB pixel per cell, rows of `columns` pixels, stride in pixels.
void renderHeatMap(const HeatMap& map, uint32_t* argb, int stride);

// What the map holds at a luma sample, for the status bar ("QP 30",
// "L0 (-16, 0) 4.00 samples"); empty where it holds nothing.
std::string valueText(const HeatMap& map, int x, int y);
