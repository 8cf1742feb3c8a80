#pragma once
// How the subcommands that decode show the decoder's error records: one line
// each on standard error and a summary line, a JSON array, and picture hash
// mismatches turned into records.

#include <cstdio>

#include <nlohmann/json.hpp>

#include "report/DecodeReport.h"

class TComPic;
struct PictureHashVerdict;

// Every record, one line each, then "N errors, M warnings" when there was any.
void printRecords(const DecodeReport& report, FILE* out);
nlohmann::json recordsJson(const DecodeReport& report);
// Exit status for a decoded stream: 1 when it had errors, else 0.
int statusOf(const DecodeReport& report);
// An error record for a picture whose hash SEI does not match.
void recordHashMismatch(DecodeReport& report, const TComPic& picture, const PictureHashVerdict& verdict);
