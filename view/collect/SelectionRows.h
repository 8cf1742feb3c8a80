#pragma once
// The syntax element rows of a selected coding unit, prediction unit and
// transform unit, read from a view's capture and decoding arrays. Each call
// first empties the lists it fills.

#include <cstdint>

#include "view/collect/OverlayLayers.h"

class TComDataCU;

// Slice rows and coding-unit rows, at unit p of the view.
void listCuSyntax(const TComDataCU& v, uint32_t p, SelectionInfo& selection);
// Prediction-unit rows at unit q; nothing for an intra unit.
void listPuSyntax(const TComDataCU& v, uint32_t q, SelectionInfo& selection);
// Transform-unit rows at unit z, transform depth t, transform width w.
void listTuSyntax(const TComDataCU& v, uint32_t z, uint32_t t, uint32_t w, SelectionInfo& selection);

// Name of a partitioning mode value ("N/A" for an unknown one).
const char* partModeName(int partSize);
