#pragma once
// Opens the input of a subcommand, reporting failure the one way every
// subcommand does. "-" reads the whole standard input into memory, since the
// decoding seeks back at picture boundaries. An MP4/MOV, Matroska or MPEG-TS
// file is read as the HEVC stream extracted from it (positions are then of
// that stream).

#include <istream>
#include <memory>
#include <string>

// Null, with a one-line message on standard error, when the input cannot be read.
std::unique_ptr<std::istream> openInputFile(const std::string& path);
