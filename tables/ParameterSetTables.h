#pragma once
// Refill the VPS, SPS and PPS tabs from the records of the parameter sets in
// use. Each does nothing while its table doesn't exist.

class SyntaxRecord;
class TComPPS;
class TComSPS;

// The VPS rows come from the decoder the window shows (TDecTop::vpsRecord).
void fillVpsTable(const SyntaxRecord& record);
void fillSpsTable(const TComSPS& sps);
void fillPpsTable(const TComPPS& pps);
