/*
 * Reports an engine whose offset is not below its range, else null.
 */
#include "dec/SyntaxRangeChecks.h"

#include "dec/TDecSbac.h"

const char* cabacStateFault(const TDecSbac& sbac)
{
    if (sbac.engine() && !sbac.engine()->offsetBelowRange())
        return "CABAC offset not below its range";
    return nullptr;
}
