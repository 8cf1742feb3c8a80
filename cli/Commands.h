#pragma once
// The subcommands of zentrave-cli. Each takes the arguments after its name and
// returns the process exit status: 0 success, 1 a failed check, 2 bad usage or
// an unreadable file.

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

int runNals(const Arguments& args);
int runPictures(const Arguments& args);
int runSyntax(const Arguments& args);
int runParse(const Arguments& args);
int runDecode(const Arguments& args);
int runStats(const Arguments& args);
int runCheckCommand(const Arguments& args);
