/*
 * Builds a record's line: the severity word, then each known location field joined by commas, then
 * the message; with no field known, the location part and its colon are left out.
 */
#include "report/DecodeRecord.h"

std::string formatRecord(const DecodeRecord& record)
{
    std::string text = record.isError() ? "error" : "warning";
    std::string where;
    auto add = [&where](const std::string& item) { where += (where.empty() ? "" : ", ") + item; };
    if (record.byteOffset >= 0)
        add("offset " + std::to_string(record.byteOffset));
    if (record.nalIndex >= 0)
        add("NAL " + std::to_string(record.nalIndex));
    if (record.pocKnown)
        add("POC " + std::to_string(record.poc));
    if (record.ctuAddr >= 0)
        add("CTU " + std::to_string(record.ctuAddr));
    if (!where.empty())
        text += ": " + where;
    return text + ": " + record.message;
}
