#include "BitstreamNavigator.h"

#include <algorithm>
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
    m_period = 0;
    m_decodingPeriod = 0;
    m_anyPicture = false;
    m_dropPending = false;
    m_afterEndOfSequence = false;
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
    m_decoder->threads = threads;
    m_decoder->createDecoder();
    m_decoder->initDecoder();
    m_decoder->decoder.setSyntaxCapture(true); // the window shows the captures
    if (onDecoderCreated)
        onDecoderCreated(m_decoder->decoder);
    m_index.start(m_file.data(), m_file.size(), backgroundIndex);

    if (TComPic* picture = xDecodeFrame(PictureKey {})) {
        m_frameIndex = 0;
        m_period = 0;
        m_current = picture;
    }
    return true;
}

TComPic* BitstreamNavigator::next()
{
    if (!isOpen())
        return nullptr;
    return xStep(PictureKey { m_period, m_frameIndex + 1 }, false);
}

TComPic* BitstreamNavigator::previous()
{
    if (!isOpen() || m_frameIndex <= 0)
        return nullptr;
    return xStep(PictureKey { m_period, m_frameIndex - 1 }, true);
}

TComPic* BitstreamNavigator::goTo(int32_t n) { return goTo(PictureKey { m_period, n }); }

TComPic* BitstreamNavigator::goTo(const PictureKey& key)
{
    if (!isOpen() || key.poc < 0 || key.period < 0)
        return nullptr;
    if (key == currentKey() && m_current)
        return m_current;
    return xStep(key, key < currentKey());
}

TComPic* BitstreamNavigator::xStep(const PictureKey& key, bool backward)
{
    m_seekBackward = backward || m_resync;
    TComPic* picture = xDecodeFrame(key);
    m_seekBackward = false;
    if (picture) {
        m_frameIndex = key.poc;
        m_period = key.period;
        m_current = picture;
    } else {
        // The decoder may have read to the end: the next step seeks.
        m_resync = true;
        // Decoding on may have reused the buffer of the picture shown.
        if (m_current && (m_current->poc() != m_frameIndex || m_decodingPeriod != m_period))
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
TComPic* BitstreamNavigator::xFindFinishedPicture(const PictureKey& key) const
{
    if (key.period != m_decodingPeriod)
        return nullptr;
    TComPic* picture = TAppDecTop::findPicture(m_pictureList, key.poc);
    const TDecTop& core = m_decoder->decoder;
    // An end of sequence finished the current picture.
    if (picture && picture == core.currentPicture() && !core.firstSliceInPicture
        && !core.firstSliceInSequence)
        return nullptr;
    return picture;
}

// Seeks to the entry that starts the period's pictures, or to the start.
bool BitstreamNavigator::xSeekToPeriod(int32_t period, int32_t& total)
{
    NalIndexEntry entry;
    bool hasEntry = false;
    if (!m_index.periodEntry(period, entry, hasEntry, [this] { return xStopRequested(); }))
        return false;
    xDropAllPictures();
    m_dropPending = false;
    xSeek(hasEntry ? entry.streamPosition - 3 : 0);
    m_decoder->decoder.restart();
    // The entry's own IDR or BLA picture counts itself in.
    m_anyPicture = hasEntry && entry.unitCount > 0;
    m_decodingPeriod = m_anyPicture ? entry.period - 1 : 0;
    // Every entry begins a period; a CRA one's end of sequence is behind it.
    m_afterEndOfSequence = hasEntry;
    total = std::max<int32_t>(total, 1);
    return true;
}

TComPic* BitstreamNavigator::xDecodeFrame(const PictureKey& key)
{
    TDecTop& core = m_decoder->decoder;
    m_cancelled = false;

    if (TComPic* found = xFindFinishedPicture(key)) {
        m_resync = false;
        return found;
    }
    const bool samePeriod = key.period == m_period;
    int32_t total = samePeriod && key.poc > m_frameIndex ? key.poc - m_frameIndex : key.poc + 1;
    // Back, or on into a later period whose start the index knows: a seek.
    const bool behind = key.period < m_decodingPeriod
        || (m_seekBackward
            && !(key.period == m_decodingPeriod && TAppDecTop::findPicture(m_pictureList, key.poc)));
    bool seek = behind;
    if (!seek && key.period > m_decodingPeriod) {
        NalIndexEntry entry;
        bool hasEntry = false;
        if (!m_index.periodEntry(key.period, entry, hasEntry, [this] { return xStopRequested(); }))
            return nullptr;
        seek = hasEntry && entry.period > m_decodingPeriod;
    }
    if (seek && !xSeekToPeriod(key.period, total))
        return nullptr;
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
        const std::vector<uint8_t>& bytes = nal.bitstream.payload();
        const bool firstSlice = startsPicture(bytes.data(), bytes.size());
        const bool periodStart
            = firstSlice && startsPeriod(nal.nalUnitType, m_afterEndOfSequence) && m_anyPicture;
        // After an end of sequence the last picture is finished already.
        if (periodStart && (m_dropPending || m_afterEndOfSequence)) {
            m_dropPending = false;
            xDropAllPictures();
            turn.pictureList = m_pictureList;
        }
        core.report().enterNalUnit(int64_t(location), -1); // records carry the unit's offset
        const bool newPicture = core.decodeNalUnit(nal, m_decoder->skipCount, m_decoder->lastOutputPoc);
        if (core.fatalError())
            return nullptr;
        if (newPicture)
            xSeek(location - 3);
        // An IDR or BLA picture finishes the last picture of the period and
        // drops every picture in one turn; here the drop waits until the unit
        // is read again, so that the finished picture can be shown first.
        m_decoder->completeTurn(periodStart && newPicture ? uint32_t(NAL_TRAIL_R) : nal.nalUnitType,
            newPicture, m_byteReader->ended(), turn, events);
        m_pictureList = turn.pictureList;
        if (periodStart && newPicture)
            m_dropPending = true;
        if (firstSlice && !newPicture) {
            if (periodStart)
                m_decodingPeriod++;
            m_anyPicture = true;
            m_afterEndOfSequence = false;
        }
        if (endsSequence(nal.nalUnitType))
            m_afterEndOfSequence = true;
        if (TComPic* found = xFindFinishedPicture(key)) {
            m_resync = false;
            return found;
        }
        // Past the period: the picture is not in the stream.
        if (m_decodingPeriod > key.period)
            return nullptr;
    }
}
