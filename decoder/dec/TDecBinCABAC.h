#pragma once
// Binary arithmetic decoding engine of the slice data. The value register
// holds the offset scaled by 2^7 plus up to 7 look-ahead bits and is refilled
// a whole byte at a time.

#include <cstdint>

#include "common/CabacContext.h"
#include "dec/TComInputBitstream.h"

class TDecBinCABAC;

class TDecBinIf {
public:
    virtual void attachBitstream(TComInputBitstream* bitstream) = 0;
    virtual void detachBitstream() = 0;
    virtual void start() = 0;
    virtual void finish() = 0;
    virtual void decodeRegularBin(uint32_t& bin, CabacContext& context) = 0;
    virtual void decodeBypassBin(uint32_t& bin) = 0;
    // count (0..32) bins, the first one most significant.
    virtual void decodeBypassBins(uint32_t& value, int count) = 0;
    virtual void alignBypass() = 0;
    virtual void decodeTerminatingBin(uint32_t& bin) = 0;
    virtual void readPcmBits(int count, uint32_t& value) = 0;
    virtual ~TDecBinIf() = default;
    virtual void copyState(const TDecBinIf& other) = 0;
    virtual TDecBinCABAC* cabac() = 0;
    virtual const TDecBinCABAC* cabac() const = 0;
};

class TDecBinCABAC final : public TDecBinIf {
public:
    void attachBitstream(TComInputBitstream* bitstream) override { m_bitstream = bitstream; }
    void detachBitstream() override { m_bitstream = nullptr; }
    void start() override;
    void finish() override {}
    void decodeRegularBin(uint32_t& bin, CabacContext& context) override;
    void decodeBypassBin(uint32_t& bin) override;
    void decodeBypassBins(uint32_t& value, int count) override;
    void alignBypass() override { m_range = 256; }
    void decodeTerminatingBin(uint32_t& bin) override;
    void readPcmBits(int count, uint32_t& value) override;
    void copyState(const TDecBinIf& other) override;
    TDecBinCABAC* cabac() override { return this; }
    const TDecBinCABAC* cabac() const override { return this; }

    TComInputBitstream* bitstream() const { return m_bitstream; }
    uint32_t range() const { return m_range; }

private:
    // Next payload byte at the reader's byte position; 0 once it is exhausted.
    uint32_t readByte();
    // Bypass bins taken straight from the value register while range is 256.
    uint32_t decodeAlignedBins(int count);

    TComInputBitstream* m_bitstream = nullptr;
    uint32_t m_range = 510;
    uint32_t m_value = 0;
    int32_t m_bitsNeeded = -8;
};
