// The whole decoder on a buffer, as zentrave-cli decodes a file: pictures up
// to 416x240 luma samples, at most 8 pictures per input.

#include <sstream>
#include <string>

#include "StreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    StreamDecoder decoder;
    decoder.driver().decoder.report().setLogSink(nullptr);
    decoder.driver().decoder.setPictureSampleLimit(416 * 240);
    decoder.pictureLimit = 8;
    decoder.decode(stream);
    return 0;
}
