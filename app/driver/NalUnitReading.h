#pragma once

#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"

// Reads the next NAL unit into nal and parses its header. False for an empty
// unit (two start codes in a row, or none before the end), after printing the
// warning for it.
bool readNalUnit(AnnexBReader& reader, InputNALUnit& nal);
