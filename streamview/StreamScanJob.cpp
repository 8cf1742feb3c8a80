/*
 * Feeds a file's units from UnitSource into StreamScanner in slices of about 15 ms, each run from
 * the event loop by a zero-interval timer. start opens the file and arms the timer. Each slice
 * emits unitsAdded with the index of its first new unit. When the source is exhausted, the scanner
 * is finished, the file is closed and finished is emitted.
 */
#include "streamview/StreamScanJob.h"

#include <QElapsedTimer>

StreamScanJob::StreamScanJob(QObject* parent)
    : QObject(parent)
    , m_scanner(std::make_unique<StreamScanner>())
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &StreamScanJob::xStep);
}

StreamScanJob::~StreamScanJob() = default;

bool StreamScanJob::start(const std::string& path)
{
    stop();
    m_path = path;
    m_scanner = std::make_unique<StreamScanner>();
    m_stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*m_stream)
        return false;
    m_source = std::make_unique<UnitSource>(*m_stream);
    m_timer.start();
    return true;
}

void StreamScanJob::stop()
{
    m_timer.stop();
    m_source.reset();
    m_stream.reset();
}

bool StreamScanJob::xScanSome(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    const size_t first = m_scanner->nals().size();
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
    bool more = true;
    while ((more = m_source->next(offset, bytes))) {
        m_scanner->addUnit(offset, bytes);
        // A negative budget never breaks the loop, which is how runToEnd reads everything in one
        // call.
        if (milliseconds >= 0 && clock.elapsed() >= milliseconds)
            break;
    }
    if (!more)
        m_scanner->finish();
    if (m_scanner->nals().size() > first)
        emit unitsAdded(first);
    return more;
}

void StreamScanJob::xStep()
{
    if (!m_source || !xScanSome(15)) {
        stop();
        emit finished();
    }
}

void StreamScanJob::runToEnd()
{
    if (!m_source)
        return;
    xScanSome(-1);
    stop();
    emit finished();
}
