#pragma once
// Which pictures a decoder records for the analysis views, and the records.
// Set on a decoder (TDecTop::setAnalysisCapture) between pictures; it must
// outlive that setting. Without one, the hooks see a null pointer and record
// nothing.

#include <memory>
#include <vector>

#include "analysis/PictureAnalysis.h"

class AnalysisCapture {
public:
    explicit AnalysisCapture(PictureAnalysis::Options options = PictureAnalysis::Options())
        : m_options(options)
    {
    }

    // Records every picture, each in a record of its own (the default).
    void captureEveryPicture();
    // Records only pictures of this POC, the last one decoded kept.
    void captureOnly(int poc);

    // At a picture's start: the record to fill, or null when not wanted.
    PictureAnalysis* beginPicture(const TComPic& picture, int poc);

    // In decoding order.
    const std::vector<std::unique_ptr<PictureAnalysis>>& records() const { return m_records; }
    // The last record of this POC, or null.
    const PictureAnalysis* find(int poc) const;

private:
    PictureAnalysis::Options m_options;
    bool m_every = true;
    int m_poc = 0;
    std::vector<std::unique_ptr<PictureAnalysis>> m_records;
};
