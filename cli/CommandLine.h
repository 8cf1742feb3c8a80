#pragma once
// The command line of zentrave-cli: a set of subcommands on a CLI11 parser.
// Each subcommand is registered by a small function that binds its options to
// an options struct and hands over the function that runs it.

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Commands.h"

class CommandSet {
public:
    CommandSet();

    // Adds a subcommand; run is called with the options bound by the caller
    // once the whole command line has parsed. A command that runs the
    // decoding core gets its notes moved off the standard output.
    CLI::App* add(const std::string& name, const std::string& description, std::function<int()> run,
        bool decodes = false);

    // Parses the arguments and runs the chosen subcommand; the exit status.
    int run(int argc, const char* const* argv);

    // A bash completion script for every subcommand and option.
    std::string bashCompletion() const;

    CLI::App& root() { return m_app; }

private:
    struct Entry {
        CLI::App* app;
        std::function<int()> run;
        bool decodes;
    };

    CLI::App m_app;
    std::vector<Entry> m_entries;
    bool m_completion = false;
};

// The input FILE positional every subcommand takes ("-" reads the standard input).
CLI::Option* addInputOption(CLI::App* command, std::string& input);
