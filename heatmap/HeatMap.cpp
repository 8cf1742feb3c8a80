/*
 * Builds grids of per-cell values, either from the block table or from a luma difference, derives
 * a legend from each grid's kind and range, and turns cells into ARGB colours for drawing and into
 * text for the status bar. buildHeatMap and differenceMap fill values, minimum and maximum.
 * legendOf, cellColour, renderHeatMap and valueText read them back, with kInfo deciding for each
 * kind whether a value gets flat category colours, the direction wheel or the blue-to-red ramp
 * (linear or log). NaN marks a cell without a value everywhere, and cellColour gives such a cell
 * alpha 0.
 */
#include "heatmap/HeatMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "compare/FrameMetrics.h"
#include "view/collect/SelectionRows.h"

namespace {

// NaN keeps a cell without a value distinct from a real 0, such as a QP of 0.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// Rows follow the order of HeatMapKind; the fields are name, unit, categorical, wheel and
// logScale.
const HeatMapKindInfo kInfo[] = {
    { "QP", "QP", false, false, false },
    { "Motion magnitude L0", "samples", false, false, false },
    { "Motion magnitude L1", "samples", false, false, false },
    { "Motion direction L0", "samples", false, true, false },
    { "Motion direction L1", "samples", false, true, false },
    { "Reference index L0", "", true, false, false },
    { "Reference index L1", "", true, false, false },
    { "Prediction mode", "", true, false, false },
    { "Partition", "", true, false, false },
    { "Bits", "bits/pixel (log scale)", false, false, true },
    { "Difference from source", "sample values", false, false, false },
};
static_assert(sizeof kInfo / sizeof kInfo[0] == size_t(HeatMapKind::Count), "one row per kind");

// Flat colours for categories, distinct on grey pictures.
const uint32_t kCategory[]
    = { 0xffe6194b, 0xff3cb44b, 0xffffe119, 0xff4363d8, 0xfff58231, 0xff911eb4, 0xff46f0f0, 0xfff032e6,
          0xffbcf60c, 0xfffabebe, 0xff008080, 0xffe6beff, 0xff9a6324, 0xfffffac8, 0xff800000, 0xffaaffc3 };
constexpr int kCategoryCount = int(sizeof kCategory / sizeof kCategory[0]);

// Lowest value of a log scale.
constexpr double kLogFloor = 1e-5;

// Position 0..1 of a value on a legend's scale.
double scalePosition(const HeatLegend& legend, double v)
{
    // On a log scale, values below low are lifted to low first, so they land at 0; with low 0.01
    // and high 1, v 0.1 gives 2.303 / 4.605 = 0.5. An empty span puts every value at the middle.
    if (legend.logScale) {
        const double low = std::log(legend.low), span = std::log(legend.high) - low;
        return span > 0 ? (std::log(std::max(v, legend.low)) - low) / span : 0.5;
    }
    const double span = legend.high - legend.low;
    // The result is not clamped here, so it can fall outside 0..1; with low 20 and high 40, v 30
    // gives 0.5. rampColour clamps it.
    return span > 0 ? (v - legend.low) / span : 0.5;
}

// Prediction mode categories: 0 intra, 1 inter, 2 skip.
const char* const kPredictionNames[] = { "INTRA", "INTER", "SKIP" };

// The list 1 kinds read refIdx, mvHor and mvVer at index 1; every other kind reads index 0.
int listOf(HeatMapKind kind)
{
    return kind == HeatMapKind::MotionMagnitudeL1 || kind == HeatMapKind::MotionDirectionL1
            || kind == HeatMapKind::RefIdxL1
        ? 1
        : 0;
}

// This relies on the four motion kinds being consecutive in the enum.
bool isMotion(HeatMapKind kind)
{
    return kind >= HeatMapKind::MotionMagnitudeL0 && kind <= HeatMapKind::MotionDirectionL1;
}

bool usesPus(HeatMapKind kind)
{
    return isMotion(kind) || kind == HeatMapKind::RefIdxL0 || kind == HeatMapKind::RefIdxL1;
}

uint32_t argb(double r, double g, double b)
{
    // Each channel is clamped to 0..1 and rounded to 0..255, and alpha is always opaque.
    auto c = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return 0xff000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

} // namespace

const HeatMapKindInfo& kindInfo(HeatMapKind kind)
{
    // Out-of-range kinds, Count included, fall to the last row instead of reading past the table.
    return kInfo[std::clamp(int(kind), 0, int(HeatMapKind::Count) - 1)];
}

float HeatMap::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height || cell <= 0)
        return kNone;
    // With cell 4 and 30 columns, sample (9, 5) is in row 1, column 2, which is cell 32.
    const size_t i = size_t(y / cell) * size_t(columns) + size_t(x / cell);
    return i < values.size() ? values[i] : kNone;
}

