#pragma once
// A fixed team of threads owned by one decoder. run() hands the same job to
// every member (the calling thread is member 0) and returns when all have
// finished it; parallelFor() deals out indices to the members as they come
// free. submit() queues a loop for the pool's own threads and returns at
// once; wait() joins it, the caller taking its unclaimed indices meanwhile. Jobs
// are served in the order they were queued. A pool of size 1 has no threads
// and runs everything inline (submit runs the loop before returning).
// Only the owner's thread calls run, parallelFor, submit and wait.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThreadPool {
public:
    using Body = std::function<void(uint32_t index, int member)>;
    struct Job;
    using JobHandle = std::shared_ptr<Job>;

    explicit ThreadPool(int size = 1);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return m_size; }

    // job(member) on every member at once; member is 0..size()-1.
    void run(const std::function<void(int member)>& job);
    // body(index, member) for index 0..count-1, each index once, taken in
    // increasing order by whichever member is free.
    void parallelFor(uint32_t count, const Body& body);

    // body(index, member) for index 0..count-1 in the background.
    JobHandle submit(uint32_t count, Body body);
    // Returns when every index of the job has run; the caller runs the
    // indices no member has taken yet.
    void wait(const JobHandle& job);
    bool finished(const JobHandle& job);

private:
    void workerLoop(int member);
    // Takes an index of the first queued job member may serve; false when none.
    bool xClaim(int member, JobHandle& job, uint32_t& index);
    // Runs one claimed index with the lock released.
    void xRunClaimed(std::unique_lock<std::mutex>& lock, const JobHandle& job, uint32_t index, int member);
    JobHandle xQueue(uint32_t count, Body body, bool perMember);

    int m_size = 1;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    std::deque<JobHandle> m_queue;
    bool m_stopping = false;
};
