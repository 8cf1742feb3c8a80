/*
 * Turns a DecodeReport into text lines with a count summary, into a JSON array, or into an exit
 * status, and adds picture hash mismatches to a report as error records. printRecords, recordsJson
 * and statusOf only read the report. recordHashMismatch writes to it, taking the POC from the
 * picture and the message from the PictureHashVerdict.
 */
#include "ErrorOutput.h"

#include "PictureHashCheck.h"
#include "common/TComPic.h"

void printRecords(const DecodeReport& report, FILE* out)
{
    for (const DecodeRecord& record : report.records())
        fprintf(out, "%s\n", formatRecord(record).c_str());
    const size_t errors = report.errorCount();
    const size_t warnings = report.warningCount();
    if (errors + warnings == 0)
        return;
    // The counts may be larger than the number of stored records, and the difference is reported
    // as not listed. For example, 3 errors, 2 warnings and 4 records print "3 errors, 2 warnings
    // (1 not listed)".
    const size_t dropped = errors + warnings - report.records().size();
    fprintf(out, "%zu error%s, %zu warning%s", errors, errors == 1 ? "" : "s", warnings,
        warnings == 1 ? "" : "s");
    if (dropped)
        fprintf(out, " (%zu not listed)", dropped);
    fprintf(out, "\n");
}

nlohmann::json recordsJson(const DecodeReport& report)
{
    nlohmann::json list = nlohmann::json::array();
    for (const DecodeRecord& record : report.records()) {
        nlohmann::json item { { "severity", record.isError() ? "error" : "warning" },
            { "message", record.message } };
        // A negative offset, NAL index or CTU address, or an unknown POC, becomes JSON null
        // instead of a number.
        item["offset"] = record.byteOffset >= 0 ? nlohmann::json(record.byteOffset) : nlohmann::json();
        item["nal"] = record.nalIndex >= 0 ? nlohmann::json(record.nalIndex) : nlohmann::json();
        item["poc"] = record.pocKnown ? nlohmann::json(record.poc) : nlohmann::json();
        item["ctu"] = record.ctuAddr >= 0 ? nlohmann::json(record.ctuAddr) : nlohmann::json();
        list.push_back(item);
    }
    return list;
}

int statusOf(const DecodeReport& report) { return report.errorCount() ? 1 : 0; }

void recordHashMismatch(DecodeReport& report, const TComPic& picture, const PictureHashVerdict& verdict)
{
    DecodeRecord record;
    record.severity = Severity::Error;
    record.pocKnown = true;
    record.poc = picture.poc();
    // This gives, for example, "picture hash MISMATCH in Cb, Cr", with the reason appended when
    // the verdict knows it.
    record.message = "picture hash " + verdict.text();
    report.add(record);
}
