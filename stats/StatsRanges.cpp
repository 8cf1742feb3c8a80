/*
 * Adds a Range combo box to the statistics dialog and decides which counters its chart reads: the
 * window's own block for the shown picture, or m_totals summed over a subset of pictures. Choosing
 * another range for the first time starts a thread that decodes the whole stream once and gathers
 * one record per finished picture. The thread hands its result back through a queued call to
 * passDone, which moves it into m_records. update then filters the records by range, writes the
 * sums into m_totals and repaints. setRange only stores the range until attach has run, and no
 * pass starts before setStream gives a path.
 */
#include "stats/StatsRanges.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <cstdint>
#include <fstream>
#include <map>

#include "PictureKey.h"
#include "StreamDecoder.h"
#include "common/TComPic.h"
#include "stats/StatsDialog.h"
#include "stats/gather/StatisticsWalker.h"

StatsRanges::StatsRanges(QObject* parent)
    : QObject(parent)
{
}

// Joins the decode thread before the members it writes are destroyed.
StatsRanges::~StatsRanges() { stopPass(); }

void StatsRanges::attach(StatsDialog* dialog, FrameStatistics* shown)
{
    m_dialog = dialog;
    m_shown = shown;
    auto* row = new QWidget(dialog);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Range:"), row));
    m_box = new QComboBox(row);
    m_box->setObjectName(QStringLiteral("statsRangeComboBox"));
    m_box->addItems({ tr("Shown picture"), tr("Whole stream"), tr("GOP of the shown picture"),
        tr("I pictures"), tr("P pictures"), tr("B pictures") });
    for (int tid = 0; tid < 7; tid++)
        m_box->addItem(tr("TemporalId %1").arg(tid));
    layout->addWidget(m_box, 1);
    // The row is only placed when the dialog's layout is a box layout; otherwise it stays an
    // unplaced child of the dialog.
    if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout()))
        box->insertWidget(0, row);
    // activated fires only on a user's choice, so setting the index from setRange does not call
    // back into setRange.
    connect(m_box, QOverload<int>::of(&QComboBox::activated), this, &StatsRanges::setRange);
    connect(dialog, &QObject::destroyed, this, [this] {
        // Once the dialog is gone, setRange and update skip the widgets it owned.
        m_dialog = nullptr;
        m_box = nullptr;
    });
}

void StatsRanges::setStream(const std::string& path)
{
    // The old pass is cancelled and joined before anything is reset, so its partial records are
    // discarded.
    stopPass();
    m_stream = path;
    m_records.clear();
    m_haveRecords = false;
    setRange(ShownPicture);
}

void StatsRanges::setShownPicture(int period, int poc)
{
    m_shownPeriod = period;
    m_shownPoc = poc;
    // Only the GOP range depends on which picture is shown.
    if (m_range == ShownGop)
        update();
}

void StatsRanges::setRange(int range)
{
    const int previous = m_range;
    m_range = range;
    if (m_box && m_box->currentIndex() != range)
        m_box->setCurrentIndex(range);
    if (!m_dialog || !m_shown)
        return;
    // The chart settings follow the counters the chart reads.
    FrameStatistics* from = previous == ShownPicture ? m_shown : &m_totals;
    FrameStatistics* to = range == ShownPicture ? m_shown : &m_totals;
    to->valueType = from->valueType;
    to->category = from->category;
    to->showPercent = from->showPercent;
    m_dialog->setStatistics(to);
    // A pass starts at most once per stream: not when records exist, and not while a thread is
    // still unjoined.
    if (range != ShownPicture && !m_haveRecords && !m_pass.joinable())
        startPass();
    update();
}