HeatMap buildHeatMap(HeatMapKind kind, const std::vector<BlockRow>& blocks, int width, int height)
{
    HeatMap map;
    map.kind = kind;
    map.width = width;
    map.height = height;
    map.cell = 4;
    // Columns and rows round up: a 418-wide picture gets 105 columns, and the last one covers the
    // 2 leftover samples.
    map.columns = (width + 3) / 4;
    map.rows = (height + 3) / 4;
    map.values.assign(size_t(map.columns) * map.rows, kNone);
    const bool motion = isMotion(kind);
    if (motion) {
        // hor and ver are allocated only for motion maps; the other kinds leave them empty.
        map.hor.assign(map.values.size(), 0);
        map.ver.assign(map.values.size(), 0);
    }
    const int list = listOf(kind);
    const BlockKind wanted = usesPus(kind) ? BlockKind::Pu : BlockKind::Cu;
    for (const BlockRow& b : blocks) {
        if (b.kind != wanted)
            continue;
        float value = kNone;
        switch (kind) {
        case HeatMapKind::Qp:
            value = float(b.qp);
            break;
        case HeatMapKind::PredictionMode:
            // predMode 1 maps to 0 (intra); other blocks map to 2 if skipped and to 1 otherwise,
            // matching kPredictionNames.
            value = float(b.predMode == 1 ? 0 : b.skip ? 2 : 1);
            break;
        case HeatMapKind::Partition:
            value = float(b.partMode);
            break;
        case HeatMapKind::Bits:
            if (b.hasBits() && b.width > 0 && b.height > 0)
                value = float(b.bits() / (double(b.width) * double(b.height)));
            break;
        case HeatMapKind::RefIdxL0:
        case HeatMapKind::RefIdxL1:
            // Only predMode 0 with a non-negative refIdx in the list gets a value; other blocks
            // leave their cells NaN.
            if (b.predMode == 0 && b.refIdx[list] >= 0)
                value = float(b.refIdx[list]);
            break;
        default: // motion
            if (b.predMode == 0 && b.refIdx[list] >= 0)
                value = float(std::hypot(double(b.mvHor[list]), double(b.mvVer[list])) / 4.0);
            break;
        }
        // Block edges round outwards to whole cells and are clipped to the grid; x 6 with width 8
        // covers cells 1 to 3. A later block overwrites cells that an earlier one covered, NaN
        // included.
        const int x0 = std::max(0, b.x / 4), y0 = std::max(0, b.y / 4);
        const int x1 = std::min(map.columns, (b.x + b.width + 3) / 4);
        const int y1 = std::min(map.rows, (b.y + b.height + 3) / 4);
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                const size_t i = size_t(y) * map.columns + x;
                map.values[i] = value;
                if (motion && !std::isnan(value)) {
                    map.hor[i] = int16_t(b.mvHor[list]);
                    map.ver[i] = int16_t(b.mvVer[list]);
                }
            }
        }
    }
    // The range is taken over cells with a value only; the first such cell seeds both ends, and
    // when none has a value both stay 0.
    bool any = false;
    for (float v : map.values) {
        if (std::isnan(v))
            continue;
        map.minimum = any ? std::min(map.minimum, double(v)) : v;
        map.maximum = any ? std::max(map.maximum, double(v)) : v;
        any = true;
    }
    return map;
}

HeatMap differenceMap(const YuvFrame& decoded, const YuvFrame& source)
{
    HeatMap map;
    map.kind = HeatMapKind::Difference;
    // One cell per luma sample, so columns equals the width and cell is 1.
    map.width = map.columns = decoded.width;
    map.height = map.rows = decoded.height;
    map.cell = 1;
    const std::vector<uint16_t> diff = absoluteDifference(decoded, source, 0);
    map.values.assign(diff.begin(), diff.end());
    // minimum stays 0, which is where the difference legend starts anyway.
    for (uint16_t d : diff)
        map.maximum = std::max(map.maximum, double(d));
    return map;
}

HeatLegend legendOf(const HeatMap& map)
{
    const HeatMapKindInfo& info = kindInfo(map.kind);
    HeatLegend legend;
    legend.title = info.name;
    legend.unit = info.unit;
    legend.wheel = info.wheel;
    legend.low = map.minimum;
    legend.high = map.maximum;
    legend.logScale = info.logScale;
    if (info.logScale) {
        // Every CU takes some bits; the floor keeps the scale finite.
        legend.low = std::max(legend.low, kLogFloor);
        legend.high = std::max(legend.high, legend.low);
    }
    if (isMotion(map.kind) || map.kind == HeatMapKind::Difference)
        legend.low = 0; // lengths and errors start at zero
    // All eight partition modes are listed whatever the map holds; other categorical kinds list
    // only the values from minimum to maximum, stopping at the palette size.
    if (map.kind == HeatMapKind::PredictionMode) {
        for (int i = 0; i < 3; i++)
            legend.categories.push_back({ kPredictionNames[i], kCategory[i] });
    } else if (map.kind == HeatMapKind::Partition) {
        for (int i = 0; i < 8; i++)
            legend.categories.push_back({ partModeName(i), kCategory[i] });
    } else if (info.categorical) {
        for (int i = int(map.minimum); i <= int(map.maximum) && i < kCategoryCount; i++)
            legend.categories.push_back({ std::to_string(i), kCategory[i] });
    }
    return legend;
}

