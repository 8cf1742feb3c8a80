#include "BitstreamNavigator.h"

#include <cstdio>

#include "NalUnitReading.h"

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
    m_decoder->decoder.setSyntaxCapture(true); // the window shows the captures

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
    xPicturesDropped();
    m_decoder->dropAllPictures(m_pictureList);
}

void BitstreamNavigator::xPicturesDropped()
{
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

    TAppDecTop::TurnState turn;
    turn.pictureList = m_pictureList;
    TAppDecTop::TurnEvents events;
    events.beforeDrop = [this] { xPicturesDropped(); };
    for (;;) {
        if (!m_bitstream->good())
            return nullptr;
        const std::streamoff location = m_bitstream->tellg();
        InputNALUnit nal;
        if (!readNalUnit(*m_byteReader, nal))
            continue;
        core.report().enterNalUnit(int64_t(location), -1); // records carry the unit's offset
        const bool newPicture = core.decodeNalUnit(nal, m_decoder->skipCount, m_decoder->lastOutputPoc);
        if (core.fatalError())
            return nullptr;
        if (newPicture)
            xSeek(location - 3);

        m_decoder->completeTurn(nal.nalUnitType, newPicture, m_bitstream->fail(), turn, events);
        m_pictureList = turn.pictureList;
        if (TComPic* found = xFindFinishedPicture(n))
            return found;
    }
}
