/*
 * Compares each plane of a decoded picture's reconstruction with the hashes in its decoded picture
 * hash SEI, using planeHash with the SEI's method and the plane's bit depth. Planes that differ
 * are listed in the verdict. For each differing plane, a CRC over only the last CTU row is also
 * tried. lastCtuRowOnly is set when every differing plane matches that way. text() turns the
 * verdict into the wording recordHashMismatch stores.
 */
#include "PictureHashCheck.h"

#include "common/PictureHash.h"
#include "common/SEIMessages.h"
#include "common/TComPic.h"

namespace {

bool matchesLastCtuRow(const TComPic& picture, const SEIDecodedPictureHash& hash, int comp)
{
    if (comp == 0 || hash.method != HASHTYPE_CRC)
        return false;
    const TComPicYuv& planes = *picture.reconstruction();
    // The CTU height in this plane's rows is the SPS height shifted by the plane's vertical
    // subsampling; for example, 64 with a shift of 1 gives 32.
    const int ctuHeight = int(picture.sps().maxCUHeight) >> planes.shiftY(comp);
    if (ctuHeight <= 0)
        return false;
    const int height = planes.height(comp);
    // This is the first row of the last CTU row. For example, height 540 and CTU height 32 give
    // (539/32)*32 = 512, so the last 28 rows are hashed.
    const int firstRow = ((height - 1) / ctuHeight) * ctuHeight;
    // With a single CTU row, the full-plane hash already covered it, so no last-row match is
    // claimed.
    if (firstRow == 0)
        return false;
    const Pel* origin = planes.origin(comp) + ptrdiff_t(firstRow) * planes.stride(comp);
    return planeHash(HASHTYPE_CRC, origin, planes.stride(comp), planes.width(comp), height - firstRow,
               picture.sps().bitDepths[1])
        == hash.pictureHash[size_t(comp)];
}

} // namespace

PictureHashVerdict checkPictureHash(const TComPic& picture, const SEIDecodedPictureHash& hash)
{
    PictureHashVerdict verdict;
    const TComPicYuv& planes = *picture.reconstruction();
    const TComSPS& sps = picture.sps();
    bool allLastRow = true;
    // The loop stops at whichever count is smaller, the picture's planes or the SEI's hashes. An
    // SEI with fewer entries therefore checks only those planes.
    for (int comp = 0; comp < planes.validComponents() && size_t(comp) < hash.pictureHash.size(); comp++) {
        const std::vector<uint8_t> actual = planeHash(hash.method, planes.origin(comp), planes.stride(comp),
            planes.width(comp), planes.height(comp), sps.bitDepths[comp == 0 ? 0 : 1]);
        if (actual == hash.pictureHash[size_t(comp)])
            continue;
        verdict.mismatchedPlanes.push_back(comp);
        allLastRow = allLastRow && matchesLastCtuRow(picture, hash, comp);
    }
    // allLastRow starts true, so only the !ok() test keeps a fully matching picture from being
    // flagged.
    verdict.lastCtuRowOnly = !verdict.ok() && allLastRow;
    return verdict;
}

std::string PictureHashVerdict::text() const
{
    if (ok())
        return "ok";
    static const char* const planeNames[] = { "Y", "Cb", "Cr" };
    std::string text = "MISMATCH in ";
    for (size_t i = 0; i < mismatchedPlanes.size(); i++)
        text += std::string(i ? ", " : "") + planeNames[mismatchedPlanes[i]];
    if (lastCtuRowOnly)
        text += " (the stream's CRC covers the last CTU row only, which matches: an encoder fault)";
    return text;
}
