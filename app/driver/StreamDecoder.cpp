#include "StreamDecoder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "NalUnitReading.h"

// Outputs every picture still waiting, in POC order; keepDecoding: a picture
// still decoding (and those after it) is output once it is finished.
void StreamDecoder::xFlushOutput(PictureList* list, bool keepDecoding)
{
    m_driver.deliverOutputs(!keepDecoding);
    if (!list)
        return;
    std::vector<TComPic*> waiting;
    for (const auto& picture : *list) {
        if (picture->isNeededForOutput() && !picture->outputDeferred())
            waiting.push_back(picture.get());
    }
    std::stable_sort(waiting.begin(), waiting.end(),
        [](const TComPic* a, const TComPic* b) { return a->poc() < b->poc(); });
    for (TComPic* picture : waiting) {
        m_driver.lastOutputPoc = picture->poc();
        if (keepDecoding) {
            if (m_driver.outputOrDefer(*picture, onPictureOutput))
                continue;
        } else {
            m_driver.decoder.finishPending(picture);
            if (onPictureOutput)
                onPictureOutput(*picture);
        }
        picture->setNeededForOutput(false);
    }
}

bool StreamDecoder::decode(std::istream& stream)
{
    TDecTop& core = m_driver.decoder;
    m_driver.createDecoder();
    m_driver.initDecoder();
    // Pictures overlap unless a picture is looked at as soon as it is finished.
    core.setFrameOverlap(!onPictureFinished && !core.pictureList().syntaxCapture());
    AnnexBReader reader(stream);

    TAppDecTop::TurnState turn;
    TAppDecTop::TurnEvents events;
    int finished = 0;
    events.finished = [this, &finished](TComPic& picture) {
        finished++;
        if (onPictureFinished)
            onPictureFinished(picture);
    };
    events.output = onPictureOutput;
    // At an IDR or BLA picture the picture before it may still be decoding.
    events.beforeDrop = [this, &turn] { xFlushOutput(turn.pictureList, true); };
    events.endOfSequence = [this, &turn] { xFlushOutput(turn.pictureList); };

    int64_t nalIndex = 0;
    InputNALUnit nal;
    std::streamoff location = 0;
    // A unit that starts a picture is handed over once more, as it was read.
    bool again = false;
    while ((again || stream.good()) && (pictureLimit <= 0 || finished < pictureLimit)) {
        if (again) {
            nal.bitstream.rewind();
            nal.bitstream.readBits(16); // the header, parsed when it was read
            again = false;
        } else {
            location = stream.tellg();
            nal = InputNALUnit();
            if (!readNalUnit(reader, nal))
                continue;
            // The last unit: no picture follows it (completeTurn ends the
            // input once it is decoded).
            if (stream.fail())
                core.setInputEnding();
        }
        core.report().enterNalUnit(int64_t(location), nalIndex);
        const bool newPicture = core.decodeNalUnit(nal, m_driver.skipCount, m_driver.lastOutputPoc);
        if (onNalUnit)
            onNalUnit(nal, newPicture);
        if (core.fatalError())
            break;
        if (newPicture)
            again = true;
        else
            nalIndex++;
        m_driver.completeTurn(nal.nalUnitType, newPicture, !newPicture && stream.fail(), turn, events);
    }

    core.finishStream();
    const bool decodable = !core.fatalError();
    if (decodable)
        xFlushOutput(turn.pictureList);
    m_driver.teardown(turn.pictureList);
    return decodable;
}
