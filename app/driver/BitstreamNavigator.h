#pragma once
// What happens between a user action and a picture: opening a bitstream,
// indexing its random-access points, decoding until a picture with a wanted
// POC is finished, stepping forward and backward with seeks to IDR/BLA
// entries. No toolkit dependency: the window and the tests drive it.

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "NalIndex.h"
#include "TAppDecTop.h"
#include "dec/AnnexBReader.h"

class BitstreamNavigator {
public:
    BitstreamNavigator() = default;
    ~BitstreamNavigator();
    BitstreamNavigator(const BitstreamNavigator&) = delete;
    BitstreamNavigator& operator=(const BitstreamNavigator&) = delete;

    // Tears down any open file, opens path, builds the index and decodes to
    // POC 0. False when the file cannot be opened (the message is printed and
    // nothing is open afterwards). The picture shown, if any, is current().
    bool open(const std::string& path);
    // Closes the file and destroys every picture.
    void close();

    // Steps to POC frameIndex() + 1 / - 1. Null (and nothing changed) when
    // there is no such picture.
    TComPic* next();
    TComPic* previous();

    bool isOpen() const { return m_decoder != nullptr; }
    int32_t frameIndex() const { return m_frameIndex; }
    TComPic* current() const { return m_current; }
    const NalIndex& nalIndex() const { return m_nalIndex; }
    // The core met a stream it cannot decode; its message was printed and no
    // more of the file is read.
    bool stopped() const { return m_decoder && m_decoder->decoder.fatalError(); }
    TAppDecTop* driver() const { return m_decoder.get(); }

    // Called whenever the decoder's pictures are destroyed (seek, IDR/BLA
    // step, new file): nothing may read a picture it was given before.
    std::function<void()> onPicturesDropped;

private:
    TComPic* xDecodeFrame(int32_t n);
    TComPic* xFindFinishedPicture(int32_t n) const;
    void xDropAllPictures();
    void xPicturesDropped();
    void xSeek(std::streamoff position);

    std::unique_ptr<std::ifstream> m_bitstream;
    std::unique_ptr<AnnexBReader> m_byteReader;
    std::unique_ptr<TAppDecTop> m_decoder;
    PictureList* m_pictureList = nullptr;
    NalIndex m_nalIndex;
    int32_t m_frameIndex = -1;
    bool m_seekBackward = false;
    TComPic* m_current = nullptr;
};
