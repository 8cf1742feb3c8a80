/*
 * Runs jobs on the worker threads and on the owner's thread (member 0), all under one mutex. A job
 * stays in m_queue until all its indices are claimed (plain jobs) or done (step jobs). Every
 * member runs xServe: claim an index with xClaim, run it unlocked in xRunClaimed, else run idle
 * work, else (workers only) take a chore, else sleep on m_wake. Workers serve until the destructor
 * sets m_stopping. The owner serves inside wait() until its job has every index done and no idle
 * work on it still running.
 */
#include "threading/ThreadPool.h"

#include <algorithm>

#include "threading/SpinWait.h"

struct ThreadPool::Job {
    Body body;
    Steps steps;
    bool stepped = false;
    bool chore = false;
    uint32_t count = 0;
    uint32_t next = 0; // plain: first index not yet claimed
    uint32_t done = 0; // indices that have run to their end
    // run(): index i is member i's, and only member i takes it.
    bool perMember = false;
    std::vector<bool> claimed;
    // Steps: per index 0 waiting, 1 running, 2 done; indices before
    // firstOpen are done.
    std::vector<uint8_t> state;
    uint32_t firstOpen = 0;
    int idling = 0; // members in its idle work
};

ThreadPool::ThreadPool(int size)
    : m_size(std::max(size, 1))
    , m_idleJobs(size_t(m_size))
{
    m_threads.reserve(size_t(m_size - 1));
    for (int member = 1; member < m_size; member++)
        m_threads.emplace_back([this, member] { workerLoop(member); });
}

// m_stopping is set under the lock, so a worker cannot miss it between its done() check and its
// wait.
ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

// Counting idling keeps wait() from returning while a member still runs the job's idle work.
bool ThreadPool::xFinished(const Job& job) { return job.done == job.count && job.idling == 0; }

// Taking and dropping the lock orders the wake after any sleeper's last check: a sleeper holds the
// lock from that check until it waits, so the notify cannot fall in between.
void ThreadPool::xWakeAll()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_wake.notify_all();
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
    m_wake.notify_all();
    return job;
}

bool ThreadPool::xClaim(int member, const Job* awaited, JobHandle& job, uint32_t& index)
{
    auto claimPlain = [&](Job& candidate) {
        // A run() job: member m takes only index m, once; next counts the claims, so the job
        // leaves the queue after every member has taken its index.
        if (candidate.perMember) {
            if (uint32_t(member) >= candidate.count || candidate.claimed[size_t(member)])
                return false;
            candidate.claimed[size_t(member)] = true;
            index = uint32_t(member);
            candidate.next++;
        } else {
            if (candidate.next >= candidate.count)
                return false;
            index = candidate.next++;
        }
        return true;
    };
    // An index of a plain job; the job leaves the queue once all are claimed.
    auto takePlain = [&](std::deque<JobHandle>::iterator it) {
        if (!claimPlain(**it))
            return false;
        job = *it;
        // Once its last index is claimed, a plain job leaves the queue; the handles keep it alive
        // and its done count finishes it.
        if (job->next >= job->count)
            m_queue.erase(it);
        return true;
    };
    // The awaited plain job's own indices first.
    if (awaited && !awaited->stepped) {
        const auto it = std::find_if(m_queue.begin(), m_queue.end(),
            [awaited](const JobHandle& queued) { return queued.get() == awaited; });
        if (it != m_queue.end() && takePlain(it))
            return true;
    }
    // The caller and workers keep to different pictures where they can: the
    // caller serves steps oldest job first (it waits for the oldest), the
    // workers newest first, so the rows of one picture, and the data each
    // row reads from the row above, mostly stay on one core. Plain jobs go
    // to workers in queue order, before any step.
    auto takeStep = [&](const JobHandle& candidate) {
        // Scans from firstOpen, since every earlier index is done; the first waiting index whose
        // ready() holds is marked running, so no other member takes it.
        for (uint32_t i = candidate->firstOpen; i < candidate->count; i++) {
            if (candidate->state[i] == 0 && candidate->steps.ready(i)) {
                candidate->state[i] = 1;
                job = candidate;
                index = i;
                return true;
            }
        }
        return false;
    };
    if (member == 0) {
        for (const JobHandle& candidate : m_queue)
            if (candidate->stepped && takeStep(candidate))
                return true;
        return false;
    }
    // The caller only runs plain indices of the job it waits for: another's
    // may wait for what the caller does afterwards. Chores wait for a member
    // with nothing else to do.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (!(*it)->stepped && !(*it)->chore && takePlain(it))
            return true;
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it)
        if ((*it)->stepped && takeStep(*it))
            return true;
    return false;
}

