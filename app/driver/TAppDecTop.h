#pragma once
// The decoder driver: owns the decoding core for one opened bitstream and
// keeps the output bookkeeping of its pictures (which have left the output
// queue, and so which buffers may be reused). It writes nothing but the
// core's log lines, which it sends to the standard output (notes) and the
// standard error (warnings) unless its owner installs another sink.

#include <cstdint>
#include <deque>
#include <functional>

#include "TAppDecCfg.h"
#include "dec/TDecTop.h"

class TAppDecTop : public TAppDecCfg {
public:
    static constexpr int32_t kNoPicturePoc = -2147483647;

    TAppDecTop();

    void createDecoder()
    {
        decoder.create();
        decoder.setThreadCount(threads);
    }
    void initDecoder()
    {
        decoder.init();
        decoder.setDecodedPictureHashCheck(pictureHashCheck);
    }
    void destroyDecoder() { decoder.destroy(); }

    // Takes pictures off the output queue in POC order as the SPS buffer
    // limits force it; onOutput, when set, is called for each in that order.
    template <class OnOutput> void emitReadyPictures(PictureList* list, OnOutput&& onOutput);
    void emitReadyPictures(PictureList* list)
    {
        emitReadyPictures(list, [](TComPic&) {});
    }
    // Empties the list. keepDecoding (at an IDR or BLA picture): a picture
    // still decoding goes on alongside the next one, its output (and that of
    // the pictures after it) handed out once it is finished.
    void dropAllPictures(PictureList* list, bool keepDecoding = false);
    static TComPic* findPicture(PictureList* list, int32_t poc);

    // Driver teardown: pictures dropped, core released and destroyed.
    void teardown(PictureList* list);

    // What one turn of the NAL-unit loop tells its owner.
    struct TurnEvents {
        std::function<void(TComPic&)> finished; // a picture was finished
        std::function<void(TComPic&)> output; // a picture left the output queue
        std::function<void()> beforeDrop; // every picture is about to be destroyed
        std::function<void()> endOfSequence; // an end of sequence was handled
    };
    // State of the loop across turns.
    struct TurnState {
        PictureList* pictureList = nullptr; // as last handed out by finishPicture
        bool filteredAtEnd = false;
    };
    // The driver's part of a turn, after the core has seen a unit of the given
    // type: finishing the picture at a boundary, an end of sequence or the end
    // of the stream, output bookkeeping, suppression of prior pictures' output
    // and the flush at IDR/BLA pictures.
    void completeTurn(
        uint32_t nalType, bool newPicture, bool streamFailed, TurnState& state, const TurnEvents& events);

    // Hands the pictures taken off the output queue while they were still
    // decoding (pictures overlapping, see TDecTop::setFrameOverlap) to
    // their output callback, in order: those finished by now, or all of
    // them (finishing them first).
    void deliverOutputs(bool all);
    // Hands a picture taken off the output queue to output, or holds it back
    // behind a picture still decoding (see deliverOutputs); whether it was
    // held back (it then stays marked for output).
    bool outputOrDefer(TComPic& picture, const std::function<void(TComPic&)>& output);

    TDecTop decoder;
    int32_t lastOutputPoc = kNoPicturePoc;

private:
    void xTakeOff(TComPic& picture);
    bool xDeferred(const TComPic& picture) const;

    // Taken off the output queue, not yet handed out: the next picture
    // starts while they finish. They stay marked for output (so their
    // buffers are not reused) until handed out.
    struct DeferredOutput {
        TComPic* picture = nullptr;
        std::function<void(TComPic&)> output;
    };
    std::deque<DeferredOutput> m_deferred;
};

template <class OnOutput> void TAppDecTop::emitReadyPictures(PictureList* list, OnOutput&& onOutput)
{
    if (!list || list->empty())
        return;
    const TComPic& first = *list->at(0);
    const TComSPS& sps = first.sps();
    const uint32_t layers = sps.maxTLayers;
    const uint32_t layer
        = (maxTemporalId == -1 || uint32_t(maxTemporalId) >= layers) ? layers - 1 : uint32_t(maxTemporalId);
    const uint32_t reorderLimit = sps.numReorderPics[layer];
    const uint32_t bufferLimit = sps.maxDecPicBuffering[layer];

    uint32_t notYetOutput = 0, fullness = 0;
    for (const auto& pic : *list) {
        const TComSlice* slice0 = pic->slice(0);
        const bool waiting = pic->isNeededForOutput() && pic->poc() > lastOutputPoc;
        if (waiting)
            notYetOutput++;
        if (waiting || (slice0 && slice0->referenced))
            fullness++;
    }

    const TComPic& probe = notYetOutput > 2 && list->size() > 1 ? *list->at(1) : first;
    if (!probe.isField()) {
        for (const auto& pic : *list) {
            if (!pic->isNeededForOutput() || pic->poc() <= lastOutputPoc)
                continue;
            if (notYetOutput <= reorderLimit && fullness <= bufferLimit)
                continue;
            notYetOutput--;
            const TComSlice* slice0 = pic->slice(0);
            if (!(slice0 && slice0->referenced))
                fullness--;
            lastOutputPoc = pic->poc();
            onOutput(*pic);
            if (!xDeferred(*pic))
                xTakeOff(*pic);
        }
    } else if (notYetOutput > 2) {
        for (size_t i = 0; i + 1 < list->size(); i++) {
            TComPic& top = *list->at(i);
            TComPic& bottom = *list->at(i + 1);
            if (!top.isNeededForOutput() || !bottom.isNeededForOutput())
                continue;
            if (notYetOutput <= reorderLimit && fullness <= bufferLimit)
                continue;
            if (top.poc() % 2 != 0 || bottom.poc() != top.poc() + 1)
                continue;
            if (top.poc() != lastOutputPoc + 1 && lastOutputPoc >= 0)
                continue;
            notYetOutput -= 2;
            lastOutputPoc = bottom.poc();
            onOutput(top);
            onOutput(bottom);
            if (!xDeferred(top))
                xTakeOff(top);
            if (!xDeferred(bottom))
                xTakeOff(bottom);
        }
    }
}
