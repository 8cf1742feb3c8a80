/*
 * Moves descriptor 1 onto the standard error, keeping a duplicate of the original standard output
 * as the stream results() returns.
 */
#include "ResultStream.h"

#include <unistd.h>

namespace {
FILE* g_results = nullptr;
}

void separateResults()
{
    fflush(stdout);
    const int original = dup(STDOUT_FILENO);
    if (original < 0)
        return;
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        close(original);
        return;
    }
    g_results = fdopen(original, "w");
}

FILE* results() { return g_results ? g_results : stdout; }