void ThreadPool::xFinishedOne(Job& job)
{
    if (!xFinished(job))
        return;
    if (&job == m_awaited)
        m_awaitedDone.store(true, std::memory_order_relaxed);
    m_wake.notify_all();
}

void ThreadPool::xRunClaimed(
    std::unique_lock<std::mutex>& lock, const JobHandle& job, uint32_t index, int member)
{
    // Bodies and steps run unlocked so other members can claim meanwhile; the lock is retaken
    // before job state is touched.
    lock.unlock();
    if (!job->stepped) {
        job->body(index, member);
        lock.lock();
        job->done++;
        xFinishedOne(*job);
        return;
    }
    const bool done = job->steps.step(index, member);
    lock.lock();
    if (!done) {
        job->state[index] = 0;
        // Put back ready when it yielded: another member may take it.
        if (m_sleepers.load() > 0)
            m_wake.notify_all();
        return;
    }
    job->state[index] = 2;
    // Advances firstOpen past the done prefix: with states 2,2,0,2 and index 2 now done, firstOpen
    // moves from 2 to 4.
    while (job->firstOpen < job->count && job->state[job->firstOpen] == 2)
        job->firstOpen++;
    // A step job leaves the queue only when every index is done, since a put-back index can still
    // be claimed.
    if (++job->done == job->count) {
        auto it = std::find(m_queue.begin(), m_queue.end(), job);
        if (it != m_queue.end())
            m_queue.erase(it);
    }
    xFinishedOne(*job);
}

// Runs each queued step job's idle work in queue order and stops at the first that reports doing
// some; jobs whose indices are all done are skipped.
bool ThreadPool::xIdle(std::unique_lock<std::mutex>& lock, int member)
{
    // A copy: the queue may change while the lock is released.
    std::vector<JobHandle>& jobs = m_idleJobs[size_t(member)];
    jobs.clear();
    for (const JobHandle& job : m_queue)
        if (job->stepped && job->steps.idle)
            jobs.push_back(job);
    for (const JobHandle& job : jobs) {
        if (job->done == job->count)
            continue;
        // idling keeps the job unfinished while the lock is released; xFinishedOne afterwards
        // wakes a waiter if this was the last thing pending.
        job->idling++;
        lock.unlock();
        const bool did = job->steps.idle(member);
        lock.lock();
        job->idling--;
        xFinishedOne(*job);
        if (did) {
            jobs.clear();
            return true;
        }
    }
    jobs.clear();
    return false;
}

// Takes the oldest chore off the queue whole; its single index 0 then runs like a plain one.
bool ThreadPool::xClaimChore(JobHandle& job)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (!(*it)->chore)
            continue;
        job = *it;
        job->next = job->count;
        m_queue.erase(it);
        return true;
    }
    return false;
}

