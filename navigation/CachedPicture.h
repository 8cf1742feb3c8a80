#pragma once
// A finished picture as the window shows it, with nothing left to read from
// the decoder: the RGB image, the overlay layers, the coding counters and the
// parameter set records in use. Built on any thread; immutable once built.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/SyntaxRecord.h"
#include "report/DecodeRecord.h"
#include "stats/gather/FrameStatistics.h"
#include "view/collect/OverlayLayers.h"

class OverlayCollector;
class TComPic;

struct CachedPicture {
    int32_t index = -1; // position in output order: the cache's key
    int32_t period = 0;
    int32_t poc = -1;
    QImage rgb;
    OverlayLayers layers; // the CTU grid included
    FrameStatistics statistics {};
    std::string pictureSizeText;
    SyntaxRecord vps, sps, pps;
    bool concealed = false;
    // What the decoder reported of the picture (and of no picture), for the
    // errors list when the picture is shown from the cache.
    std::vector<DecodeRecord> records;

    // Memory held, for the cache's budget.
    size_t bytes() const;
};

// Converts and collects the picture; the collector is the caller's scratch.
// The records are the caller's to add.
std::shared_ptr<CachedPicture> buildCachedPicture(const TComPic& picture, const SyntaxRecord& vps,
    OverlayCollector& collector, int32_t index, int32_t period);
