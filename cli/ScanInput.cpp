// Header-level scan of a subcommand's input, opened the way every subcommand
// opens it (a file, "-" or a container's extracted stream).

#include "InputFile.h"
#include "StreamCommands.h"
#include "streaminfo/StreamScan.h"

bool scanInput(const std::string& input, StreamScanner& scanner)
{
    auto stream = openInputFile(input);
    if (!stream)
        return false;
    scanStream(*stream, scanner);
    return true;
}
