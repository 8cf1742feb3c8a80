#pragma once
// Runs the navigation (BitstreamNavigator and its decoder) on a thread of its
// own. The window posts requests (open, next, previous, go to, close); one
// runs at a time and at most one waits: a newer request replaces a waiting
// one, and an open or a close also cancels the one running. Results come back as queued signals.
//
// Pictures belong to the decoder on the worker thread. A result hands one to
// the window, which may read it until it calls acknowledge(); the worker
// starts nothing new before that. While a request runs, the window reads no
// picture.

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "BitstreamNavigator.h"

class DecodeAhead;

struct NavigationRequest {
    enum Kind { None, Open, Next, Previous, GoTo, Close };
    Kind kind = None;
    QString path; // Open
    PictureKey key; // GoTo; Next and Previous when hasKey
    bool hasKey = false; // else Next and Previous step by POC
};

struct NavigationResult {
    NavigationRequest::Kind kind = NavigationRequest::None;
    uint64_t file = 0; // counts opens: results of an older file are stale
    bool opened = false; // Open: the file could be read
    bool cancelled = false; // ended by cancel() or a newer open
    bool picturesDropped = false; // the picture shown before no longer exists
    TComPic* picture = nullptr; // the picture reached, if any
    int32_t frameIndex = -1; // the navigation's POC afterwards
    PictureKey key; // and its period with it
};
Q_DECLARE_METATYPE(NavigationResult)

class NavigationWorker : public QObject {
    Q_OBJECT

public:
    explicit NavigationWorker(QObject* parent = nullptr);
    ~NavigationWorker() override;

    void post(const NavigationRequest& request);
    // Ends the running request at its next NAL unit and drops a waiting
    // step; a waiting open or close stays.
    void cancel();
    // The window is done with the last result's picture.
    void acknowledge();
    // Paused for every request the worker runs, so that requests go first.
    // Set before the first post.
    void setDecodeAhead(DecodeAhead* ahead) { m_ahead = ahead; }
    // Cancels, stops the thread and closes the file.
    void shutdown();

    // The result of the request that finished last, taken under the
    // worker's lock so that everything the worker wrote before is visible.
    NavigationResult lastResult() const;
    // A request waits, runs, or its result is not yet acknowledged.
    bool busy() const;
    // Only while idle (no request posted and unacknowledged).
    const BitstreamNavigator& navigator() const { return m_navigator; }
    // Index scan progress, any time.
    void indexProgress(size_t& scanned, size_t& total) const;

signals:
    // A request began: what it does (target: the POC of a GoTo).
    void requestStarted(int kind, int target);
    // Pictures decoded so far in the running request, of about how many.
    void progress(int done, int total);
    void finished(const NavigationResult& result);

private:
    void run();
    NavigationResult execute(const NavigationRequest& request);

    BitstreamNavigator m_navigator;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    NavigationRequest m_pending;
    NavigationResult m_lastResult;
    bool m_awaitingAck = false;
    bool m_quit = false;
    uint64_t m_file = 0;
    std::atomic<bool> m_cancel { false };
    bool m_dropped = false; // worker thread only
    DecodeAhead* m_ahead = nullptr;
    std::thread m_thread;
};
