#include "StreamDecoder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "NalUnitReading.h"

// Outputs every picture still waiting, in POC order.
void StreamDecoder::xFlushOutput(PictureList* list)
{
    m_driver.deliverOutputs(true);
    if (!list)
        return;
    std::vector<TComPic*> waiting;
    for (const auto& picture : *list) {
        if (picture->isNeededForOutput())
            waiting.push_back(picture.get());
    }
    std::stable_sort(waiting.begin(), waiting.end(),
        [](const TComPic* a, const TComPic* b) { return a->poc() < b->poc(); });
    for (TComPic* picture : waiting) {
        m_driver.decoder.finishPending(picture);
        if (onPictureOutput)
            onPictureOutput(*picture);
        picture->setNeededForOutput(false);
        m_driver.lastOutputPoc = picture->poc();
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
    events.beforeDrop = [this, &turn] { xFlushOutput(turn.pictureList); };
    events.endOfSequence = [this, &turn] { xFlushOutput(turn.pictureList); };

    int64_t nalIndex = 0;
    std::streamoff rereadLocation = -1;
    while (stream.good() && (pictureLimit <= 0 || finished < pictureLimit)) {
        const std::streamoff location = stream.tellg();
        InputNALUnit nal;
        if (!readNalUnit(reader, nal))
            continue;
        // A unit read again after it started a picture keeps its first position.
        core.report().enterNalUnit(int64_t(rereadLocation >= 0 ? rereadLocation : location), nalIndex);
        rereadLocation = -1;
        const bool newPicture = core.decodeNalUnit(nal, m_driver.skipCount, m_driver.lastOutputPoc);
        if (onNalUnit)
            onNalUnit(nal, newPicture);
        if (core.fatalError())
            break;
        if (!newPicture)
            nalIndex++; // a unit that starts a picture is read again
        else
            rereadLocation = location;
        if (newPicture) {
            stream.clear();
            stream.seekg(location - 3);
            reader.clearLookAhead();
        }
        m_driver.completeTurn(nal.nalUnitType, newPicture, stream.fail(), turn, events);
    }

    core.finishStream();
    const bool decodable = !core.fatalError();
    if (decodable)
        xFlushOutput(turn.pictureList);
    m_driver.teardown(turn.pictureList);
    return decodable;
}