uint32_t rampColour(double t)
{
    // Blue, cyan, green, yellow, red.
    static const double stops[5][3]
        = { { 0.1, 0.1, 0.9 }, { 0.0, 0.8, 0.9 }, { 0.1, 0.8, 0.2 }, { 1.0, 0.9, 0.0 }, { 0.9, 0.1, 0.1 } };
    // NaN counts as 0. The position scaled by 4 picks one of four segments between five stops; t
    // 0.6 becomes 2.4, which is segment 2, 40% of the way from green to yellow, and t 1 gives pure
    // red.
    t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0) * 4;
    const int i = std::min(3, int(t));
    const double f = t - i;
    return argb(stops[i][0] + f * (stops[i + 1][0] - stops[i][0]),
        stops[i][1] + f * (stops[i + 1][1] - stops[i][1]), stops[i][2] + f * (stops[i + 1][2] - stops[i][2]));
}

uint32_t wheelColour(double angle, double length)
{
    // Zero, negative and NaN lengths all give mid grey.
    if (!(length > 0))
        return 0xff808080u;
    // HSV with the hue from the angle and full saturation; value starts at 0.35 so short vectors
    // stay visible. An angle of pi/2 gives hue 1.5, which is sector 1 with f 0.5.
    double h = std::fmod(angle / (2 * M_PI), 1.0);
    if (h < 0)
        h += 1;
    h *= 6;
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    const double v = 0.35 + 0.65 * std::clamp(length, 0.0, 1.0);
    const double p = 0, q = v * (1 - f), t = v * f;
    switch (sector) {
    case 0:
        return argb(v, t, p);
    case 1:
        return argb(q, v, p);
    case 2:
        return argb(p, v, t);
    case 3:
        return argb(p, q, v);
    case 4:
        return argb(t, p, v);
    default:
        return argb(v, p, q);
    }
}

uint32_t cellColour(const HeatMap& map, size_t cell)
{
    const float v = cell < map.values.size() ? map.values[cell] : kNone;
    if (std::isnan(v))
        return 0;
    const HeatMapKindInfo& info = kindInfo(map.kind);
    if (info.wheel) {
        // Lengths are relative to the longest in the map, so the longest vector gets full
        // brightness.
        const double longest = map.maximum > 0 ? map.maximum : 1;
        // Screen y grows downwards: a vector pointing up has a negative ver.
        return wheelColour(std::atan2(-double(map.ver[cell]), double(map.hor[cell])), v / longest);
    }
    if (info.categorical)
        return kCategory[std::clamp(int(v), 0, kCategoryCount - 1)];
    // The legend is rebuilt on every call; renderHeatMap builds it once and calls rampColour
    // directly for ramp cells.
    return rampColour(scalePosition(legendOf(map), v));
}

void renderHeatMap(const HeatMap& map, uint32_t* pixels, int stride)
{
    const HeatLegend legend = legendOf(map);
    const HeatMapKindInfo& info = kindInfo(map.kind);
    for (int y = 0; y < map.rows; y++) {
        uint32_t* row = pixels + size_t(y) * stride;
        for (int x = 0; x < map.columns; x++) {
            const size_t i = size_t(y) * map.columns + x;
            const float v = map.values[i];
            if (info.wheel || info.categorical || std::isnan(v))
                row[x] = cellColour(map, i);
            else
                row[x] = rampColour(scalePosition(legend, v));
        }
    }
}

std::string valueText(const HeatMap& map, int x, int y)
{
    const float v = map.at(x, y);
    if (std::isnan(v))
        return std::string();
    char text[96];
    // This uses the same cell index as at(), which has already rejected positions outside the map.
    const size_t i = size_t(y / map.cell) * map.columns + size_t(x / map.cell);
    const char* list = listOf(map.kind) ? "L1" : "L0";
    switch (map.kind) {
    case HeatMapKind::Qp:
        std::snprintf(text, sizeof text, "QP %d", int(v));
        break;
    case HeatMapKind::PredictionMode:
        return kPredictionNames[std::clamp(int(v), 0, 2)];
    case HeatMapKind::Partition:
        return partModeName(int(v));
    case HeatMapKind::RefIdxL0:
    case HeatMapKind::RefIdxL1:
        std::snprintf(text, sizeof text, "ref_idx %s %d", list, int(v));
        break;
    case HeatMapKind::Difference:
        std::snprintf(text, sizeof text, "|error| %d", int(v));
        break;
    case HeatMapKind::Bits:
        std::snprintf(text, sizeof text, "%.3g bits/pixel", double(v));
        break;
    // The remaining kinds are the four motion kinds, whose hor and ver were filled by
    // buildHeatMap.
    default:
        std::snprintf(text, sizeof text, "%s (%d, %d) %.2f samples", list, map.hor[i], map.ver[i], double(v));
        break;
    }
    return text;
}
