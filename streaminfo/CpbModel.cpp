/*
 * Models coded picture buffer fullness. simulateCpb takes units with bit counts, removal times and
 * earliest arrivals. It computes each unit's arrival interval at the given bitrate, then samples
 * the buffer just before and just after every removal. cpbFromStream derives those units from the
 * SPS HRD parameters and the per-picture SEI timing collected by StreamScanner. cpbLeakyBucket
 * derives them from a frame rate instead. streamFrameRate reads the clock from the SPS VUI, or
 * else from the VPS.
 */
#include "streaminfo/CpbModel.h"

#include <algorithm>

CpbResult simulateCpb(const std::vector<CpbUnit>& units, double bitrate, double size, bool cbr)
{
    CpbResult result;
    result.bitrate = bitrate;
    result.size = size;
    result.cbr = cbr;
    // With no positive bitrate, arrival times cannot be computed, so the result keeps only its
    // parameters and an empty curve.
    if (bitrate <= 0)
        return result;
    // Arrival intervals.
    std::vector<double> start(units.size()), end(units.size());
    double previousEnd = 0;
    for (size_t n = 0; n < units.size(); n++) {
        // In CBR mode a unit starts arriving as soon as the previous one ends. Otherwise it also
        // waits for its earliest arrival time. Either way the starts never decrease, which the
        // binary search below relies on.
        start[n] = cbr ? previousEnd : std::max(previousEnd, units[n].earliestArrival);
        end[n] = start[n] + double(units[n].bits) / bitrate;
        previousEnd = end[n];
    }
    result.arrivalEnd = end;
    std::vector<double> before(units.size() + 1, 0.0); // bits of the units ahead of n
    for (size_t n = 0; n < units.size(); n++)
        before[n + 1] = before[n] + double(units[n].bits);
    auto arrivedBy = [&](double t) {
        // The last unit whose arrival started before t; those ahead of it are complete.
        const size_t count = size_t(std::lower_bound(start.begin(), start.end(), t) - start.begin());
        if (count == 0)
            return 0.0;
        const size_t n = count - 1;
        return before[n] + std::min(double(units[n].bits), (t - start[n]) * bitrate);
    };
    double removed = 0;
    const double epsilon = 1e-9;
    for (size_t n = 0; n < units.size(); n++) {
        const double t = units[n].removalTime;
        const double full = arrivedBy(t) - removed;
        // The epsilon absorbs rounding, so a unit that ends exactly at its removal time is not
        // reported as an underflow.
        if (end[n] > t + epsilon)
            result.underflows.push_back(uint32_t(n));
        // The buffer is fullest just before a removal.
        if (size > 0 && full > size + epsilon)
            result.overflows.push_back(uint32_t(n));
        result.curve.push_back({ t, full });
        removed += double(units[n].bits);
        // After an underflow the removed bits can exceed those arrived, so the point after removal
        // is clamped at zero.
        result.curve.push_back({ t, std::max(0.0, arrivedBy(t) - removed) });
    }
    return result;
}

double streamFrameRate(const StreamScanner& scan)
{
    const TComSPS* sps = scan.syntaxReader().currentSps();
    if (sps && sps->vuiParametersPresentFlag && sps->vuiParameters.timingInfo.timingInfoPresentFlag) {
        const TimingParams& timing = sps->vuiParameters.timingInfo;
        // The rate is timeScale / numUnitsInTick, for example 50000 / 1000 gives 50 frames per
        // second. A zero tick is skipped to avoid dividing by zero.
        if (timing.numUnitsInTick > 0)
            return double(timing.timeScale) / timing.numUnitsInTick;
    }
    const TComVPS* vps = scan.syntaxReader().lastVps();
    if (vps && vps->timingInfo.timingInfoPresentFlag && vps->timingInfo.numUnitsInTick > 0)
        return double(vps->timingInfo.timeScale) / vps->timingInfo.numUnitsInTick;
    return 0;
}

