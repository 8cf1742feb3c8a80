// zentrave-cli: the decoding core without a window, for batch work and scripts.
// Each subcommand registers its options in its own function below; options
// may come before or after the file.

#include "AnalysisCommands.h"
#include "CheckCommand.h"
#include "CommandLine.h"
#include "Commands.h"
#include "StreamCommands.h"

#include <memory>

namespace {

// --start POC and --frames N of the commands that decode pictures.
void addPictureRange(CLI::App* command, PictureRange& range)
{
    // The callback sets start and hasStart together through the comma operator. hasStart keeps
    // "--start 0" apart from no --start, since start alone would read 0 in both cases.
    command
        ->add_option_function<int>(
            "--start", [&range](int poc) { range.start = poc, range.hasStart = true; },
            "Report output pictures from the first one with this POC")
        ->type_name("POC");
    // PositiveNumber rejects 0 and negative counts at parse time.
    command->add_option("--frames", range.frames, "Report at most N output pictures, then stop decoding")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
}

// --threads N of the commands that decode whole streams.
void addThreadsOption(CLI::App* command, int& threads)
{
    // Range(1, 256) is inclusive, so 1 and 256 are accepted and 0 or 257 is a parse error. Without
    // the option the field keeps whatever value it started with.
    command->add_option("--threads", threads, "Decoding threads (default: one per processor core)")
        ->check(CLI::Range(1, 256))
        ->type_name("N");
}

// A flag given twice is a mistake, not a repetition.
CLI::Option* addFlag(CLI::App* command, const std::string& name, bool& value, const std::string& description)
{
    // With MultiOptionPolicy::Throw, CLI11 fails the parse when the flag appears twice, e.g.
    // "--json --json", instead of accepting it.
    return command->add_flag(name, value, description)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

void addNals(CommandSet& commands)
{
    // Each add function keeps its options in a shared_ptr copied into the run lambda, so the
    // fields stay alive as long as that lambda does. The fields are filled when CLI11 parses
    // through the references given to add_option and add_flag, then read by the run function.
    auto options = std::make_shared<NalsOptions>();
    CLI::App* command = commands.add("nals",
        "List the NAL units in file order: position, type, layer, "
        "TemporalId, payload size, emulation prevention bytes",
        [options] { return runNals(*options); });
    addInputOption(command, options->input);
    addFlag(command, "--json", options->json,
        "Print one JSON document, with the POC, slice type, segment address and QP of every slice");
}

void addSyntax(CommandSet& commands)
{
    auto options = std::make_shared<SyntaxOptions>();
    CLI::App* command = commands.add("syntax",
        "Syntax records of every VPS, SPS and PPS (and slice segment header), and the SEI messages",
        [options] { return runSyntax(*options); });
    addInputOption(command, options->input);
    addFlag(command, "--json", options->json, "Print one JSON document");
    addFlag(command, "--slices", options->slices, "Add every slice segment header");
    addFlag(command, "--bits", options->bits, "Add each row's bit offset and length in its NAL unit");
}

void addPictures(CommandSet& commands)
{
    auto options = std::make_shared<PicturesOptions>();
    CLI::App* command = commands.add(
        "pictures",
        "Every picture in decoding order with its slices and reference lists, then the output order",
        [options] { return runPictures(*options); }, true);
    addInputOption(command, options->input);
}

void addParse(CommandSet& commands)
{
    auto options = std::make_shared<ParseOptions>();
    CLI::App* command = commands.add(
        "parse", "Coding units per picture and whether every slice segment parsed exactly (exit 1 otherwise)",
        [options] { return runParse(*options); }, true);
    addInputOption(command, options->input);
}

void addDecode(CommandSet& commands)
{
    auto options = std::make_shared<DecodeOptions>();
    CLI::App* command = commands.add(
        "decode", "Decode to pictures in output order, cropped; their MD5s; check them against the hash SEI",
        [options] { return runDecode(*options); }, true);
    addInputOption(command, options->input);
    // Only the option is registered here; how OUT is written depends on runDecode, and --raw below
    // applies to it.
    command
        ->add_option("-o,--output", options->output,
            "Write the pictures: planar YUV, Y4M for a .y4m name; - writes Y4M to the standard output")
        ->type_name("OUT");
    addFlag(command, "--raw", options->raw, "Planar YUV without Y4M headers, also for - and .y4m");
    addFlag(command, "--md5", options->md5, "Print the MD5 of each output picture");
    addFlag(command, "--verify", options->verify,
        "Check every picture against its decoded picture hash SEI (exit 1 on a mismatch)");
    addThreadsOption(command, options->threads);
    addPictureRange(command, options->range);
}

void addStats(CommandSet& commands)
{
    auto options = std::make_shared<StatsOptions>();
    CLI::App* command = commands.add(
        "stats", "Coding statistics of every picture in output order, CSV or JSON",
        [options] { return runStats(*options); }, true);
    addInputOption(command, options->input);
    addFlag(command, "--json", options->json, "Print one JSON document instead of CSV");
    addPictureRange(command, options->range);
    // IsMember limits the value to the four listed words, so any other word is a parse error.
    command
        ->add_option("--aggregate", options->aggregate,
            "Sum the reported pictures: over all, per GOP, per picture type (I/P/B) or per TemporalId")
        ->check(CLI::IsMember({ "all", "gop", "type", "tid" }))
        ->type_name("all|gop|type|tid");
    addThreadsOption(command, options->threads);
}

void addSizes(CommandSet& commands)
{
    auto options = std::make_shared<SizesOptions>();
    CLI::App* command = commands.add("sizes",
        "Coded bytes, type, TemporalId and references of every picture in decoding order",
        [options] { return runSizes(*options); });
    addInputOption(command, options->file);
    addFlag(command, "--json", options->json, "Print one JSON document");
}

void addHrd(CommandSet& commands)
{
    auto options = std::make_shared<HrdOptions>();
    CLI::App* command = commands.add("hrd",
        "Coded picture buffer fullness from the stream's HRD, or a leaky bucket; underflows and overflows",
        [options] { return runHrd(*options); });
    addInputOption(command, options->file);
    addFlag(command, "--json", options->json, "Print one JSON document");
    // Both options must be positive. The needs calls below link them in both directions, so giving
    // one without the other is a parse error and the leaky bucket is used only when both are
    // given.
    CLI::Option* bitrate
        = command->add_option("--bitrate", options->bitrate, "Leaky bucket rate in bits per second")
              ->check(CLI::PositiveNumber)
              ->type_name("B");
    CLI::Option* size = command->add_option("--cpb-size", options->cpbSize, "Leaky bucket size in bits")
                            ->check(CLI::PositiveNumber)
                            ->type_name("S");
    bitrate->needs(size);
    size->needs(bitrate);
    // Without --fps, frameRate stays 0, which HrdOptions reads as taking the rate from the stream.
    command->add_option("--fps", options->frameRate, "Frame rate when the stream has no timing")
        ->check(CLI::PositiveNumber)
        ->type_name("F");
}

void addSummary(CommandSet& commands)
{
    auto options = std::make_shared<SummaryOptions>();
    CLI::App* command = commands.add("summary",
        "Profile, sizes, format, rates, GOP lengths, HRD, SEI and colour description of the stream",
        [options] { return runSummary(*options); });
    addInputOption(command, options->file);
    addFlag(command, "--json", options->json, "Print one JSON document");
}

void addCheck(CommandSet& commands)
{
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = commands.add(
        "check", "Decode the whole stream and print only its errors and a verdict (exit 1 on errors)",
        [options] { return runCheck(*options); }, true);
    addInputOption(command, options->input);
    addFlag(command, "--verify", options->verify,
        "Also check every picture against its decoded picture hash SEI");
    addThreadsOption(command, options->threads);
}

void addCompare(CommandSet& commands)
{
    auto options = std::make_shared<CompareOptions>();
    CLI::App* command = commands.add(
        "compare",
        "PSNR of Y, Cb, Cr and luma SSIM of every output picture against the source, and the averages",
        [options] { return runCompare(*options); }, true);
    addInputOption(command, options->input);
    // SOURCE is a second positional argument after the input and must be given. The raw-format
    // options below describe it only when it is raw YUV.
    command
        ->add_option("SOURCE", options->source,
            "Uncompressed source: Y4M, or raw planar YUV (16-bit little-endian above 8 bits); - reads the "
            "standard input")
        ->required();
    addFlag(
        command, "--json", options->json, "Print one JSON document (an infinite PSNR is the string \"inf\")");
    command->add_option("--size", options->size, "Raw source picture size; the stream's when not given")
        ->type_name("WxH");
    command->add_option("--chroma", options->chromaFormat, "Raw source chroma format: 400, 420, 422 or 444")
        ->type_name("FMT");
    command->add_option("--bit-depth", options->bitDepth, "Raw source bit depth, 8 to 16")
        ->check(CLI::Range(8, 16))
        ->type_name("N");
    addThreadsOption(command, options->threads);
}

void addCus(CommandSet& commands)
{
    auto options = std::make_shared<CusOptions>();
    CLI::App* command = commands.add(
        "cus",
        "CU, PU and TU rows of one picture: position, size, modes, QP, motion, coded block flags, bits",
        [options] { return runCus(*options); }, true);
    addInputOption(command, options->input);
    // Required, so cus fails to parse without --picture.
    command->add_option("--picture", options->poc, "POC of the picture (the first output picture with it)")
        ->required()
        ->type_name("POC");
    addFlag(command, "--json", options->json, "Print one JSON document");
    addFlag(command, "--csv", options->csv, "Print CSV");
}

void addStage(CommandSet& commands)
{
    auto options = std::make_shared<StageOptions>();
    CLI::App* command = commands.add(
        "stage", "One decoding stage of one picture as raw planar samples (uncropped)",
        [options] { return runStage(*options); }, true);
    addInputOption(command, options->input);
    command->add_option("--picture", options->poc, "POC of the picture (the first output picture with it)")
        ->required()
        ->type_name("POC");
    // The help text lists the names returned by stageNames(). --stage, --picture and -o are all
    // required.
    command->add_option("--stage", options->stage, std::string("Stage: ") + stageNames())
        ->required()
        ->type_name("NAME");
    command->add_option("--minus", options->minus, "Show the stage minus this one (offset to mid-grey)")
        ->type_name("NAME");
    // Range(1, 64) is inclusive, so 1 and 64 are both accepted.
    command->add_option("--gain", options->gain, "Gain of a residual or difference")
        ->check(CLI::Range(1, 64))
        ->type_name("N");
    command->add_option("-o,--output", options->output, "Output file, - for standard output")
        ->required()
        ->type_name("OUT");
}

} // namespace

int main(int argc, char** argv)
{
    // Every subcommand is registered before run parses argv. The value that commands.run returns
    // becomes the program's exit status.
    CommandSet commands;
    addNals(commands);
    addSyntax(commands);
    addPictures(commands);
    addDecode(commands);
    addParse(commands);
    addStats(commands);
    addSizes(commands);
    addHrd(commands);
    addSummary(commands);
    addCheck(commands);
    addCompare(commands);
    addCus(commands);
    addStage(commands);
    return commands.run(argc, argv);
}
