#pragma once
// Coded picture buffer fullness over time: access units arrive at the
// buffer's bitrate (constant, or pausing until their earliest arrival for a
// variable rate) and leave whole at their removal times. Removal times come
// from the stream's HRD (initial removal delay of each buffering period plus
// the picture-timing removal delays) or, for a leaky bucket, from the frame
// rate after an initial delay of a full buffer.

#include <cstdint>
#include <vector>

#include "streaminfo/StreamScan.h"

struct CpbUnit {
    uint64_t bits = 0;
    double removalTime = 0; // seconds
    double earliestArrival = 0; // seconds; used when not cbr
};

struct CpbPoint {
    double time = 0;
    double bits = 0;
};

struct CpbResult {
    double bitrate = 0; // bits per second
    double size = 0; // bits
    bool cbr = true;
    std::vector<CpbPoint> curve; // fullness, two points at each removal (before, after)
    std::vector<double> arrivalEnd; // final arrival time per unit
    std::vector<uint32_t> underflows; // units not fully arrived at their removal
    std::vector<uint32_t> overflows; // units whose arrival went above the size
};

CpbResult simulateCpb(const std::vector<CpbUnit>& units, double bitrate, double size, bool cbr);

// The HRD parameters of the stream's SPS (NAL HRD, else VCL; first CPB of the
// highest sub-layer) and its pictures' timing SEI. False when the stream
// carries no HRD parameters or no buffering period.
bool cpbFromStream(const StreamScanner& scan, CpbResult& result);

// Leaky bucket: removal every 1/frameRate seconds after size/bitrate seconds.
CpbResult cpbLeakyBucket(const StreamScanner& scan, double bitrate, double size, double frameRate);

// Frames per second from the VUI or VPS timing, 0 when absent.
double streamFrameRate(const StreamScanner& scan);
