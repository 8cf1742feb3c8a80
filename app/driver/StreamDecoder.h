#pragma once
// Decodes a whole bitstream the way the navigation does, without stopping at
// a wanted picture: every NAL unit in order, pictures finished at their
// boundaries, output bookkeeping by the driver. Used by the command-line tool
// and by tests.

#include <cstdint>
#include <functional>
#include <istream>

#include "TAppDecTop.h"

class StreamDecoder {
public:
    // Called when a picture has been finished (decoding order).
    std::function<void(TComPic&)> onPictureFinished;
    // Called when a picture leaves the output queue (output order), including
    // the pictures still waiting when the list is dropped or the stream ends.
    std::function<void(TComPic&)> onPictureOutput;
    // Called for every NAL unit after the core has seen it.
    std::function<void(const InputNALUnit&, bool newPicture)> onNalUnit;

    // Decodes the stream from its current position to its end. False when the
    // core met a stream it cannot decode (its message has been printed).
    bool decode(std::istream& stream);
    // Stops after this many finished pictures (0: no limit).
    int pictureLimit = 0;

    TAppDecTop& driver() { return m_driver; }

private:
    void xFlushOutput(PictureList* list, bool keepDecoding = false);

    TAppDecTop m_driver;
};
