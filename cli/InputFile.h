#pragma once
// Opens a bitstream for a subcommand, reporting failure the one way every
// subcommand does.

#include <fstream>
#include <memory>
#include <string>

// Null, with a one-line message on standard error, when the file cannot be read.
std::unique_ptr<std::ifstream> openInputFile(const std::string& path);
