#pragma once
// A fixed team of threads owned by one decoder. run() hands the same job to
// every member (the calling thread is member 0) and returns when all have
// finished it; parallelFor() deals out indices to the members as they come
// free. submit() queues a loop for the pool's own threads and returns at
// once; wait() joins it, the caller taking its unclaimed indices meanwhile. Jobs
// are served in the order they were queued, except that workers take ready
// steps (below) from the newest step job first. A pool of size 1 has no threads
// and runs everything inline (submit runs the loop before returning).
// Only the owner's thread calls run, parallelFor, submit, submitSteps and wait.
//
// submitSteps() queues a loop whose indices never block: a step runs an
// index until it is done or would have to wait, and an index put back is
// taken again, by any member, once its ready() probe holds. A member with
// nothing ready runs the jobs' idle work, then sleeps until notifyProgress().
// The caller waiting for any job takes ready steps of every job meanwhile
// (and is asked to yield, shouldYield, once the job it waits for is done).
//
// submitChore() queues work without a deadline (memory made ready ahead):
// only a worker with nothing else to do takes it, or the caller when it
// waits for it and no worker has.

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
    struct Steps {
        // Whether a put-back index can go on; called under the pool's lock,
        // so it reads only atomics and what the index's last step left.
        std::function<bool(uint32_t index)> ready;
        // Runs the index; true when it is done, false when put back.
        std::function<bool(uint32_t index, int member)> step;
        // Work for a member that finds no index ready (may be empty);
        // whether it did any.
        std::function<bool(int member)> idle;
    };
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
    // Indices 0..count-1 in steps, in the background (see above). A pool of
    // one runs them before returning, retrying put-back indices in order.
    JobHandle submitSteps(uint32_t count, Steps steps);
    // A chore in the background (see above); a pool of one runs it at once.
    JobHandle submitChore(std::function<void()> chore);
    // Takes back a chore no member has started: it will not run. False when
    // it has started or run (wait for it then).
    bool withdraw(const JobHandle& job);
    // Returns when every index of the job has run; the caller runs the
    // indices no member has taken yet.
    void wait(const JobHandle& job);
    bool finished(const JobHandle& job);

    // Something a ready() probe reads has changed: wakes sleeping members.
    void notifyProgress()
    {
        if (m_sleepers.load() > 0)
            xWakeAll();
    }
    // Whether a step on this member should put its index back now (the
    // caller's awaited job is done).
    bool shouldYield(int member) const
    {
        return member == 0 && m_awaitedDone.load(std::memory_order_relaxed);
    }

private:
    void workerLoop(int member);
    // Takes an index member may run: awaited's own first, then (workers
    // only) plain jobs in queue order, then ready steps: the caller's from
    // the oldest step job on, a worker's from the newest back.
    bool xClaim(int member, const Job* awaited, JobHandle& job, uint32_t& index);
    // Runs one claimed index with the lock released.
    void xRunClaimed(std::unique_lock<std::mutex>& lock, const JobHandle& job, uint32_t index, int member);
    // Runs the idle work of queued step jobs; whether any did some.
    bool xIdle(std::unique_lock<std::mutex>& lock, int member);
    // Takes the oldest chore no member has taken.
    bool xClaimChore(JobHandle& job);
    // Serves jobs until done() holds (checked under the lock).
    template <class Done>
    void xServe(std::unique_lock<std::mutex>& lock, int member, const Job* awaited, Done done);
    JobHandle xQueue(uint32_t count, Body body, bool perMember);
    void xFinishedOne(Job& job);
    void xWakeAll();
    static bool xFinished(const Job& job);

    int m_size = 1;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<JobHandle> m_queue;
    // Per member: the step jobs with idle work, gathered without allocating.
    std::vector<std::vector<JobHandle>> m_idleJobs;
    bool m_stopping = false;
    std::atomic<int> m_sleepers { 0 };
    const Job* m_awaited = nullptr;
    std::atomic<bool> m_awaitedDone { false };
};
