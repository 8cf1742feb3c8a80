#pragma once
// Parses hand-made slice segment headers against an SPS and a PPS set up in
// code and stored in a ParameterSetManager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HeaderBits.h"
#include "common/TComSlice.h"
#include "dec/NALUnit.h"
#include "dec/ParameterSetManager.h"
#include "dec/TDecCavlc.h"

namespace slicetest {

inline std::vector<std::string> rowNames(const SyntaxRecord& record)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < record.size(); i++)
        names.push_back(record.name(i));
    return names;
}

// Value of the first row with the given name; fails the test when absent.
inline uint32_t rowValue(const SyntaxRecord& record, const std::string& name)
{
    for (size_t i = 0; i < record.size(); i++)
        if (record.name(i) == name)
            return record.value(i);
    ADD_FAILURE() << "no row " << name;
    return 0;
}

class SliceHeaderFixture : public ::testing::Test {
protected:
    SliceHeaderFixture()
    {
        // 416x240 with 64x64 CTUs: 7 x 4 = 28 CTUs, 5 address bits.
        sps.picWidthInLumaSamples = 416;
        sps.picHeightInLumaSamples = 240;
        sps.maxCUWidth = 64;
        sps.maxCUHeight = 64;
        sps.bitsForPOC = 8;
        setSpsSets({ { -1 } });
    }

    // One SPS short-term set per entry: the delta POCs (negative ones first,
    // closest first), all used.
    void setSpsSets(const std::vector<std::vector<int>>& sets)
    {
        sps.rpsList.create(int(sets.size()));
        for (size_t k = 0; k < sets.size(); k++) {
            TComReferencePictureSet* rps = sps.rpsList.referencePictureSet(int(k));
            for (int delta : sets[k]) {
                const int j = rps->numberOfPictures++;
                rps->deltaPOC[j] = delta;
                rps->used[j] = true;
                (delta < 0 ? rps->numberOfNegativePictures : rps->numberOfPositivePictures)++;
            }
        }
    }

    // Builds the NAL unit (header, escaped RBSP, then sliceData), stores the
    // parameter sets and parses the header into slice.
    bool parse(uint32_t nalUnitType, const HeaderBits& header, int32_t prevTid0Poc = 0,
        const std::vector<uint8_t>& sliceData = { 0xFF })
    {
        manager = std::make_unique<ParameterSetManager>();
        if (storeSps)
            manager->storeSequenceParameterSet(std::make_unique<TComSPS>(sps), {});
        if (storePps)
            manager->storePictureParameterSet(std::make_unique<TComPPS>(pps), {});

        std::vector<uint8_t> rbsp = header.data();
        rbsp.insert(rbsp.end(), sliceData.begin(), sliceData.end());
        nal = InputNALUnit();
        nal.bitstream.payload() = { uint8_t(nalUnitType << 1), 0x01 };
        const std::vector<uint8_t> escaped = escape(rbsp);
        nal.bitstream.payload().insert(nal.bitstream.payload().end(), escaped.begin(), escaped.end());
        parseNalUnit(nal);

        slice.nalUnitType = nalUnitType;
        TDecCavlc cavlc;
        cavlc.setBitstream(&nal.bitstream);
        return cavlc.parseSliceSegmentHeader(&slice, manager.get(), prevTid0Poc);
    }

    TComSPS sps;
    TComPPS pps;
    bool storeSps = true;
    bool storePps = true;
    std::unique_ptr<ParameterSetManager> manager;
    InputNALUnit nal;
    TComSlice slice;
};

} // namespace slicetest
