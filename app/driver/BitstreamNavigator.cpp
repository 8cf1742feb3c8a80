#include "BitstreamNavigator.h"

#include <cstdio>

#include "NalUnitReading.h"

BitstreamNavigator::~BitstreamNavigator() { close(); }

void BitstreamNavigator::close()
{
    m_index.stop();
    if (m_decoder) {
        m_decoder->teardown(m_pictureList);
        m_decoder.reset();
        if (onPicturesDropped)
            onPicturesDropped();
    }
    m_pictureList = nullptr;
    m_byteReader.reset();
    m_file.close();
    m_frameIndex = -1;
    m_current = nullptr;
    m_resync = false;
    m_cancelled = false;
}

bool BitstreamNavigator::open(const std::string& path, bool backgroundIndex)
{
    close();
    if (!m_file.open(path)) {
        fprintf(stderr, "\nfailed to open bitstream file `%s' for reading\n", path.c_str());
        return false;
    }
    m_decoder = std::make_unique<TAppDecTop>();
    m_byteReader = std::make_unique<AnnexBReader>(m_file.data(), m_file.size());
    m_decoder->createDecoder();
    m_decoder->initDecoder();
    m_decoder->decoder.setSyntaxCapture(true); // the window shows the captures
    m_index.start(m_file.data(), m_file.size(), backgroundIndex);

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
    return xStep(m_frameIndex + 1, false);
}

TComPic* BitstreamNavigator::previous()
{
    if (!isOpen() || m_frameIndex <= 0)
        return nullptr;
    return xStep(m_frameIndex - 1, true);
}

TComPic* BitstreamNavigator::goTo(int32_t n)
{
    if (!isOpen() || n < 0)
        return nullptr;
    if (n == m_frameIndex && m_current)
        return m_current;
    return xStep(n, n < m_frameIndex);
}

TComPic* BitstreamNavigator::xStep(int32_t n, bool backward)
{
    m_seekBackward = backward || m_resync;
    TComPic* picture = xDecodeFrame(n);
    m_seekBackward = false;
    if (picture) {
        m_frameIndex = n;
        m_current = picture;
    } else {
        // The decoder may have read to the end: the next step seeks.
        m_resync = true;
        // Decoding on may have reused the buffer of the picture shown.
        if (m_current && m_current->poc() != m_frameIndex)
            xPicturesDropped();
    }
    return picture;
}

bool BitstreamNavigator::xStopRequested()
{
    if (!shouldStop || !shouldStop())
        return false;
    m_cancelled = true;
    m_resync = true;
    return true;
}

void BitstreamNavigator::xSeek(int64_t position) { m_byteReader->seek(size_t(position < 0 ? 0 : position)); }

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
    m_cancelled = false;

    if (TComPic* found = xFindFinishedPicture(n)) {
        m_resync = false;
        return found;
    }
    int32_t total = n > m_frameIndex ? n - m_frameIndex : 1;
    if (m_seekBackward && !TAppDecTop::findPicture(m_pictureList, n)) {
        NalIndexEntry entry;
        bool hasEntry = false;
        if (!m_index.seekEntry(n, entry, hasEntry, [this] { return xStopRequested(); }))
            return nullptr;
        const int64_t target = hasEntry ? entry.streamPosition - 3 : 0;
        total = n - (hasEntry ? entry.unitCount : 0) + 1;
        xDropAllPictures();
        xSeek(target);
        core.restart();
    }
    m_seekBackward = false;
    if (core.fatalError())
        return nullptr;

    int32_t done = 0;
    TAppDecTop::TurnState turn;
    turn.pictureList = m_pictureList;
    TAppDecTop::TurnEvents events;
    events.beforeDrop = [this] { xPicturesDropped(); };
    if (onProgress) {
        events.finished = [&](TComPic&) {
            done++;
            onProgress(done, total > done ? total : done + 1);
        };
    }
    for (;;) {
        if (m_byteReader->ended())
            return nullptr;
        if (xStopRequested())
            return nullptr;
        const int64_t location = m_byteReader->position();
        InputNALUnit nal;
        if (!readNalUnit(*m_byteReader, nal))
            continue;
        core.report().enterNalUnit(int64_t(location), -1); // records carry the unit's offset
        const bool newPicture = core.decodeNalUnit(nal, m_decoder->skipCount, m_decoder->lastOutputPoc);
        if (core.fatalError())
            return nullptr;
        if (newPicture)
            xSeek(location - 3);

        m_decoder->completeTurn(nal.nalUnitType, newPicture, m_byteReader->ended(), turn, events);
        m_pictureList = turn.pictureList;
        if (TComPic* found = xFindFinishedPicture(n)) {
            m_resync = false;
            return found;
        }
    }
}
