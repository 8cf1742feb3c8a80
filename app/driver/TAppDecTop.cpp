/*
 * Implements the driver around the decoding core. completeTurn runs after each NAL unit: it
 * finishes the current picture at a boundary, an end of sequence or a stream failure, then takes
 * pictures off the output queue through emitReadyPictures. A picture taken off while it is still
 * decoding, or behind one that is, is queued in m_deferred by outputOrDefer. deliverOutputs hands
 * that queue out from the front as its pictures finish, so output order holds. xTakeOff clears the
 * output mark so the buffer may be reused; dropAllPictures and teardown drain the queue before
 * emptying the list.
 */
#include "TAppDecTop.h"

#include <cstdio>

TAppDecTop::TAppDecTop()
{
    // Notes go to standard output and are flushed at once; every other channel goes to standard
    // error.
    decoder.report().setLogSink([](LogChannel channel, const std::string& text) {
        FILE* out = channel == LogChannel::Note ? stdout : stderr;
        fputs(text.c_str(), out);
        if (channel == LogChannel::Note)
            fflush(out);
    });
}

void TAppDecTop::xTakeOff(TComPic& picture)
{
    const TComSlice* slice0 = picture.slice(0);
    // Only a reconstructed picture that is not referenced loses its reconstruction; a referenced
    // one keeps it for prediction.
    if (!(slice0 && slice0->referenced) && picture.isReconstructed()) {
        picture.setReconstructed(false);
        if (picture.reconstruction())
            picture.reconstruction()->setBorderExtended(false);
    }
    picture.setNeededForOutput(false);
}

bool TAppDecTop::xDeferred(const TComPic& picture) const
{
    for (const DeferredOutput& entry : m_deferred)
        if (entry.picture == &picture)
            return true;
    return false;
}

void TAppDecTop::deliverOutputs(bool all)
{
    // Stops at the first entry still in flight unless all is set, so a finished picture behind an
    // unfinished one waits and output order is kept.
    while (!m_deferred.empty() && (all || !m_deferred.front().picture->inFlight())) {
        const DeferredOutput entry = m_deferred.front();
        m_deferred.pop_front();
        decoder.finishPending(entry.picture);
        entry.picture->setOutputDeferred(false);
        if (entry.output)
            entry.output(*entry.picture);
        xTakeOff(*entry.picture);
    }
}

bool TAppDecTop::outputOrDefer(TComPic& picture, const std::function<void(TComPic&)>& output)
{
    // Once anything is deferred, every later picture queues behind it even if already finished.
    if (picture.inFlight() || !m_deferred.empty()) {
        picture.setOutputDeferred(true);
        m_deferred.push_back({ &picture, output });
        return true;
    }
    if (output)
        output(picture);
    return false;
}

void TAppDecTop::dropAllPictures(PictureList* list, bool keepDecoding)
{
    // With keepDecoding only pictures already finished are handed out, and the one in flight goes
    // on decoding.
    deliverOutputs(!keepDecoding);
    if (!keepDecoding)
        decoder.finishPending();
    if (!list || list->empty())
        return;
    list->clear();
    decoder.dropCurrentPicture();
    // With no last output POC, emitReadyPictures treats every picture of the next sequence as
    // waiting.
    lastOutputPoc = kNoPicturePoc;
}

TComPic* TAppDecTop::findPicture(PictureList* list, int32_t poc)
{
    if (!list || list->empty())
        return nullptr;
    return list->findByPoc(poc);
}

void TAppDecTop::teardown(PictureList* list)
{
    dropAllPictures(list);
    decoder.releasePictures();
    destroyDecoder();
}

void TAppDecTop::completeTurn(
    uint32_t nalType, bool newPicture, bool streamFailed, TurnState& state, const TurnEvents& events)
{
    const bool endOfSequence = nalType == NAL_EOS || nalType == NAL_EOB;
    deliverOutputs(false);
    if (streamFailed)
        decoder.endOfInput();
    if (newPicture || streamFailed || endOfSequence) {
        if (!decoder.firstSliceInSequence) {
            if (!(state.filteredAtEnd && streamFailed)) {
                TComPic* picture = decoder.currentPicture();
                int poc = 0;
                decoder.finishPicture(poc, state.pictureList);
                if (picture && events.finished)
                    events.finished(*picture);
            }
            // Nothing follows to decode alongside.
            if (streamFailed || endOfSequence) {
                // Nothing follows, so pending pictures are finished and every deferred output is
                // handed out now.
                decoder.finishPending();
                deliverOutputs(true);
            }
            state.filteredAtEnd = endOfSequence;
            if (endOfSequence)
                decoder.firstSliceInSequence = true;
        } else {
            decoder.firstSliceInPicture = true;
        }
    }

    PictureList* list = state.pictureList;
    if (!list)
        return;
    // A picture still decoding is handed out once it is finished, when a
    // later turn has started the next picture alongside it.
    auto output = [this, &events](TComPic& picture) { outputOrDefer(picture, events.output); };
    if (newPicture)
        emitReadyPictures(list, output);
    // A suppression of prior pictures' output left pending by the core is applied once, at a new
    // picture or a CRA unit, then cleared.
    if ((newPicture || nalType == NAL_CRA) && decoder.noOutputOfPriorPicsPending) {
        decoder.applyNoOutputOfPriorPics(list);
        decoder.noOutputOfPriorPicsPending = false;
    }
    // At an IDR or BLA picture with pictures left, the owner is told before they are destroyed.
    if (newPicture && isIdrOrBla(nalType) && !list->empty()) {
        if (events.beforeDrop)
            events.beforeDrop();
        dropAllPictures(list, true);
    }
    if (endOfSequence) {
        emitReadyPictures(list, output);
        if (events.endOfSequence)
            events.endOfSequence();
        // The next sequence's POCs start afresh: none of its pictures waits
        // behind the last one output, and none of this one's is left waiting.
        for (const auto& pic : *list)
            if (pic->isNeededForOutput())
                xTakeOff(*pic);
        lastOutputPoc = kNoPicturePoc;
        decoder.firstSliceInPicture = false;
    }
    // Types below 32 are VCL units; a slice continuing the current picture may still free pictures
    // for output.
    if (!newPicture && nalType < 32)
        emitReadyPictures(list, output);
    // Hands out deferred pictures that finished during this turn.
    deliverOutputs(false);
}
