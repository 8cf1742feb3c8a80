#include "BitstreamNavigator.h"

#include <cstdio>

#include "dec/NALUnit.h"

BitstreamNavigator::~BitstreamNavigator()
{
    close();
}

void BitstreamNavigator::close()
{
    if (m_decoder) {
        m_decoder->teardown(m_pictureList);
        m_decoder.reset();
        if (onPicturesDropped)
            onPicturesDropped();
    }
    m_pictureList = nullptr;
    m_byteReader.reset();
    m_bitstream.reset();
    m_frameIndex = -1;
    m_current = nullptr;
}

bool BitstreamNavigator::open(const std::string& path)
{
    close();
    m_decoder = std::make_unique<TAppDecTop>();

    auto stream = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
    if (!stream->is_open()) {
        fprintf(stderr, "\nfailed to open bitstream file `%s' for reading\n", path.c_str());
        m_decoder.reset();
        return false;
    }
    m_bitstream = std::move(stream);
    m_byteReader = std::make_unique<AnnexBReader>(*m_bitstream);
    m_decoder->createDecoder();
    m_decoder->initDecoder();

    const std::streamoff start = m_bitstream->tellg();
    m_nalIndex = buildNalIndex(*m_bitstream, *m_byteReader);
    xSeek(start);

    if (TComPic* picture = xDecodeFrame(0)) {
        m_frameIndex = 0;
        m_current = picture;
    }
    return true;
}

TComPic* BitstreamNavigator::next()
{
    if (!isOpen())
        return nullptr;
    TComPic* picture = xDecodeFrame(m_frameIndex + 1);
    if (picture) {
        m_frameIndex++;
        m_current = picture;
    }
    return picture;
}

TComPic* BitstreamNavigator::previous()
{
    if (!isOpen() || m_frameIndex <= 0)
        return nullptr;
    m_seekBackward = true;
    TComPic* picture = xDecodeFrame(m_frameIndex - 1);
    m_seekBackward = false;
    if (picture) {
        m_frameIndex--;
        m_current = picture;
    }
    return picture;
}

void BitstreamNavigator::xSeek(std::streamoff position)
{
    m_bitstream->clear();
    m_bitstream->seekg(position);
    m_byteReader->clearLookAhead();
}

void BitstreamNavigator::xDropAllPictures()
{
    if (!m_pictureList || m_pictureList->empty())
        return;
    m_decoder->dropAllPictures(m_pictureList);
    m_current = nullptr;
    if (onPicturesDropped)
        onPicturesDropped();
}

// A picture is shown only once finished: not the picture still being decoded.
TComPic* BitstreamNavigator::xFindFinishedPicture(int32_t n) const
{
    TComPic* picture = TAppDecTop::findPicture(m_pictureList, n);
    const TDecTop& core = m_decoder->decoder;
    if (picture && picture == core.currentPicture() && !core.firstSliceInPicture)
        return nullptr;
    return picture;
}

TComPic* BitstreamNavigator::xDecodeFrame(int32_t n)
{
    TDecTop& core = m_decoder->decoder;

    if (TComPic* found = xFindFinishedPicture(n))
        return found;
    if (m_seekBackward && !TAppDecTop::findPicture(m_pictureList, n)) {
        const NalIndexEntry* entry = findSeekEntry(m_nalIndex, n);
        std::streamoff target = entry ? entry->streamPosition - 3 : 0;
        if (target < 0)
            target = 0;
        xDropAllPictures();
        xSeek(target);
        core.firstSliceInPicture = true;
    }
    m_seekBackward = false;
    if (core.fatalError())
        return nullptr;

    bool filteredAtEnd = false;
    for (;;) {
        if (!m_bitstream->good())
            return nullptr;
        const std::streamoff location = m_bitstream->tellg();
        InputNALUnit nal;
        ByteStreamStats stats;
        m_byteReader->nextNalUnit(nal.bitstream.payload(), stats);
        if (nal.bitstream.payload().empty()) {
            fprintf(stderr, "Warning: Attempt to decode an empty NAL unit\n");
            continue;
        }
        parseNalUnit(nal);
        const bool newPicture = core.decodeNalUnit(nal, m_decoder->skipCount, m_decoder->lastOutputPoc);
        if (core.fatalError())
            return nullptr;
        if (newPicture)
            xSeek(location - 3);

        const bool failed = m_bitstream->fail();
        const uint32_t type = nal.nalUnitType;
        if (newPicture || failed || type == NAL_EOS) {
            if (!core.firstSliceInSequence) {
                if (!(filteredAtEnd && failed)) {
                    int poc = 0;
                    core.finishPicture(poc, m_pictureList);
                }
                filteredAtEnd = type == NAL_EOS;
                if (type == NAL_EOS)
                    core.firstSliceInSequence = true;
            } else {
                core.firstSliceInPicture = true;
            }
        }

        if (m_pictureList) {
            if (newPicture)
                m_decoder->emitReadyPictures(m_pictureList);
            if ((newPicture || type == NAL_CRA) && core.noOutputOfPriorPicsPending) {
                core.applyNoOutputOfPriorPics(m_pictureList);
                core.noOutputOfPriorPicsPending = false;
            }
            if (newPicture && isIdrOrBla(type))
                xDropAllPictures();
            if (type == NAL_EOS) {
                m_decoder->emitReadyPictures(m_pictureList);
                core.firstSliceInPicture = false;
            }
            if (!newPicture && type < 32)
                m_decoder->emitReadyPictures(m_pictureList);
            if (TComPic* found = xFindFinishedPicture(n))
                return found;
        }
    }
}
