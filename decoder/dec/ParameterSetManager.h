#pragma once
// Keeps the parsed VPSs, SPSs and PPSs by id together with a copy of the NAL
// unit bytes each came from, notes when an id is re-sent with different
// bytes, and activates the parameter sets a picture refers to.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/TComPPS.h"
#include "common/TComSPS.h"
#include "common/TComVPS.h"
#include "report/DecodeReport.h"

template <class T> struct ParameterSetEntry {
    bool changed = false;
    std::vector<uint8_t> nalBytes;
    std::unique_ptr<T> object;
};

template <class T> class ParameterSetMap {
public:
    explicit ParameterSetMap(int declaredMaxId)
        : m_declaredMaxId(declaredMaxId)
    {
    }

    void store(int id, std::unique_ptr<T> object, const std::vector<uint8_t>& nalBytes)
    {
        auto found = m_entries.find(id);
        if (found != m_entries.end()) {
            ParameterSetEntry<T>& entry = found->second;
            if (!entry.changed && entry.nalBytes != nalBytes)
                entry.changed = true;
            entry.object = std::move(object);
            entry.nalBytes = nalBytes;
            return;
        }
        ParameterSetEntry<T>& entry = m_entries[id];
        entry.object = std::move(object);
        entry.nalBytes = nalBytes;
    }
    T* find(int id) const
    {
        auto found = m_entries.find(id);
        return found == m_entries.end() ? nullptr : found->second.object.get();
    }
    T* first() const { return m_entries.empty() ? nullptr : m_entries.begin()->second.object.get(); }
    bool isChanged(int id) const
    {
        auto found = m_entries.find(id);
        return found != m_entries.end() && found->second.changed;
    }
    void clearChanged(int id)
    {
        auto found = m_entries.find(id);
        if (found != m_entries.end())
            found->second.changed = false;
    }
    const std::vector<uint8_t>* nalBytes(int id) const
    {
        auto found = m_entries.find(id);
        return found == m_entries.end() ? nullptr : &found->second.nalBytes;
    }
    // Ids at or above this are stored like any other; the bound is only declared.
    int declaredMaxId() const { return m_declaredMaxId; }

private:
    std::map<int, ParameterSetEntry<T>> m_entries;
    int m_declaredMaxId;
};

class ParameterSetManager {
public:
    virtual ~ParameterSetManager() = default;

    void storeVideoParameterSet(std::unique_ptr<TComVPS> vps, const std::vector<uint8_t>& nalBytes);
    void storeSequenceParameterSet(std::unique_ptr<TComSPS> sps, const std::vector<uint8_t>& nalBytes);
    void storePictureParameterSet(std::unique_ptr<TComPPS> pps, const std::vector<uint8_t>& nalBytes);

    TComVPS* findVideoParameterSet(int id) const { return m_vpsMap.find(id); }
    TComSPS* findSequenceParameterSet(int id) const { return m_spsMap.find(id); }
    TComPPS* findPictureParameterSet(int id) const { return m_ppsMap.find(id); }

    ParameterSetMap<TComVPS>& vpsMap() { return m_vpsMap; }
    ParameterSetMap<TComSPS>& spsMap() { return m_spsMap; }
    ParameterSetMap<TComPPS>& ppsMap() { return m_ppsMap; }

    template <class T> static bool isChanged(const ParameterSetMap<T>& map, int id)
    {
        return map.isChanged(id);
    }
    template <class T> static void clearChanged(ParameterSetMap<T>& map, int id) { map.clearChanged(id); }

    TComSPS* firstSequenceParameterSet() const { return m_spsMap.first(); }
    TComPPS* firstPictureParameterSet() const { return m_ppsMap.first(); }
    TComSPS* activeSequenceParameterSet() const
    {
        return m_activeSpsId < 0 ? nullptr : m_spsMap.find(m_activeSpsId);
    }
    int activeVpsId() const { return m_activeVpsId; }
    int activeSpsId() const { return m_activeSpsId; }

    // Checks that the PPS, its SPS and VPS exist and, for a non-IRAP slice,
    // that the SPS and VPS are the active ones; logs the first failure.
    bool activatePictureParameterSet(int ppsId, bool isIrap);
    void setReport(DecodeReport* report) { m_report = report; }

    // Setting up a picture's first slice (activateForSlice) belongs to the
    // decoder top, which calls the operations above.

private:
    ParameterSetMap<TComVPS> m_vpsMap { 16 };
    ParameterSetMap<TComSPS> m_spsMap { 16 };
    ParameterSetMap<TComPPS> m_ppsMap { 64 };
    int m_activeVpsId = -1;
    int m_activeSpsId = -1;
    DecodeReport* m_report = nullptr;
};
