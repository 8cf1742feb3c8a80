#pragma once
// Primitives drawn over the picture, in integer luma sample coordinates, and
// the record of the position the user clicked. Entries with the same index in
// the layers of one group belong to the same unit.

#include <cstdint>
#include <string>
#include <vector>

struct OverlayLine {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const OverlayLine& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

struct OverlayRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const OverlayRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

struct OverlayLayers {
    std::vector<OverlayLine> ctuGridLines;
    std::vector<OverlayLine> cuSplitLines;
    std::vector<OverlayLine> tuSplitLines;
    std::vector<OverlayLine> tuInferredLines;
    std::vector<OverlayLine> puLines;
    std::vector<OverlayLine> intraTuLines;
    std::vector<std::string> intraTexts;
    std::vector<OverlayRect> intraRects;
    std::vector<OverlayLine> intraLines;
    std::vector<std::string> interTexts;
    std::vector<std::string> mvTexts;
    std::vector<OverlayLine> mvLinesL0;
    std::vector<OverlayLine> mvLinesL1;
    std::vector<OverlayRect> puRects;
    std::vector<std::string> qpTexts;
    std::vector<OverlayRect> qpRects;

    // Every layer but the CTU grid (capacity kept).
    void clearAllButGrid();
};

// Highlight rectangle in samples; all zero when nothing is highlighted.
struct SelectionRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool isEmpty() const { return width == 0 && height == 0; }
};

struct SelectionInfo {
    std::string pictureSizeText;
    std::string ctbAddrText;
    std::string cuSizeText;
    std::string cuDepthText;
    std::string zScanText;
    std::string pixelText;
    std::string puShapeText;
    std::string puSizeText;
    std::string tuSizeText;
    std::string tuDepthText;
    std::string predModeText;
    std::vector<std::string> sliceNames, sliceValues;
    std::vector<std::string> cuNames, cuValues;
    std::vector<std::string> puNames, puValues;
    std::vector<std::string> tuNames, tuValues;

    void clearLists();
};

// Where the pass looks for the selection: only while the left button is down.
struct SelectionProbe {
    bool active = false;
    int32_t x = -1;
    int32_t y = -1;
};
