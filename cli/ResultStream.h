#pragma once
// Where a subcommand writes its results. The decoding core prints its notes
// and per-picture log lines on the standard output; the tool moves those to
// the standard error so that the standard output carries results only.

#include <cstdio>

// Redirects the process's standard output to the standard error and keeps
// the original standard output for results().
void separateResults();
FILE* results();
