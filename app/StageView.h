#pragma once
// The "Stage" row of the side panel: shows the prediction, the
// residual, the picture before or after deblocking, the final picture, or
// the difference of two stages, in place of the decoded picture in every
// display mode, with a gain for the residual and differences. The shown
// picture is decoded once more on a thread of its own with its bits and
// stages recorded (blocks/AnalysedPicture); the Bits heat map reads the same
// record. Nothing is decoded while neither asks.

#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "blocks/AnalysedPicture.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QSpinBox;
class Zentrave;

class StageView : public QObject {
    Q_OBJECT

public:
    explicit StageView(Zentrave* window);
    ~StageView() override;

    // -1 the decoded picture as usual, else a DecodingStage.
    void setStage(int stage);
    int stage() const { return m_stage; }
    // Shows stage minus `minus` (Count: no difference).
    void setDifference(DecodingStage minus);
    void setGain(int gain);

    // The Bits heat map wants the shown picture's record.
    void setBitsWanted(bool wanted);
    // An export wants it; when nothing else does any more, a job under way stops.
    void setRecordWanted(bool wanted);
    // The record of the shown picture, or null while it is decoded (or not asked for).
    const AnalysedPicture* analysed() const;
    bool running() const { return m_job.joinable(); }

    // The stage in picture samples (null: none shown).
    const QImage& image() const { return m_image; }
    void paint(QPainter& painter) const;
    QWidget* box() const { return m_box; }

signals:
    // The record of the shown picture has arrived.
    void analysisReady();

private:
    void pictureShown();
    void fileChanged();
    void update();
    void startJob();
    void stopJob();
    void jobDone(uint64_t job);
    void refreshImage();
    bool wanted() const { return m_stage >= 0 || m_bitsWanted || m_recordWanted; }

    Zentrave* m_window;
    QWidget* m_box = nullptr;
    QComboBox* m_stageBox = nullptr;
    QCheckBox* m_differenceBox = nullptr;
    QComboBox* m_minusBox = nullptr;
    QSpinBox* m_gainBox = nullptr;
    QLabel* m_status = nullptr;

    int m_stage = -1;
    DecodingStage m_minus = DecodingStage::Count;
    int m_gain = 4;
    bool m_bitsWanted = false;
    bool m_recordWanted = false;
    int m_poc = -1; // shown
    int m_period = 0;
    std::string m_stream;

    std::thread m_job;
    std::atomic<bool> m_cancel { false };
    uint64_t m_jobs = 0;
    int m_jobPoc = -1;
    int m_jobPeriod = 0;
    std::unique_ptr<AnalysedPicture> m_running;
    std::unique_ptr<AnalysedPicture> m_result; // of m_result->poc
    QImage m_image;
};
