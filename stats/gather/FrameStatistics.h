#pragma once
// Per-picture coding counters of the shown picture and the chart settings of
// the statistics dialog. Toolkit-free: filled by the view's collection pass
// and by gatherStatistics, read by the chart and zentrave-cli stats.

#include <cstdint>

// Entry layout of counts and areas, by group (category).
namespace StatsEntry {
constexpr int kPredModeFirst = 0; // skipped, intra, inter (not skipped)
constexpr int kCuSizeFirst = 3; // 64x64, 32x32, 16x16, 8x8
constexpr int kIntraLumaFirst = 7; // luma modes 0..34
constexpr int kIntraChromaFirst = 42; // chroma modes 0..36 (35 never counted, 36 = from luma)
constexpr int kInterPuFirst = 79; // SKIP, MERGE, AMVP
constexpr int kPartTypeFirst = 82; // PartMode 0..7
constexpr int kCount = 90;

constexpr int kSkipped = 0;
constexpr int kIntra = 1;
constexpr int kInter = 2;
constexpr int kChromaFromLuma = 36;

constexpr int kGroupCount = 6;
// First index and number of entries of group g (0..5).
constexpr int kGroupFirst[kGroupCount] = { 0, 3, 7, 42, 79, 82 };
constexpr int kGroupSize[kGroupCount] = { 3, 4, 35, 37, 3, 8 };
} // namespace StatsEntry

// Label of an inter prediction unit, as shown by the view.
enum class InterPuLabel { Skip = 0, Merge = 1, Amvp = 2 };

// Mode chroma prediction uses in a 4:2:2 picture for a recorded mode 0..34;
// other values are returned unchanged.
int chromaModeFor422(int mode);

struct FrameStatistics {
    int32_t valueType = 0; // 0 counts, 1 areas
    int32_t category = 0; // group charted, 0..5
    bool showPercent = false;
    int32_t counts[StatsEntry::kCount] = {};
    int32_t areas[StatsEntry::kCount] = {};

    // Zeroes counts and areas; the chart settings stay.
    void reset();

    // One leaf coding unit of size x size luma samples. predMode is the
    // parsed prediction mode (0 inter, 1 intra), partSize its PartMode,
    // chromaMode the recorded chroma intra mode, chromaFormatIdc 0..3.
    void countCodingUnit(
        int size, bool skipped, int predMode, int partSize, int chromaMode, int chromaFormatIdc);

    // One inter prediction unit of width x height the view labels.
    void countInterPredictionUnit(int width, int height, InterPuLabel label);
    static InterPuLabel interPuLabel(bool skipFlag, bool mergeFlag);

    // One transform unit of an intra coding unit of size cuSize: firstUnit
    // is the unit's first index within the coding unit, width x height its
    // size, lumaMode/chromaMode the intra modes recorded at that unit.
    void countIntraTransformUnit(int cuSize, int partSize, uint32_t firstUnit, int width, int height,
        int lumaMode, int chromaMode, int chromaFormatIdc);

private:
    void add(int index, int area);
};
