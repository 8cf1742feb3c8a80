// zentrave-cli pictures FILE: every picture in decoding order with its slices
// and reference lists, then the output order of the driver's bookkeeping.

#include <string>
#include <vector>

#include "Commands.h"
#include "InputFile.h"
#include "ResultStream.h"
#include "StreamDecoder.h"

namespace {

const char* sliceTypeName(const TComSlice& slice)
{
    // A slice that is neither intra nor P is reported as B.
    return slice.isIntra() ? "I" : slice.isInterP() ? "P" : "B";
}

std::string referencePocs(const TComSlice& slice, int list)
{
    std::string text;
    // The cap at MAX_REF_LIST_SIZE keeps a larger numRefIdx from indexing past refPOCList. An
    // empty list prints "-".
    for (int i = 0; i < slice.numRefIdx[list] && i < MAX_REF_LIST_SIZE; i++) {
        if (!text.empty())
            text += ",";
        text += std::to_string(slice.refPOCList[list][i]);
    }
    return text.empty() ? "-" : text;
}

} // namespace

int runPictures(const PicturesOptions& options)
{
    auto stream = openInputFile(options.input);
    if (!stream)
        return 2;

    FILE* out = results();
    int decoded = 0;
    std::vector<int> outputOrder;
    StreamDecoder decoder;
    decoder.onPictureFinished = [&](TComPic& picture) {
        // A picture without a first slice is not listed and does not advance the decode index.
        const TComSlice* first = picture.slice(0);
        if (!first)
            return;
        std::string types;
        for (uint32_t i = 0; i < picture.sliceCount(); i++) {
            if (i)
                types += ",";
            types += sliceTypeName(*picture.slice(i));
        }
        // The L0 and L1 columns come from currentSlice only, not from every slice of the picture.
        const TComSlice& last = *picture.currentSlice();
        fprintf(out, "decode\t%d\t%d\t%s\t%s\t%u\t%s\t%s\n", decoded++, picture.poc(),
            nalUnitTypeName(first->nalUnitType), types.c_str(), picture.temporalLayer(),
            referencePocs(last, REF_PIC_LIST_0).c_str(), referencePocs(last, REF_PIC_LIST_1).c_str());
    };
    // Output POCs are collected during decoding and printed after it ends, so all decode lines
    // come before the output lines.
    decoder.onPictureOutput = [&](TComPic& picture) { outputOrder.push_back(picture.poc()); };

    fprintf(out, "# decode\tindex\tpoc\tnal\tslices\ttid\tL0\tL1\n");
    const bool decodable = decoder.decode(*stream);
    fprintf(out, "# output\tindex\tpoc\n");
    for (size_t i = 0; i < outputOrder.size(); i++)
        fprintf(out, "output\t%zu\t%d\n", i, outputOrder[i]);
    fflush(out);
    // Exit 1 marks an undecodable stream; the lines already written stay in the output.
    return decodable ? 0 : 1;
}
