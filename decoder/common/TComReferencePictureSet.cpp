/*
 * Orders a reference picture set's entries in place, moving each used flag together with its delta
 * POC.
 */
#include "common/TComReferencePictureSet.h"

#include <algorithm>

void TComReferencePictureSet::sortDeltaPOC()
{
    // Entries beyond MAX_NUM_REF_PICS are ignored.
    const int count = std::min(numberOfPictures, int32_t(MAX_NUM_REF_PICS));
    // Insertion sort by increasing delta POC; equal values keep their order.
    for (int j = 1; j < count; j++) {
        const int32_t delta = deltaPOC[j];
        const bool isUsed = used[j];
        int k = j - 1;
        while (k >= 0 && delta < deltaPOC[k]) {
            deltaPOC[k + 1] = deltaPOC[k];
            used[k + 1] = used[k];
            k--;
        }
        deltaPOC[k + 1] = delta;
        used[k + 1] = isUsed;
    }
    // Negative pictures closest first.
    const int negatives = std::clamp(numberOfNegativePictures, 0, count);
    // Reversing the ascending negatives gives closest first: −5, −3, −1 becomes −1, −3, −5.
    for (int j = 0, k = negatives - 1; j < k; j++, k--) {
        std::swap(deltaPOC[j], deltaPOC[k]);
        std::swap(used[j], used[k]);
    }
}
