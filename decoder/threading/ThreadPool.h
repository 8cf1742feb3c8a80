#pragma once
// A fixed team of threads owned by one decoder. run() hands the same job to
// every member (the calling thread is member 0) and returns when all have
// finished it; parallelFor() deals out indices to the members as they come
// free. A pool of size 1 has no threads and runs everything inline.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ThreadPool {
public:
    explicit ThreadPool(int size = 1);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return m_size; }

    // job(member) on every member at once; member is 0..size()-1.
    void run(const std::function<void(int member)>& job);
    // body(index, member) for index 0..count-1, each index once, taken in
    // increasing order by whichever member is free.
    void parallelFor(uint32_t count, const std::function<void(uint32_t index, int member)>& body);

private:
    void workerLoop(int member);

    int m_size = 1;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    const std::function<void(int)>* m_job = nullptr;
    uint64_t m_generation = 0;
    int m_running = 0;
    bool m_stopping = false;
};
