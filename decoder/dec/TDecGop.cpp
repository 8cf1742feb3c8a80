/*
 * Finishes pictures for a decoder that can have kSlots pictures in progress, each slot holding its
 * own filters and accumulated processor time. decodeSliceSegmentData splits each slice's data into
 * substreams and runs the slice decoder; with a pool it can attach the slot's row filters so
 * filtering follows the decoded rows. completePicture then either finishes those row filters or
 * runs deblocking and SAO over the whole picture, compresses or releases motion data, logs one
 * line, and sets the output and reconstructed flags before publishing. The slot's time is summed
 * across all slice calls and the completion, and reset only after a picture with a slice is
 * logged.
 */
#include "dec/TDecGop.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "analysis/PictureAnalysis.h"
#include "common/TComPic.h"
#include "common/TComSlice.h"
#include "dec/TDecSlice.h"
#include "threading/ThreadPool.h"

void TDecGop::decodeSliceSegmentData(
    TComInputBitstream& bitstream, TComPic& picture, TDecSlice& sliceDecoder, int slotIdx, bool background)
{
    Slot& slot = m_slots[slotIdx];
    const std::clock_t start = std::clock();
    const TComSlice* slice = picture.currentSlice();
    if (!slice)
        return;

    std::vector<std::unique_ptr<TComInputBitstream>> substreams;
    substreams.reserve(slice->substreamSizes.size() + 1);
    // Entry sizes are in bytes and converted to bits in 64 bits. A size beyond the remaining data
    // takes only what is left; for example, 100 bytes is 800 bits, so with 500 bits left the
    // substream gets 500. A final substream then takes everything remaining.
    for (uint32_t size : slice->substreamSizes) {
        const uint64_t bits = uint64_t(size) * 8;
        const uint32_t available = bitstream.bitsLeft();
        substreams.emplace_back(bitstream.takeSubstream(bits < available ? uint32_t(bits) : available));
    }
    substreams.emplace_back(bitstream.takeSubstream(bitstream.bitsLeft()));

    // Stage snapshots are taken around the whole-picture filters.
    sliceDecoder.setRowFilters(m_pool && !picture.analysis() ? &slot.rowFilters : nullptr);
    sliceDecoder.decompressSlice(substreams, picture, background);
    // This is processor time from std::clock, added across every slice of the picture.
    slot.decodeTime += double(std::clock() - start) / CLOCKS_PER_SEC;
}

void TDecGop::completePicture(TComPic& picture, int slotIdx, bool keepUnitArrays)
{
    Slot& slot = m_slots[slotIdx];
    const TComSlice* slice = picture.currentSlice();
    const std::clock_t start = std::clock();

    // Rows published while decoding were filtered one by one: the rest too.
    if (slot.rowFilters.finish(picture, picture.publishing() ? nullptr : m_pool)) {
        // Filtered while its rows were decoded.
    } else if (slice) {
        // The picture's own parameter set copies: those of every slice in it.
        slot.loopFilter.setFilterAcrossTiles(picture.pps().loopFilterAcrossTilesEnabledFlag);
        if (picture.analysis())
            picture.analysis()->beforeDeblocking(picture);
        slot.loopFilter.deblockPicture(picture, m_pool);
        if (picture.analysis())
            picture.analysis()->afterDeblocking(picture);
        // SAO runs only when the SPS enables it: parameters are rebuilt, the offset is applied,
        // and then unfiltered samples are restored.
        if (picture.sps().useSAO) {
            slot.sao.reconstructParams(picture);
            slot.sao.applySao(picture, m_pool);
            slot.sao.restoreUnfilteredSamples(picture);
        }
    }

    // Motion compression; a picture that can keep only its compressed motion
    // releases its unit arrays instead (see TComPic::compressMotion).
    if (keepUnitArrays) {
        // Collocated reads take the first unit of each 16x16 block, which
        // compression leaves as it is.
    } else if (!m_pool) {
        // Without a pool, motion is compressed in place. With a pool, releasing the unit arrays is
        // tried first; if that fails, each CTU row is compressed in parallel, and the ctuCount
        // bound stops the last row at the real CTU count.
        picture.compressMotion();
    } else if (!picture.picSym().releaseUnitArrays()) {
        TComPicSym& sym = picture.picSym();
        const uint32_t width = sym.frameWidthInCtus();
        m_pool->parallelFor(sym.frameHeightInCtus(), [&](uint32_t row, int) {
            for (uint32_t addr = row * width; addr < (row + 1) * width && addr < sym.ctuCount(); addr++)
                sym.ctu(addr)->compressMotionField();
        });
    }

    if (!slice) {
        picture.publishAll();
        return;
    }
    // A picture that is not referenced gets a lower-case letter, e.g. 'B' - 'A' + 'a' = 'b'.
    char letter = slice->isIntra() ? 'I' : slice->isInterP() ? 'P' : 'B';
    if (!slice->referenced)
        letter = char(letter - 'A' + 'a');
    slot.decodeTime += double(std::clock() - start) / CLOCKS_PER_SEC;
    if (m_report) {
        char text[64];
        snprintf(text, sizeof text, "POC %4d TId: %1d ( %c-SLICE, QP%3d ) [DT %6.3f] ", slice->poc,
            int(picture.temporalLayer()), letter, slice->sliceQp, slot.decodeTime);
        std::string line = text;
        for (int list = 0; list < NUM_REF_PIC_LIST_01; list++) {
            line += "[L" + std::to_string(list) + " ";
            // Negative counts print an empty list, and at most MAX_REF_LIST_SIZE POCs are printed.
            const int count = slice->numRefIdx[list] < 0 ? 0 : slice->numRefIdx[list];
            for (int i = 0; i < count && i < MAX_REF_LIST_SIZE; i++)
                line += std::to_string(slice->refPOCList[list][i]) + " ";
            line += "] ";
        }
        m_report->log(LogChannel::Note, "%s\n", line.c_str());
    }
    slot.decodeTime = 0;

    const TComSlice* first = picture.slice(0);
    // The output flag comes from slice 0's pic_output_flag and is false when there is no slice 0.
    picture.setNeededForOutput(first && first->picOutputFlag);
    picture.setReconstructed(true);
    picture.publishAll();
}