void StatsRanges::startPass()
{
    if (m_stream.empty())
        return;
    m_cancel = false;
    m_done = false;
    m_passRecords.clear();
    const std::string path = m_stream;
    // Each pass gets a number so that passDone can ignore the report of a pass that is no longer
    // the latest.
    const uint64_t pass = ++m_passes;
    m_pass = std::thread([this, path, pass] {
        std::ifstream in(path, std::ios::binary);
        StreamDecoder decoder;
        decoder.driver().decoder.report().setLogSink(nullptr);
        decoder.driver().decoder.setSyntaxCapture(true); // the statistics read parsedPredMode
        int gop = -1;
        // Periods as the window counts them: an IDR or BLA picture, or a CRA
        // picture after an end of sequence or bitstream unit, starts one.
        int period = -1;
        size_t endedBefore = SIZE_MAX; // pictures finished before the last end of sequence
        decoder.onNalUnit = [&](const InputNALUnit& nal, bool) {
            if (endsSequence(nal.nalUnitType))
                endedBefore = m_passRecords.size() + (decoder.driver().decoder.firstSliceInSequence ? 0 : 1);
        };
        decoder.onPictureFinished = [&](TComPic& picture) {
            if (m_cancel) {
                // Marking the input as ended lets the decode stop early; the cancelled picture is
                // not recorded.
                in.setstate(std::ios::eofbit);
                return;
            }
            // gop counts IRAP pictures, but the first picture opens GOP 0 even when it is not
            // IRAP.
            if (isIrapPicture(picture) || gop < 0)
                gop++;
            const TComSlice* slice = picture.slice(0);
            const bool afterEnd = endedBefore == m_passRecords.size();
            if (period < 0 || (slice && startsPeriod(slice->nalUnitType, afterEnd)))
                period++;
            Picture record;
            record.period = period;
            record.poc = picture.poc();
            record.key = pictureKey(picture);
            record.key.gop = gop;
            gatherStatistics(picture, record.statistics);
            m_passRecords.push_back(record);
        };
        decoder.decode(in);
        m_done = true;
        // The report reaches the object's own thread through a queued call; the thread itself
        // writes only m_passRecords and the atomics.
        QMetaObject::invokeMethod(
            this, [this, pass] { passDone(pass); }, Qt::QueuedConnection);
    });
}

void StatsRanges::stopPass()
{
    m_cancel = true;
    if (m_pass.joinable())
        m_pass.join();
}

void StatsRanges::passDone(uint64_t pass)
{
    // A pass stopped for another stream reports nothing.
    if (pass != m_passes)
        return;
    // Joining before moving m_passRecords ensures the thread has finished writing them.
    if (m_pass.joinable())
        m_pass.join();
    // A pass cancelled by setStream or the destructor keeps its partial records out.
    if (m_cancel)
        return;
    m_records = std::move(m_passRecords);
    m_haveRecords = true;
    update();
    emit passFinished();
}

void StatsRanges::update()
{
    StatsTotals sum;
    if (m_range != ShownPicture && m_haveRecords) {
        int shownGop = -1;
        for (const Picture& p : m_records) {
            // The shown picture is matched by both period and POC, since POCs repeat across
            // periods; if none matches, shownGop stays -1 and the GOP range sums nothing.
            if (p.period == m_shownPeriod && p.poc == m_shownPoc) {
                shownGop = p.key.gop;
                break;
            }
        }
        for (const Picture& p : m_records) {
            bool take = false;
            switch (m_range) {
            case WholeStream:
                take = true;
                break;
            case ShownGop:
                take = p.key.gop == shownGop;
                break;
            case IPictures:
            case PPictures:
            case BPictures:
                // IPictures, PPictures and BPictures are consecutive, so range 4 (PPictures) picks
                // 'P'.
                take = p.key.type == "IPB"[m_range - IPictures];
                break;
            default:
                // The remaining values are TemporalIds: range 8 selects TemporalId 2.
                take = p.key.temporalId == m_range - FirstTemporalId;
                break;
            }
            if (take)
                sum.add(p.statistics);
        }
    }
    // For the shown-picture range the sum is empty, so m_totals ends up zeroed.
    m_totals.reset();
    sum.copyTo(m_totals);
    m_pictures = sum.pictures;
    if (m_dialog) {
        // The title shows progress while the pass runs and the picture count once it has finished.
        m_dialog->setWindowTitle(m_range == ShownPicture ? QStringLiteral("StatsDialog")
                : passRunning()                          ? tr("Stats: decoding the stream...")
                                                         : tr("Stats: %n picture(s)", nullptr, m_pictures));
        m_dialog->repaintChart();
    }
}
