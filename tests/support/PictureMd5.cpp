/*
 * Hashes a picture's reconstruction: the planes' samples go into one buffer, wide when the luma
 * bit depth exceeds 8, and the buffer's MD5 is returned as hex.
 */
#include "support/PictureMd5.h"

#include <cstdint>
#include <vector>

#include "common/MD5.h"
#include "common/PictureHash.h"
#include "common/TComPic.h"

std::string pictureMd5(const TComPic& picture)
{
    const TComPicYuv& yuv = *picture.reconstruction();
    const bool wide = picture.sps().bitDepths[0] > 8;
    std::vector<uint8_t> bytes;
    // 4:0:0 hashes the luma plane only.
    const int planes = picture.sps().chromaFormatIdc == CHROMA_400 ? 1 : 3;
    for (int c = 0; c < planes; ++c)
        appendPlaneBytes(bytes, yuv.origin(c), yuv.stride(c), yuv.width(c), yuv.height(c), wide);
    return MD5::hexDigest(bytes.data(), bytes.size());
}
