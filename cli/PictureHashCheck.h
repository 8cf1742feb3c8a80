#pragma once
// Checks a decoded picture against its decoded picture hash SEI message.

#include <string>
#include <vector>

class TComPic;
class SEIDecodedPictureHash;

struct PictureHashVerdict {
    std::vector<int> mismatchedPlanes;
    // Every mismatching plane is a chroma CRC that matches the CRC of the
    // plane's last CTU row alone: the encoder restarted the CRC on each CTU
    // row (seen in x265 streams). The other rows are then not verified.
    bool lastCtuRowOnly = false;

    bool ok() const { return mismatchedPlanes.empty(); }
    // "ok", or "MISMATCH in Cb, Cr" with the reason when known.
    std::string text() const;
};

PictureHashVerdict checkPictureHash(const TComPic& picture, const SEIDecodedPictureHash& hash);
