#include "StreamDecoder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dec/AnnexBReader.h"
#include "dec/NALUnit.h"

void StreamDecoder::xFinish()
{
    TDecTop& core = m_driver.decoder;
    TComPic* picture = core.currentPicture();
    int poc = 0;
    core.finishPicture(poc, m_pictureList);
    if (picture && onPictureFinished)
        onPictureFinished(*picture);
}

// Outputs every picture still waiting, in POC order.
void StreamDecoder::xFlushOutput()
{
    if (!m_pictureList)
        return;
    std::vector<TComPic*> waiting;
    for (const auto& picture : *m_pictureList) {
        if (picture->isNeededForOutput())
            waiting.push_back(picture.get());
    }
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const TComPic* a, const TComPic* b) { return a->poc() < b->poc(); });
    for (TComPic* picture : waiting) {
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
    AnnexBReader reader(stream);
    auto output = [this](TComPic& picture) {
        if (onPictureOutput)
            onPictureOutput(picture);
    };

    bool filteredAtEnd = false;
    while (stream.good()) {
        const std::streamoff location = stream.tellg();
        InputNALUnit nal;
        ByteStreamStats stats;
        reader.nextNalUnit(nal.bitstream.payload(), stats);
        if (nal.bitstream.payload().empty()) {
            fprintf(stderr, "Warning: Attempt to decode an empty NAL unit\n");
            continue;
        }
        parseNalUnit(nal);
        const bool newPicture = core.decodeNalUnit(nal, m_driver.skipCount, m_driver.lastOutputPoc);
        if (onNalUnit)
            onNalUnit(nal, newPicture);
        if (core.fatalError())
            break;
        if (newPicture) {
            stream.clear();
            stream.seekg(location - 3);
            reader.clearLookAhead();
        }

        const bool failed = stream.fail();
        const uint32_t type = nal.nalUnitType;
        if (newPicture || failed || type == NAL_EOS) {
            if (!core.firstSliceInSequence) {
                if (!(filteredAtEnd && failed))
                    xFinish();
                filteredAtEnd = type == NAL_EOS;
                if (type == NAL_EOS)
                    core.firstSliceInSequence = true;
            } else {
                core.firstSliceInPicture = true;
            }
        }

        if (!m_pictureList)
            continue;
        if (newPicture)
            m_driver.emitReadyPictures(m_pictureList, output);
        if ((newPicture || type == NAL_CRA) && core.noOutputOfPriorPicsPending) {
            core.applyNoOutputOfPriorPics(m_pictureList);
            core.noOutputOfPriorPicsPending = false;
        }
        if (newPicture && isIdrOrBla(type)) {
            xFlushOutput();
            m_driver.dropAllPictures(m_pictureList);
        }
        if (type == NAL_EOS) {
            m_driver.emitReadyPictures(m_pictureList, output);
            xFlushOutput();
            core.firstSliceInPicture = false;
        }
        if (!newPicture && type < 32)
            m_driver.emitReadyPictures(m_pictureList, output);
    }

    const bool decodable = !core.fatalError();
    if (decodable)
        xFlushOutput();
    m_driver.teardown(m_pictureList);
    m_pictureList = nullptr;
    return decodable;
}
