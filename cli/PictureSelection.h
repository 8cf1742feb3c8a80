#pragma once
// Picks the output pictures a decoding command reports from --start and
// --frames, and tells it when the rest of the stream is not needed.

#include "Commands.h"

class PictureSelection {
public:
    explicit PictureSelection(const PictureRange& range)
        : m_range(range)
        , m_started(!range.hasStart)
    {
    }

    // Whether the next output picture, of this POC, is reported.
    bool take(int poc)
    {
        if (complete())
            return false;
        if (!m_started && poc == m_range.start)
            m_started = true;
        if (!m_started)
            return false;
        m_taken++;
        return true;
    }
    // The wanted number of pictures has been reported.
    bool complete() const { return m_range.frames > 0 && m_taken >= m_range.frames; }
    // False when --start named a POC no output picture has.
    bool startFound() const { return m_started; }

private:
    PictureRange m_range;
    bool m_started;
    int m_taken = 0;
};
