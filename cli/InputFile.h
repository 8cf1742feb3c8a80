#pragma once
// Opens the input of a subcommand, reporting failure the one way every
// subcommand does. "-" reads the whole standard input into memory, since the
// decoding seeks back at picture boundaries.

#include <istream>
#include <memory>
#include <string>

// Null, with a one-line message on standard error, when the input cannot be read.
std::unique_ptr<std::istream> openInputFile(const std::string& path);
