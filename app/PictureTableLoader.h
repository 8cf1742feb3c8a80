#pragma once
// Builds the picture table of a stream on a thread of its own, so that a
// large file shows its first picture at once. The table comes back on the
// owner's thread; a newer start or a cancel drops the build under way.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "PictureTable.h"

class PictureTableLoader : public QObject {
public:
    explicit PictureTableLoader(QObject* parent = nullptr);
    ~PictureTableLoader() override;

    // done runs on the owner's thread with the table, unless cancelled first.
    void start(const std::string& path, std::function<void(PictureTable&)> done);
    // Stops the build under way and waits for its thread.
    void cancel();
    // From start until done ran or cancel.
    bool running() const { return m_running; }

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    uint64_t m_generation = 0;
    bool m_running = false;
};
