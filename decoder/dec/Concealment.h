#pragma once
// Fills the CTUs of a picture that could not be decoded: their samples come
// from a reference picture of the same geometry when there is one, mid-grey
// otherwise, and their coding data is reset so that the loop filters and
// later pictures read defined values.

#include <cstdint>
#include <vector>

class PictureList;
class TComPic;

// A finished, same-geometry picture of the list to copy from: the first
// entry of the picture's list 0 when usable, else the one closest in POC.
// Null when there is none.
const TComPic* concealmentSource(const PictureList& pictures, const TComPic& picture);

// Conceals every CTU whose flag in decoded (raster order) is 0 and returns
// how many were concealed; marks the picture concealed when any was.
uint32_t concealCtus(TComPic& picture, const std::vector<uint8_t>& decoded, const TComPic* source);
