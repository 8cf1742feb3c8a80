#pragma once
// Refill the VPS, SPS and PPS tabs from the records of the parameter sets in
// use. Each does nothing while its table doesn't exist.

class TComPPS;
class TComSPS;

void fillVpsTable();
void fillSpsTable(const TComSPS& sps);
void fillPpsTable(const TComPPS& pps);