bool cpbFromStream(const StreamScanner& scan, CpbResult& result)
{
    const TComSPS* sps = scan.syntaxReader().currentSps();
    if (!sps || !sps->vuiParametersPresentFlag || !sps->vuiParameters.hrdParametersPresentFlag)
        return false;
    const TComVUI& vui = sps->vuiParameters;
    const TComHRD& hrd = vui.hrdParameters;
    if (!hrd.nalHrdParametersPresentFlag && !hrd.vclHrdParametersPresentFlag)
        return false;
    // NAL HRD parameters are used when present, otherwise VCL.
    const int kind = hrd.nalHrdParametersPresentFlag ? HRD_NAL : HRD_VCL;
    const HrdSubLayer& layer = hrd.subLayers[std::min<uint32_t>(sps->maxTLayers, MAX_TLAYER) - 1];
    // The bitrate is (value + 1) · 2^(6 + scale). A value of 999 with scale 0 gives 1000 · 64 =
    // 64000 bit/s. The CPB size below uses 2^(4 + scale) in the same way.
    const double bitrate
        = double(uint64_t(layer.bitRateValueMinus1[0][kind]) + 1) * double(1u << (6 + hrd.bitRateScale));
    const double size
        = double(uint64_t(layer.cpbSizeValueMinus1[0][kind]) + 1) * double(1u << (4 + hrd.cpbSizeScale));
    const double tick
        = vui.timingInfo.numUnitsInTick / double(std::max<uint32_t>(vui.timingInfo.timeScale, 1));

    const std::vector<PictureInfo>& pictures = scan.pictures();
    const std::vector<PictureTiming>& timing = scan.timing();
    // The first picture must carry a buffering period, since every removal time below counts from
    // its initial delay. timing holds one entry per picture.
    if (pictures.empty() || !timing[0].bufferingPeriod)
        return false;
    std::vector<CpbUnit> units(pictures.size());
    double periodRemoval = 0; // removal time of the unit that started the buffering period
    double initialDelay = 0;
    for (size_t n = 0; n < pictures.size(); n++) {
        const PictureTiming& t = timing[n];
        units[n].bits = pictures[n].bytes * 8;
        if (n == 0) {
            // Initial delays are in 90 kHz units, so 45000 gives a removal at 0.5 s.
            initialDelay = t.initialCpbRemovalDelay / 90000.0;
            units[n].removalTime = initialDelay;
            periodRemoval = initialDelay;
        } else {
            // Removal delays count ticks from the removal time of the picture that started the
            // current buffering period. A new buffering period moves that anchor and replaces the
            // initial delay.
            units[n].removalTime = periodRemoval + tick * t.auCpbRemovalDelay;
            if (t.bufferingPeriod) {
                periodRemoval = units[n].removalTime;
                initialDelay = t.initialCpbRemovalDelay / 90000.0;
            }
        }
        // A unit may start arriving no earlier than its initial delay before its removal.
        units[n].earliestArrival = units[n].removalTime - initialDelay;
    }
    result = simulateCpb(units, bitrate, size, layer.cbrFlag[0][kind]);
    return true;
}

CpbResult cpbLeakyBucket(const StreamScanner& scan, double bitrate, double size, double frameRate)
{
    const std::vector<PictureInfo>& pictures = scan.pictures();
    std::vector<CpbUnit> units(pictures.size());
    // The first removal waits until a full buffer has arrived. For example, 2e6 bits at 4e6 bit/s
    // gives 0.5 s, and at 25 fps picture 3 is then removed at 0.62 s.
    const double initialDelay = bitrate > 0 ? size / bitrate : 0;
    for (size_t n = 0; n < pictures.size(); n++) {
        units[n].bits = pictures[n].bytes * 8;
        units[n].removalTime = initialDelay + (frameRate > 0 ? double(n) / frameRate : 0);
    }
    return simulateCpb(units, bitrate, size, true);
}
