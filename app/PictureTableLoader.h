#pragma once
// Builds the picture table of a stream on a thread of its own, so that a
// large file shows its first picture at once. The table comes back on the
// owner's thread; a newer start or a cancel drops the build under way.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PictureTable.h"

class PictureTableLoader : public QObject {
    Q_OBJECT

public:
    explicit PictureTableLoader(QObject* parent = nullptr);
    ~PictureTableLoader() override;

    // done runs on the owner's thread with the table, unless cancelled first.
    void start(const std::string& path, std::function<void(PictureTable&)> done);
    // Stops the build under way and waits for its thread.
    void cancel();
    // From start until done ran or cancel.
    bool running() const { return m_running; }

signals:
    // Emitted on the build's thread; taken on the owner's.
    void built(quint64 generation);

private:
    void take(quint64 generation);

    std::thread m_thread;
    std::shared_ptr<PictureTable> m_table; // of the finished build
    std::function<void(PictureTable&)> m_done;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::atomic<uint64_t> m_generation { 0 };
    bool m_running = false;
};
