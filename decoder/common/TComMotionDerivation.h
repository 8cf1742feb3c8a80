#pragma once
// Motion data of inter prediction units: merge candidates, AMVP predictors,
// the temporal (collocated) vector and POC-distance vector scaling.
//
// All functions take a view of the coding unit (attachView / attachInterView)
// whose neighbour lookups return units of the current picture. Unit indices
// named puFirstUnit are relative to the view's first unit.

#include <cstdint>

#include "common/TComDataCU.h"
#include "common/TComMv.h"
#include "common/TComMvStore.h"
#include "common/TComSlice.h"

using AmvpCandidates = TComMvStore::AmvpCandidates;

constexpr int kMaxMergeCandidates = 5;

// Merge candidates of PU puIdx of the CU viewed by cu (first unit of the PU
// relative to the CU = puFirstUnit). Fills up to MaxNumMergeCand entries;
// stops early once the candidate at wantedIndex (>= 0) has been found.
void getInterMergeCandidates(const TComDataCU& cu, uint32_t puFirstUnit, uint32_t puIdx,
    MotionEntry candidates[][2] /*[5][2]*/, uint8_t interDirs[5], int& count, int wantedIndex);

// AMVP candidates of list/refIdx; result.count == 2 afterwards (0 for refIdx < 0).
void fillMvpCand(const TComDataCU& cu, uint32_t puIdx, uint32_t puFirstUnit, RefPicList list, int refIdx,
    AmvpCandidates& result);

// The candidate at the PU's mvpIdx among the AMVP candidates of its reference
// index in list (zero vector when the index is out of range).
MotionVector amvpPredictor(const TComDataCU& cu, uint32_t puIdx, uint32_t puFirstUnit, RefPicList list);

// Vector of the collocated picture at unit of CTU ctuAddr for the current
// target reference refIdx of list; false when there is none.
// The picture temporal motion vector prediction reads from (the slice's
// collocated reference), or null.
const TComPic* collocatedPicture(const TComSlice& slice);

bool getColMVP(
    const TComDataCU& cu, RefPicList list, uint32_t ctuAddr, uint32_t unit, int refIdx, MotionVector& result);

// Scale factor between the POC distances (currPoc - currRefPoc) and
// (colPoc - colRefPoc); 4096 when they are equal.
int distanceScaleFactor(int currPoc, int currRefPoc, int colPoc, int colRefPoc);

// Vector scaled by a distance scale factor, rounded and clipped to 16 bits.
MotionVector scaleMv(const MotionVector& mv, int scaleFactor);
