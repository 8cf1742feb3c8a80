#pragma once
// The few settings the decoding core takes from outside; fixed at construction.

#include <cstdint>

class TAppDecCfg {
public:
    virtual ~TAppDecCfg() = default;

    int32_t skipCount = 0;        // pictures to skip at the start
    int32_t maxTemporalId = -1;   // -1: the highest sub-layer of the SPS
    int32_t pictureHashCheck = 0; // decoded picture hash verification off
    int32_t threads = 1;          // decoding threads of the core
};
