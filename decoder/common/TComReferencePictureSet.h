#pragma once
// Short-term reference picture sets (with the long-term entries a slice adds)
// and the list of sets an SPS carries.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ParameterSetLimits.h"

class TComReferencePictureSet {
public:
    virtual ~TComReferencePictureSet() = default;

    // Entries 0 .. numberOfNegativePictures - 1 are the negative pictures
    // (closest first), then the positive ones, then the long-term ones.
    int32_t numberOfPictures = 0;
    int32_t numberOfNegativePictures = 0;
    int32_t numberOfPositivePictures = 0;
    int32_t numberOfLongtermPictures = 0;
    int32_t deltaPOC[MAX_NUM_REF_PICS] = {};
    int32_t POC[MAX_NUM_REF_PICS] = {};
    bool used[MAX_NUM_REF_PICS] = {};
    bool interRPSPrediction = false;
    int32_t deltaRIdxMinus1 = 0;
    int32_t deltaRPS = 0;
    int32_t numRefIdc = 0;
    int32_t refIdc[MAX_NUM_REF_PICS + 1] = {};
    bool checkLTMSB[MAX_NUM_REF_PICS] = {};
    int32_t pocLSBLT[MAX_NUM_REF_PICS] = {};
    int32_t deltaPocMSBCycleLT[MAX_NUM_REF_PICS] = {};
    bool deltaPocMSBPresentFlag[MAX_NUM_REF_PICS] = {};

    // Orders the pictures as the entries above describe: negative ones by
    // decreasing delta POC, then positive ones by increasing delta POC.
    void sortDeltaPOC();
};

class TComRPSList {
public:
    virtual ~TComRPSList() = default;

    void create(int numberOfSets)
    {
        m_sets.assign(size_t(numberOfSets < 0 ? 0 : numberOfSets), TComReferencePictureSet());
    }
    int numberOfReferencePictureSets() const { return int(m_sets.size()); }
    TComReferencePictureSet* referencePictureSet(int index) { return &m_sets[size_t(index)]; }
    const TComReferencePictureSet* referencePictureSet(int index) const { return &m_sets[size_t(index)]; }

private:
    std::vector<TComReferencePictureSet> m_sets;
};
