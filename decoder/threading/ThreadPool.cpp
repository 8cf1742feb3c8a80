#include "threading/ThreadPool.h"

#include <algorithm>

ThreadPool::ThreadPool(int size)
    : m_size(std::max(size, 1))
{
    m_threads.reserve(size_t(m_size - 1));
    for (int member = 1; member < m_size; member++)
        m_threads.emplace_back([this, member] { workerLoop(member); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_start.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void ThreadPool::run(const std::function<void(int)>& job)
{
    if (m_threads.empty()) {
        job(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        m_running = int(m_threads.size());
        m_generation++;
    }
    m_start.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_running == 0; });
    m_job = nullptr;
}

void ThreadPool::parallelFor(uint32_t count, const std::function<void(uint32_t, int)>& body)
{
    if (count == 0)
        return;
    if (m_threads.empty() || count == 1) {
        for (uint32_t i = 0; i < count; i++)
            body(i, 0);
        return;
    }
    std::atomic<uint32_t> next { 0 };
    run([&](int member) {
        for (uint32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            body(i, member);
    });
}

void ThreadPool::workerLoop(int member)
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_start.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        const std::function<void(int)>* job = m_job;
        lock.unlock();
        (*job)(member);
        lock.lock();
        if (--m_running == 0)
            m_done.notify_one();
    }
}
