// zentrave-cli: the decoding core without a window, for batch work and scripts.

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "ResultStream.h"

namespace {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const Arguments&);
    bool decodes = false; // runs the decoding core, whose notes must not mix with results
};

const Command kCommands[] = {
    {"nals", "nals FILE                 list the NAL units of an Annex B stream", runNals},
    {"syntax", "syntax FILE [--json] [--slices]  syntax records of parameter sets (and slice headers), SEI messages", runSyntax},
    {"pictures", "pictures FILE             pictures in decoding order, then the output order", runPictures, true},
    {"decode", "decode FILE [-o OUT.yuv|OUT.y4m] [--md5] [--verify]  decode to pictures in output order, their MD5s, hash SEI check", runDecode, true},
    {"parse", "parse FILE                coding units per picture and whether every slice segment parsed exactly", runParse, true},
    {"stats", "stats FILE [--json]       coding statistics of every picture in output order, CSV or JSON", runStats, true},
    {"check", "check FILE [--verify]     the stream's errors and a verdict (with --verify, picture hashes too)", runCheckCommand, true},
};

void printUsage(FILE* out)
{
    fprintf(out, "usage: zentrave-cli COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& command : kCommands)
        fprintf(out, "  %s\n", command.usage);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    if (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help")) {
        printUsage(stdout);
        return 0;
    }
    for (const Command& command : kCommands) {
        if (!strcmp(argv[1], command.name)) {
            if (command.decodes)
                separateResults();
            const int status = command.run(Arguments(argv + 2, argv + argc));
            fflush(results());
            return status;
        }
    }
    fprintf(stderr, "zentrave-cli: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
