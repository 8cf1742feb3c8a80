/*
 * Each fill passes the parameter set's record to fillRecordTable on the shared table pointer, and
 * skips when that pointer is null.
 */
#include "tables/ParameterSetTables.h"

#include "app/WidgetRefs.h"
#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComVPS.h"
#include "tables/RecordFill.h"

void fillVpsTable(const SyntaxRecord& record)
{
    if (vpsTable)
        fillRecordTable(*vpsTable, record);
}

void fillSpsTable(const TComSPS& sps)
{
    if (spsTable)
        fillRecordTable(*spsTable, sps.record);
}

void fillPpsTable(const TComPPS& pps)
{
    if (ppsTable)
        fillRecordTable(*ppsTable, pps.record);
}
