#pragma once
// Streams spliced from corpus streams for navigation and period tests.

#include <string>
#include <vector>

// The NAL units of an Annex B stream, without their start codes.
std::vector<std::string> splitUnits(const std::string& bytes);

// open_gop.bin whole, an end of sequence unit, then its parameter sets and
// its pictures from its second CRA picture (POC 16) on, leading pictures
// left out: POCs 16 to 23 come again after POC 23, with no IDR picture.
// Another decoder outputs the second run as the first one's POCs 16 to 23.
std::string craAfterEndOfSequence();
