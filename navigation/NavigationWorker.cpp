/*
 * Moves navigation onto a thread of its own. post() stores at most one pending request under the
 * mutex, and run() takes it, pauses decode-ahead, executes it on the navigator and emits the
 * result. An awaiting-acknowledgement flag keeps run() from taking the next request until the
 * window calls acknowledge(). Cancellation is an atomic flag that the navigator polls through
 * shouldStop.
 */
#include "navigation/NavigationWorker.h"

#include <QFile>

#include <algorithm>

#include "navigation/DecodeAhead.h"

NavigationWorker::NavigationWorker(QObject* parent)
    : QObject(parent)
{
    // Registering the type lets NavigationResult travel through queued signals to the window's
    // thread.
    qRegisterMetaType<NavigationResult>();
    // hardware_concurrency may return 0, so at least one decoding thread is asked for.
    m_navigator.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    m_navigator.onPicturesDropped = [this] { m_dropped = true; };
    m_navigator.shouldStop = [this] { return m_cancel.load(); };
    // Emitted on the worker thread; receivers in other threads get it queued.
    m_navigator.onProgress = [this](int32_t done, int32_t total) { emit progress(done, total); };
    m_thread = std::thread([this] { run(); });
}

NavigationWorker::~NavigationWorker() { shutdown(); }

void NavigationWorker::post(const NavigationRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (request.kind == NavigationRequest::Open || request.kind == NavigationRequest::Close) {
        // Counting opens and closes lets the window tell results of an older file from current
        // ones.
        m_file++;
        m_cancel = true;
    }
    // A request already waiting is replaced, not queued.
    m_pending = request;
    m_wake.notify_all();
}

void NavigationWorker::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pending.kind != NavigationRequest::Open && m_pending.kind != NavigationRequest::Close)
        m_pending = NavigationRequest {};
    m_cancel = true;
}

void NavigationWorker::acknowledge()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_awaitingAck = false;
    m_wake.notify_all();
}

void NavigationWorker::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_cancel = true;
        m_pending = NavigationRequest {};
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    // The navigator is closed only after the join, when no request can be using it.
    m_navigator.close();
}

NavigationResult NavigationWorker::lastResult() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastResult;
}

bool NavigationWorker::busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_awaitingAck || m_pending.kind != NavigationRequest::None;
}

void NavigationWorker::indexProgress(size_t& scanned, size_t& total) const
{
    // The index object outlives every file; its own lock guards it.
    const_cast<BitstreamNavigator&>(m_navigator).index().progress(scanned, total);
}

void NavigationWorker::run()
{
    for (;;) {
        NavigationRequest request;
        uint64_t file = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // It also waits while the last result is unacknowledged, since the window may still
            // read that result's picture.
            m_wake.wait(lock,
                [this] { return m_quit || (!m_awaitingAck && m_pending.kind != NavigationRequest::None); });
            if (m_quit)
                return;
            request = m_pending;
            m_pending = NavigationRequest {};
            file = m_file;
            // Cleared as the request is taken, so a cancel meant for an earlier request does not
            // stop this one.
            m_cancel = false;
            m_awaitingAck = true;
        }
        emit requestStarted(int(request.kind), request.key.poc);
        // Decode-ahead waits between NAL units until resume, so the request has the decoding to
        // itself.
        if (m_ahead)
            m_ahead->pause();
        NavigationResult result = execute(request);
        if (m_ahead)
            m_ahead->resume();
        // The file count is taken when the request was picked up, so an open posted meanwhile
        // makes this result stale.
        result.file = file;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Stored under the lock before the signal, so lastResult() called from the signal's
            // receiver sees it.
            m_lastResult = result;
        }
        emit finished(result);
    }
}

NavigationResult NavigationWorker::execute(const NavigationRequest& request)
{
    NavigationResult result;
    result.kind = request.kind;
    m_dropped = false;
    TComPic* picture = nullptr;
    switch (request.kind) {
    case NavigationRequest::Open:
        result.opened = m_navigator.open(QFile::encodeName(request.path).toStdString(), true);
        picture = m_navigator.current();
        break;
    case NavigationRequest::Next:
        picture = request.hasKey ? m_navigator.goTo(request.key) : m_navigator.next();
        break;
    case NavigationRequest::Previous:
        picture = request.hasKey ? m_navigator.goTo(request.key) : m_navigator.previous();
        break;
    case NavigationRequest::GoTo:
        picture = m_navigator.goTo(request.key);
        break;
    case NavigationRequest::Close:
        m_navigator.close();
        // Closing frees the decoder's pictures, so the one on screen is gone.
        m_dropped = true;
        break;
    case NavigationRequest::None:
        break;
    }
    result.cancelled = m_navigator.cancelled();
    result.picturesDropped = m_dropped;
    result.picture = picture;
    result.frameIndex = m_navigator.frameIndex();
    result.key = m_navigator.currentKey();
    return result;
}
