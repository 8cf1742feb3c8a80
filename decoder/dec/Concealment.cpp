/*
 * Patches the CTUs of a picture that failed to decode. concealmentSource picks the first slice's
 * first list-0 reference when it is usable, otherwise the list picture nearest in POC. concealCtus
 * then copies the co-located samples from that source, or writes mid-grey when the source is null,
 * and resets each patched CTU's coding data.
 */
#include "dec/Concealment.h"

#include <algorithm>
#include <cstdlib>

#include "common/PictureList.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"

namespace {

// Bit depths must match as well as size and chroma format, since samples are copied without
// scaling.
bool sameGeometry(const TComPic& a, const TComPic& b)
{
    const TComPicYuv* pa = a.reconstruction();
    const TComPicYuv* pb = b.reconstruction();
    return pa && pb && pa->width() == pb->width() && pa->height() == pb->height()
        && pa->chromaFormat() == pb->chromaFormat() && a.sps().bitDepths[0] == b.sps().bitDepths[0]
        && a.sps().bitDepths[1] == b.sps().bitDepths[1];
}

bool usable(const TComPic* candidate, const TComPic& picture)
{
    // Rejects the picture itself and any picture not yet reconstructed.
    return candidate && candidate != &picture && candidate->isReconstructed()
        && sameGeometry(*candidate, picture);
}

} // namespace

const TComPic* concealmentSource(const PictureList& pictures, const TComPic& picture)
{
    const TComSlice* first = picture.slice(0);
    if (first && first->numRefIdx[0] > 0 && usable(first->refPicList[0][0], picture))
        return first->refPicList[0][0];
    const TComPic* best = nullptr;
    int64_t bestDistance = 0;
    for (const auto& candidate : pictures) {
        if (!usable(candidate.get(), picture))
            continue;
        // The strict less-than keeps the earliest of equally distant candidates in list order: for
        // POC 8, pictures at 6 and 10 both give 2, and the one listed first wins.
        const int64_t distance = std::llabs(int64_t(candidate->poc()) - picture.poc());
        if (!best || distance < bestDistance) {
            best = candidate.get();
            bestDistance = distance;
        }
    }
    return best;
}

uint32_t concealCtus(TComPic& picture, const std::vector<uint8_t>& decoded, const TComPic* source)
{
    TComPicYuv* planes = picture.reconstruction();
    TComPicSym& sym = picture.picSym();
    // A flag vector of the wrong length conceals nothing and leaves the picture unmarked.
    if (!planes || decoded.size() != sym.ctuCount())
        return 0;
    const TComPicYuv* from = source ? source->reconstruction() : nullptr;
    const uint32_t widthInCtus = sym.frameWidthInCtus();
    uint32_t concealed = 0;
    for (uint32_t rs = 0; rs < sym.ctuCount(); rs++) {
        if (decoded[rs])
            continue;
        concealed++;
        for (int comp = 0; comp < planes->validComponents(); comp++) {
            const int sx = planes->shiftX(comp);
            const int sy = planes->shiftY(comp);
            // This is the CTU origin in the component plane. With 64x64 CTUs, 4 CTUs per row and
            // 4:2:0 chroma, rs 5 gives luma (64, 64) and chroma (32, 32).
            const int x0 = int((rs % widthInCtus) * sym.ctuWidth()) >> sx;
            const int y0 = int((rs / widthInCtus) * sym.ctuHeight()) >> sy;
            // Clipped at the right and bottom edges: a 1080-line picture with 64-line CTUs leaves
            // 56 rows in its last CTU row.
            const int w = std::min(int(sym.ctuWidth()) >> sx, planes->width(comp) - x0);
            const int h = std::min(int(sym.ctuHeight()) >> sy, planes->height(comp) - y0);
            const int depth = picture.sps().bitDepths[comp == 0 ? 0 : 1];
            // Half the sample range, 128 at 8 bits.
            const Pel grey = Pel(1 << (depth - 1));
            for (int y = 0; y < h; y++) {
                Pel* row = planes->origin(comp) + ptrdiff_t(y0 + y) * planes->stride(comp) + x0;
                if (from) {
                    const Pel* in = from->origin(comp) + ptrdiff_t(y0 + y) * from->stride(comp) + x0;
                    std::copy(in, in + w, row);
                } else {
                    std::fill(row, row + w, grey);
                }
            }
        }
        // Resets the coding data after the samples are written, once per concealed CTU.
        sym.initCtu(picture, rs);
    }
    if (concealed)
        picture.setConcealed(true);
    return concealed;
}
