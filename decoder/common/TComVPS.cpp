/*
 * Returns one function-local SyntaxRecord, built on first call and shared by every caller.
 */
#include "common/TComVPS.h"

SyntaxRecord& vpsSyntaxRecord()
{
    static SyntaxRecord record;
    return record;
}
