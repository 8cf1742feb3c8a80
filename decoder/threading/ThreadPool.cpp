#include "threading/ThreadPool.h"

#include <algorithm>

struct ThreadPool::Job {
    Body body;
    uint32_t count = 0;
    uint32_t next = 0; // first index not yet claimed
    uint32_t done = 0; // indices that have run
    // run(): index i is member i's, and only member i takes it.
    bool perMember = false;
    std::vector<bool> claimed;
};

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

ThreadPool::JobHandle ThreadPool::xQueue(uint32_t count, Body body, bool perMember)
{
    JobHandle job = std::make_shared<Job>();
    job->body = std::move(body);
    job->count = count;
    job->perMember = perMember;
    if (perMember)
        job->claimed.assign(count, false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(job);
    }
    m_start.notify_all();
    return job;
}

bool ThreadPool::xClaim(int member, JobHandle& job, uint32_t& index)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        Job& candidate = **it;
        if (candidate.perMember) {
            if (uint32_t(member) >= candidate.count || candidate.claimed[size_t(member)])
                continue;
            candidate.claimed[size_t(member)] = true;
            index = uint32_t(member);
            candidate.next++;
        } else {
            if (candidate.next >= candidate.count)
                continue;
            index = candidate.next++;
        }
        job = *it;
        if (candidate.next >= candidate.count)
            m_queue.erase(it);
        return true;
    }
    return false;
}

void ThreadPool::xRunClaimed(
    std::unique_lock<std::mutex>& lock, const JobHandle& job, uint32_t index, int member)
{
    lock.unlock();
    job->body(index, member);
    lock.lock();
    if (++job->done == job->count)
        m_done.notify_all();
}

void ThreadPool::run(const std::function<void(int)>& job)
{
    if (m_threads.empty()) {
        job(0);
        return;
    }
    wait(xQueue(
        uint32_t(m_size), [&job](uint32_t, int member) { job(member); }, true));
}

void ThreadPool::parallelFor(uint32_t count, const Body& body)
{
    if (count == 0)
        return;
    if (m_threads.empty() || count == 1) {
        for (uint32_t i = 0; i < count; i++)
            body(i, 0);
        return;
    }
    wait(xQueue(
        count, [&body](uint32_t index, int member) { body(index, member); }, false));
}

ThreadPool::JobHandle ThreadPool::submit(uint32_t count, Body body)
{
    if (m_threads.empty()) {
        for (uint32_t i = 0; i < count; i++)
            body(i, 0);
        JobHandle job = std::make_shared<Job>();
        job->count = job->next = job->done = count;
        return job;
    }
    return xQueue(count, std::move(body), false);
}

bool ThreadPool::finished(const JobHandle& job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !job || job->done == job->count;
}

void ThreadPool::wait(const JobHandle& job)
{
    if (!job)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only the job's own indices: another job's may wait for what the
    // caller does once this one is done.
    while (job->done < job->count) {
        uint32_t index = 0;
        if (job->perMember ? !job->claimed[0] : job->next < job->count) {
            if (job->perMember)
                job->claimed[0] = true;
            index = job->perMember ? 0 : job->next;
            job->next++;
            if (job->next >= job->count)
                m_queue.erase(std::find(m_queue.begin(), m_queue.end(), job));
            xRunClaimed(lock, job, index, 0);
        } else {
            m_done.wait(lock);
        }
    }
}

void ThreadPool::workerLoop(int member)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        JobHandle job;
        uint32_t index = 0;
        m_start.wait(lock, [&] { return m_stopping || xClaim(member, job, index); });
        if (!job)
            return;
        xRunClaimed(lock, job, index, member);
    }
}