// Each success loops back so done() is checked again before more work is taken.
template <class Done>
void ThreadPool::xServe(std::unique_lock<std::mutex>& lock, int member, const Job* awaited, Done done)
{
    while (!done()) {
        JobHandle job;
        uint32_t index = 0;
        if (xClaim(member, awaited, job, index)) {
            xRunClaimed(lock, job, index, member);
            continue;
        }
        if (xIdle(lock, member))
            continue;
        if (member != 0 && xClaimChore(job)) {
            xRunClaimed(lock, job, 0, member);
            continue;
        }
        // Announced before the last look: progress made after it wakes us.
        m_sleepers++;
        if (!done() && xClaim(member, awaited, job, index)) {
            m_sleepers--;
            xRunClaimed(lock, job, index, member);
            continue;
        }
        // Sleeps only if done() still fails; wakes come from queued jobs, finished jobs, put-back
        // steps, notifyProgress and the destructor.
        if (!done())
            m_wake.wait(lock);
        m_sleepers--;
    }
}

void ThreadPool::run(const std::function<void(int)>& job)
{
    // A pool of one just calls job(0). Otherwise the job has one index per member: the caller
    // takes index 0 through the awaited path and each worker takes its own.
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
        // With no threads the loop runs now, and the handle is made finished (done equals count)
        // so that wait and finished return at once.
        for (uint32_t i = 0; i < count; i++)
            body(i, 0);
        JobHandle job = std::make_shared<Job>();
        job->count = job->next = job->done = count;
        return job;
    }
    return xQueue(count, std::move(body), false);
}

ThreadPool::JobHandle ThreadPool::submitSteps(uint32_t count, Steps steps)
{
    JobHandle job = std::make_shared<Job>();
    job->count = count;
    // Inline, it passes over the indices in order and steps each unfinished one whose ready()
    // holds; a pass that stepped none runs idle work, or pauses when there is none or it did
    // nothing.
    if (m_threads.empty()) {
        std::vector<bool> done(count, false);
        uint32_t left = count;
        while (left > 0) {
            bool moved = false;
            for (uint32_t i = 0; i < count; i++) {
                if (done[i] || !steps.ready(i))
                    continue;
                moved = true;
                if (steps.step(i, 0)) {
                    done[i] = true;
                    left--;
                }
            }
            if (!moved && !(steps.idle && steps.idle(0)))
                cpuRelax();
        }
        job->next = job->done = job->firstOpen = count;
        return job;
    }
    job->steps = std::move(steps);
    job->stepped = true;
    job->state.assign(count, 0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty step job is never queued; its done and count are both 0, so it counts as
        // finished.
        if (count == 0)
            return job;
        m_queue.push_back(job);
    }
    m_wake.notify_all();
    return job;
}

ThreadPool::JobHandle ThreadPool::submitChore(std::function<void()> chore)
{
    auto body = [chore = std::move(chore)](uint32_t, int) { chore(); };
    if (m_threads.empty())
        return submit(1, std::move(body));
    JobHandle job = std::make_shared<Job>();
    job->body = std::move(body);
    job->count = 1;
    job->chore = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(job);
    }
    m_wake.notify_all();
    return job;
}

// Only a chore still in the queue can be withdrawn; marking it done lets a waiter return without
// the chore running.
bool ThreadPool::withdraw(const JobHandle& job)
{
    if (!job || !job->chore)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find(m_queue.begin(), m_queue.end(), job);
    if (it == m_queue.end())
        return false;
    m_queue.erase(it);
    job->next = job->done = job->count;
    return true;
}

bool ThreadPool::finished(const JobHandle& job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !job || xFinished(*job);
}

void ThreadPool::wait(const JobHandle& job)
{
    if (!job)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The outer awaited job, if any, and its done flag are restored afterwards, so waits can nest.
    const Job* saved = m_awaited;
    m_awaited = job.get();
    m_awaitedDone.store(xFinished(*job), std::memory_order_relaxed);
    xServe(lock, 0, job.get(), [&] { return xFinished(*job); });
    m_awaited = saved;
    m_awaitedDone.store(saved && xFinished(*saved), std::memory_order_relaxed);
}

void ThreadPool::workerLoop(int member)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A worker serves with no awaited job until the destructor sets m_stopping; then it returns
    // and is joined.
    xServe(lock, member, nullptr, [&] { return m_stopping; });
}
