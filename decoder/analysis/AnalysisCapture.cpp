/*
 * Decides which pictures get a PictureAnalysis record and owns the records, which the decoder
 * fills through the pointer that beginPicture returns.
 */
#include "analysis/AnalysisCapture.h"

void AnalysisCapture::captureEveryPicture() { m_every = true; }

void AnalysisCapture::captureOnly(int poc)
{
    m_every = false;
    m_poc = poc;
}

PictureAnalysis* AnalysisCapture::beginPicture(const TComPic& picture, int poc)
{
    if (!m_every && poc != m_poc)
        return nullptr;
    // A single wanted POC reuses its record: pictures may still point at it.
    if (m_every || m_records.empty())
        m_records.push_back(std::make_unique<PictureAnalysis>());
    // begin resets the record, so in single-POC mode a later picture with the same POC replaces
    // the earlier one's data.
    PictureAnalysis& record = *m_records.back();
    record.begin(picture, poc, m_options);
    return &record;
}

const PictureAnalysis* AnalysisCapture::find(int poc) const
{
    // Searches from the newest record and skips any record whose picture pointer is null.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if ((*it)->poc() == poc && (*it)->picture())
            return it->get();
    return nullptr;
}
