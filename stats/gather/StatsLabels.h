#pragma once
// Names of the statistics groups and entries: the chart labels of each entry
// and a unique name per entry for tabular output.

#include <string>

// Group (category) 0..5 of an entry index 0..89, or -1.
int statsGroupOf(int index);
// Mode combo box text of group 0..5 ("Prediction Mode", ...), or "".
const char* statsGroupTitle(int group);
// Chart label of entry 0..89 ("SKIP", "64x64", "PLANAR", "DM", ...), or "".
std::string statsEntryLabel(int index);
// Unique name of entry 0..89 for tables: group key and label, e.g. "pred_SKIP",
// "pu_SKIP", "luma_PLANAR", "chroma_DM".
std::string statsEntryName(int index);
