// Installation: `cmake --install` of this build into a temporary prefix lays
// out the programs, the desktop entry with its icon and MIME types, the man
// pages and the bash completion; desktop-file-validate accepts the entry and
// the installed programs run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Corpus.h"

namespace {

// Runs the command through the shell and gives its exit code when the child exited normally, or -1
// otherwise, so a child killed by a signal never counts as success (0).
int shell(const std::string& command)
{
    const int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True only for an existing regular file; with executable set, the owner execute bit must also be
// on. Directories and missing paths give false.
bool isFile(const std::string& path, bool executable = false)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && (!executable || (info.st_mode & S_IXUSR));
}

// A path that cannot be opened yields an empty string, so the find checks on it fail instead of
// throwing.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Install, PrefixHoldsProgramsDesktopEntryManPagesAndCompletion)
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array. Its result is
    // copied into prefix once the directory exists.
    char pattern[] = "/tmp/zentrave-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string prefix = pattern;
    // Everything below inspects this prefix, so a failed install stops the test here. Its output
    // is discarded and only the exit code matters.
    ASSERT_EQ(shell("cmake --install " + shellQuote(ZENTRAVE_BUILD_DIR) + " --prefix " + shellQuote(prefix)
                  + " >/dev/null"),
        0);

    EXPECT_TRUE(isFile(prefix + "/bin/zentrave-cli", true));
    EXPECT_EQ(shell(shellQuote(prefix + "/bin/zentrave-cli") + " --version >/dev/null"), 0);
    EXPECT_EQ(shell(shellQuote(prefix + "/bin/zentrave-cli") + " nals "
                  + shellQuote(std::string(ZENTRAVE_STREAMS) + "/ra_main.bin") + " >/dev/null"),
        0);
    EXPECT_TRUE(isFile(prefix + "/share/bash-completion/completions/zentrave-cli"));
    EXPECT_NE(readFile(prefix + "/share/bash-completion/completions/zentrave-cli")
                  .find("complete -o filenames -F _zentrave_cli zentrave-cli"),
        std::string::npos);
    // The man page is checked only where pandoc runs on this machine; elsewhere the check is
    // skipped, not failed.
    if (system("pandoc --version >/dev/null 2>&1") == 0) {
        EXPECT_TRUE(isFile(prefix + "/share/man/man1/zentrave-cli.1"));
        EXPECT_NE(readFile(prefix + "/share/man/man1/zentrave-cli.1").find(".TH \"ZENTRAVE-CLI\" \"1\""),
            std::string::npos);
    }

    // The offscreen platform lets the GUI program start and print its version without a display.
    if (ZENTRAVE_WITH_GUI) {
        EXPECT_TRUE(isFile(prefix + "/bin/zentrave", true));
        EXPECT_EQ(shell("QT_QPA_PLATFORM=offscreen " + shellQuote(prefix + "/bin/zentrave")
                      + " --version >/dev/null 2>&1"),
            0);
        const std::string desktop = prefix + "/share/applications/zentrave.desktop";
        ASSERT_TRUE(isFile(desktop));
        const std::string entry = readFile(desktop);
        EXPECT_NE(entry.find("Exec=zentrave %f"), std::string::npos);
        EXPECT_NE(entry.find("Icon=zentrave"), std::string::npos);
        EXPECT_NE(entry.find("video/hevc;"), std::string::npos);
        EXPECT_NE(entry.find("video/H265;"), std::string::npos);
        EXPECT_TRUE(isFile(prefix + "/share/icons/hicolor/64x64/apps/zentrave.png"));
        EXPECT_TRUE(isFile(prefix + "/share/mime/packages/zentrave.xml"));
        if (system("pandoc --version >/dev/null 2>&1") == 0) {
            EXPECT_TRUE(isFile(prefix + "/share/man/man1/zentrave.1"));
        }
        // Unlike pandoc, a missing validator is reported as a failure, with the package that
        // provides it.
        if (system("desktop-file-validate --help >/dev/null 2>&1") == 0) {
            EXPECT_EQ(shell("desktop-file-validate " + shellQuote(desktop)), 0);
        } else {
            ADD_FAILURE() << "desktop-file-validate is not installed (apt-get install desktop-file-utils)";
        }
    }
    // Removes the temporary prefix; this is reached only when no ASSERT above has ended the test.
    shell("rm -rf " + shellQuote(prefix));
}

} // namespace
