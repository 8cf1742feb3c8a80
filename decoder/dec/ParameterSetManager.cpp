/*
 * Stores VPSs, SPSs and PPSs in per-kind maps keyed by id. It activates a PPS together with the
 * SPS and VPS it chains to, and keeps the active SPS and VPS ids that later non-IRAP activations
 * must match.
 */
#include "dec/ParameterSetManager.h"

void ParameterSetManager::storeVideoParameterSet(
    std::unique_ptr<TComVPS> vps, const std::vector<uint8_t>& nalBytes)
{
    // The id is read before the call because the argument's move construction may run before an
    // inline vps->vpsId would be evaluated.
    const int id = vps->vpsId;
    m_vpsMap.store(id, std::move(vps), nalBytes);
}

void ParameterSetManager::storeSequenceParameterSet(
    std::unique_ptr<TComSPS> sps, const std::vector<uint8_t>& nalBytes)
{
    const int id = sps->spsId;
    m_spsMap.store(id, std::move(sps), nalBytes);
}

void ParameterSetManager::storePictureParameterSet(
    std::unique_ptr<TComPPS> pps, const std::vector<uint8_t>& nalBytes)
{
    const int id = pps->ppsId;
    m_ppsMap.store(id, std::move(pps), nalBytes);
}

bool ParameterSetManager::activatePictureParameterSet(int ppsId, bool isIrap)
{
    const char* failure = nullptr;
    const TComPPS* pps = m_ppsMap.find(ppsId);
    const TComSPS* sps = nullptr;
    const TComVPS* vps = nullptr;
    // Checks run in chain order and only the first failure is reported; a non-IRAP picture may not
    // switch SPS or VPS.
    if (!pps) {
        failure = "Warning: tried to activate non-existing PPS.";
    } else if (!isIrap && pps->spsId != m_activeSpsId) {
        failure = "Warning: tried to activate PPS referring to a inactive SPS at non-IDR.";
    } else if (!(sps = m_spsMap.find(pps->spsId))) {
        failure = "Warning: tried to activate a PPS that refers to a non-existing SPS.";
    } else if (!isIrap && sps->vpsId != m_activeVpsId) {
        failure = "Warning: tried to activate PPS referring to a inactive VPS at non-IDR.";
    } else if (!(vps = m_vpsMap.find(sps->vpsId))) {
        failure = "Warning: tried to activate PPS that refers to a non-existing VPS.";
    }
    if (failure) {
        if (m_report)
            m_report->log(LogChannel::Note, "%s", failure);
        // Any failure clears both active ids, so activeSequenceParameterSet returns null until an
        // activation succeeds.
        m_activeVpsId = -1;
        m_activeSpsId = -1;
        return false;
    }
    m_activeVpsId = vps->vpsId;
    m_activeSpsId = sps->spsId;
    return true;
}
