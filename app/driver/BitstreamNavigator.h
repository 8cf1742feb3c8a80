#pragma once
// What happens between a user action and a picture: opening a bitstream,
// indexing its random-access points, decoding until a picture with a wanted
// POC is finished, stepping forward and backward with seeks to IDR/BLA
// entries. No toolkit dependency: the window's worker and the tests drive it.
// One thread at a time; only the index may be built on a thread of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BackgroundNalIndex.h"
#include "MappedFile.h"
#include "NalIndex.h"
#include "PictureKey.h"
#include "TAppDecTop.h"
#include "dec/AnnexBReader.h"

class BitstreamNavigator {
public:
    BitstreamNavigator() = default;
    ~BitstreamNavigator();
    BitstreamNavigator(const BitstreamNavigator&) = delete;
    BitstreamNavigator& operator=(const BitstreamNavigator&) = delete;

    // Tears down any open file, maps path, indexes it and decodes to POC 0.
    // False when the file cannot be opened (the message is printed and
    // nothing is open afterwards). The picture shown, if any, is current().
    // With backgroundIndex the index is built on its own thread while POC 0
    // decodes; seeks that need an unscanned part wait for it.
    bool open(const std::string& path, bool backgroundIndex = false);
    // Closes the file and destroys every picture.
    void close();

    // Steps to POC frameIndex() + 1 / - 1 or to POC n, all of the current
    // period; or to a picture of any period. Null (and nothing changed) when
    // there is no such picture or the step was cancelled.
    TComPic* next();
    TComPic* previous();
    TComPic* goTo(int32_t n);
    TComPic* goTo(const PictureKey& key);

    bool isOpen() const { return m_decoder != nullptr; }
    // The POC and the period of the picture reached last.
    int32_t frameIndex() const { return m_frameIndex; }
    int32_t period() const { return m_period; }
    PictureKey currentKey() const { return PictureKey { m_period, m_frameIndex }; }
    TComPic* current() const { return m_current; }
    // Waits for the whole index.
    const NalIndex& nalIndex() { return m_index.entries(); }
    BackgroundNalIndex& index() { return m_index; }
    size_t fileSize() const { return m_file.size(); }
    const uint8_t* fileData() const { return m_file.data(); }
    // The core met a stream it cannot decode; its message was printed and no
    // more of the file is read.
    bool stopped() const { return m_decoder && m_decoder->decoder.fatalError(); }
    TAppDecTop* driver() const { return m_decoder.get(); }
    // The last step returned because shouldStop said so.
    bool cancelled() const { return m_cancelled; }

    // Decoding threads from the next open(): the wavefront rows of a picture
    // run in parallel; pictures still finish one at a time, as each is shown.
    int threads = 1;

    // Called whenever the decoder's pictures are destroyed (seek, IDR/BLA
    // step, new file): nothing may read a picture it was given before.
    std::function<void()> onPicturesDropped;
    // Called with a new decoder before open() decodes the first picture.
    std::function<void(TDecTop&)> onDecoderCreated;
    // Asked between NAL units during a step; true ends the step at once,
    // leaving the navigation where it was (the next step re-seeks if needed).
    std::function<bool()> shouldStop;
    // Pictures finished so far in the current step, of about how many.
    std::function<void(int32_t done, int32_t total)> onProgress;

private:
    TComPic* xStep(const PictureKey& key, bool backward);
    TComPic* xDecodeFrame(const PictureKey& key);
    TComPic* xFindFinishedPicture(const PictureKey& key) const;
    bool xSeekToPeriod(int32_t period, int32_t& total);
    void xDropAllPictures();
    void xPicturesDropped();
    void xSeek(int64_t position);
    bool xStopRequested();

    MappedFile m_file;
    std::unique_ptr<AnnexBReader> m_byteReader;
    std::unique_ptr<TAppDecTop> m_decoder;
    BackgroundNalIndex m_index;
    PictureList* m_pictureList = nullptr;
    int32_t m_frameIndex = -1;
    int32_t m_period = 0; // of the last picture reached
    // Of the last picture whose first slice segment the decoder took; the
    // decoder's pictures all belong to it (an IDR or BLA drops the others).
    int32_t m_decodingPeriod = 0;
    bool m_anyPicture = false; // a picture was taken since the stream's start
    bool m_dropPending = false; // the pictures of the period before go when its first unit is read again
    bool m_afterEndOfSequence = false; // a CRA picture now begins a period
    bool m_seekBackward = false;
    // After a cancelled step the decoder may stand anywhere: the next step
    // seeks as a backward one does.
    bool m_resync = false;
    bool m_cancelled = false;
    TComPic* m_current = nullptr;
};
