// The decoder's thread pool: every member runs a job once per run, indices
// of a parallel loop are each taken once, and a pool of one runs inline.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "threading/ThreadPool.h"

namespace {

// Keeps the pool's one worker busy with a plain job until released.
class BusyWorker {
public:
    explicit BusyWorker(ThreadPool& pool)
        : m_pool(pool)
    {
        m_job = pool.submit(1, [this](uint32_t, int) {
            m_busy = true;
            while (!m_released.load())
                std::this_thread::yield();
        });
        while (!m_busy.load())
            std::this_thread::yield();
    }
    void release()
    {
        m_released = true;
        m_pool.wait(m_job);
    }

private:
    ThreadPool& m_pool;
    ThreadPool::JobHandle m_job;
    std::atomic<bool> m_busy { false };
    std::atomic<bool> m_released { false };
};

} // namespace

TEST(ThreadPool, RunGivesEveryMemberTheJobOnceWithTheCallerAsMemberZero)
{
    for (int size : { -3, 0, 1, 2, 4 }) {
        SCOPED_TRACE(size);
        ThreadPool pool(size);
        const int expected = size < 1 ? 1 : size;
        EXPECT_EQ(pool.size(), expected);
        // Many runs in a row: a lost wake-up or a run that returns early shows here.
        for (int round = 0; round < 200; round++) {
            std::vector<std::atomic<int>> calls(static_cast<size_t>(expected));
            std::thread::id memberZero;
            std::mutex mutex;
            std::set<std::thread::id> threads;
            pool.run([&](int member) {
                calls[size_t(member)]++;
                std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
                if (member == 0)
                    memberZero = std::this_thread::get_id();
            });
            for (int member = 0; member < expected; member++)
                ASSERT_EQ(calls[size_t(member)].load(), 1) << "member " << member << " round " << round;
            ASSERT_EQ(memberZero, std::this_thread::get_id());
            ASSERT_EQ(threads.size(), size_t(expected));
        }
    }
}

TEST(ThreadPool, ParallelForTakesEachIndexOnce)
{
    const struct {
        int size;
        uint32_t count;
    } cases[] = { { 1, 0 }, { 1, 7 }, { 2, 0 }, { 2, 1 }, { 2, 5 }, { 3, 1000 }, { 4, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " count " << c.count);
        ThreadPool pool(c.size);
        std::vector<std::atomic<int>> taken(c.count);
        std::atomic<int> badMember { 0 };
        pool.parallelFor(c.count, [&](uint32_t index, int member) {
            taken[index]++;
            if (member < 0 || member >= c.size)
                badMember++;
        });
        EXPECT_EQ(badMember.load(), 0);
        for (uint32_t i = 0; i < c.count; i++)
            ASSERT_EQ(taken[i].load(), 1) << "index " << i;
    }
}

TEST(ThreadPool, IndicesWaitingOnEarlierOnesFinish)
{
    // The wavefront pattern: index i may only finish after index i - 1 has.
    // With indices handed out in order to free members this never deadlocks.
    ThreadPool pool(3);
    const uint32_t count = 64;
    std::vector<std::atomic<bool>> done(count);
    std::vector<uint32_t> order;
    std::mutex mutex;
    pool.parallelFor(count, [&](uint32_t index, int) {
        while (index > 0 && !done[index - 1].load())
            std::this_thread::yield();
        {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(index);
        }
        done[index] = true;
    });
    ASSERT_EQ(order.size(), count);
    for (uint32_t i = 0; i < count; i++)
        EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, SubmittedJobsRunInTheBackgroundInOrderAndWaitJoinsThem)
{
    for (int size : { 1, 2, 3 }) {
        SCOPED_TRACE(size);
        ThreadPool pool(size);
        for (int round = 0; round < 100; round++) {
            // The first job's indices are all taken before the second's: an
            // index of the second may wait for the whole first job.
            std::atomic<uint32_t> firstDone { 0 };
            std::vector<std::atomic<int>> taken(24);
            std::atomic<int> outOfOrder { 0 };
            std::atomic<bool> waitingForFirst { true };
            ThreadPool::JobHandle first = pool.submit(8, [&](uint32_t index, int) {
                taken[index]++;
                firstDone++;
            });
            ThreadPool::JobHandle second = pool.submit(16, [&](uint32_t index, int member) {
                taken[8 + index]++;
                if (member == 0 && size > 1 && waitingForFirst.load())
                    outOfOrder++; // waiting for the first job, the caller runs only its indices
                while (firstDone.load() < 8 && size > 1)
                    std::this_thread::yield();
            });
            pool.wait(first);
            ASSERT_EQ(firstDone.load(), 8u);
            waitingForFirst = false;
            pool.wait(second);
            EXPECT_TRUE(pool.finished(second));
            EXPECT_EQ(outOfOrder.load(), 0);
            for (size_t i = 0; i < taken.size(); i++)
                ASSERT_EQ(taken[i].load(), 1) << "index " << i << " round " << round;
        }
    }
}

TEST(ThreadPool, StepsPutBackAreResumedByAnyMemberUntilDone)
{
    // A wavefront in steps: stage s of index i may run once index i - 1 has
    // passed stage s + 1. A step runs stages while it may and is put back
    // otherwise; every stage must run once, in order, never too early.
    const uint32_t count = 12;
    const int stages = 40;
    for (int size : { 1, 2, 3 }) {
        SCOPED_TRACE(size);
        ThreadPool pool(size);
        for (int round = 0; round < 20; round++) {
            std::vector<std::atomic<int>> passed(count);
            std::vector<int> runs(count, 0);
            std::atomic<int> early { 0 };
            std::atomic<int> resumedElsewhere { 0 };
            std::vector<int> lastMember(count, -1);
            auto mayRun = [&](uint32_t i) {
                const int next = passed[i].load();
                return i == 0 || passed[i - 1].load() >= std::min(next + 2, stages);
            };
            ThreadPool::Steps steps;
            steps.ready = [&](uint32_t i) { return mayRun(i); };
            steps.step = [&](uint32_t i, int member) {
                if (lastMember[i] >= 0 && lastMember[i] != member)
                    resumedElsewhere++;
                lastMember[i] = member;
                runs[i]++;
                while (passed[i].load() < stages) {
                    if (!mayRun(i))
                        return false;
                    if (i > 0 && passed[i - 1].load() < std::min(passed[i].load() + 2, stages))
                        early++;
                    passed[i]++;
                    pool.notifyProgress();
                }
                return true;
            };
            ThreadPool::JobHandle job = pool.submitSteps(count, steps);
            pool.wait(job);
            EXPECT_TRUE(pool.finished(job));
            EXPECT_EQ(early.load(), 0);
            for (uint32_t i = 0; i < count; i++)
                ASSERT_EQ(passed[i].load(), stages) << "index " << i << " round " << round;
            if (size == 1) {
                // One member: put-back indices are retried in order, none elsewhere.
                EXPECT_EQ(resumedElsewhere.load(), 0);
            }
        }
    }
}

TEST(ThreadPool, CallerWaitingForOneJobTakesOthersReadyStepsAndReturnsWhenItsJobIsDone)
{
    // The second job's steps can only finish after the caller has seen the
    // first job done: a caller that stayed inside one (not yielding) would
    // never return.
    for (int size : { 2, 3 }) {
        SCOPED_TRACE(size);
        ThreadPool pool(size);
        for (int round = 0; round < 50; round++) {
            std::atomic<bool> released { false };
            std::atomic<int> firstDone { 0 };
            ThreadPool::JobHandle first = pool.submit(6, [&](uint32_t, int) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                firstDone++;
            });
            ThreadPool::Steps steps;
            std::vector<std::atomic<bool>> started(4);
            steps.ready = [&](uint32_t i) { return !started[i].load() || released.load(); };
            steps.step = [&](uint32_t i, int member) {
                started[i] = true;
                // The caller keeps the step until it is told to yield.
                while (!released.load()) {
                    if (member != 0 || pool.shouldYield(member))
                        return false;
                    std::this_thread::yield();
                }
                return true;
            };
            steps.idle = [&](int) { return false; };
            ThreadPool::JobHandle second = pool.submitSteps(4, steps);
            pool.wait(first);
            ASSERT_EQ(firstDone.load(), 6);
            EXPECT_FALSE(pool.finished(second));
            released = true;
            pool.notifyProgress();
            pool.wait(second);
            EXPECT_TRUE(pool.finished(second));
            for (auto& flag : started)
                EXPECT_TRUE(flag.load());
        }
    }
}

TEST(ThreadPool, WorkersTakeTheNewestStepJobWhileTheCallerServesTheOldest)
{
    // Two pictures' rows: the caller waits for the older one, whose rows
    // hold on until the newer job's first row has started. Only a worker
    // that goes to the newer job starts it; a worker serving the older job
    // first would take its second row, and both would wait it out.
    ThreadPool pool(2);
    for (int round = 0; round < 20; round++) {
        std::atomic<bool> gate { false };
        std::atomic<bool> newerStarted { false };
        std::atomic<bool> olderWaitedInVain { false };
        std::atomic<int> newerFirstMember { -1 };
        ThreadPool::Steps older;
        older.ready = [&](uint32_t) { return gate.load(); };
        older.step = [&](uint32_t, int) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!newerStarted.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (!newerStarted.load())
                olderWaitedInVain = true;
            return true;
        };
        ThreadPool::Steps newer;
        newer.ready = older.ready;
        newer.step = [&](uint32_t i, int member) {
            if (i == 0) {
                newerFirstMember = member;
                newerStarted = true;
            }
            return true;
        };
        ThreadPool::JobHandle first = pool.submitSteps(3, older);
        ThreadPool::JobHandle second = pool.submitSteps(3, newer);
        gate = true;
        pool.notifyProgress();
        pool.wait(first);
        pool.wait(second);
        ASSERT_FALSE(olderWaitedInVain.load());
        ASSERT_EQ(newerFirstMember.load(), 1);
    }
}

TEST(ThreadPool, SleepingMembersWakeOnProgressMadeOutsideThePool)
{
    for (int size : { 2, 3 }) {
        SCOPED_TRACE(size);
        ThreadPool pool(size);
        for (int round = 0; round < 50; round++) {
            std::atomic<uint32_t> allowed { 0 };
            std::atomic<uint32_t> ran { 0 };
            ThreadPool::Steps steps;
            steps.ready = [&](uint32_t i) { return i < allowed.load(); };
            steps.step = [&](uint32_t, int) {
                ran++;
                return true;
            };
            ThreadPool::JobHandle job = pool.submitSteps(8, steps);
            std::thread producer([&] {
                for (uint32_t i = 1; i <= 8; i++) {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    allowed.store(i);
                    pool.notifyProgress();
                }
            });
            pool.wait(job);
            producer.join();
            EXPECT_EQ(ran.load(), 8u);
        }
    }
}

TEST(ThreadPool, ChoresRunOnAnIdleWorkerOrOnTheCallerThatWaitsForThem)
{
    // One member: the chore runs before submitChore returns.
    {
        ThreadPool pool(1);
        bool ran = false;
        ThreadPool::JobHandle chore = pool.submitChore([&] { ran = true; });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(pool.finished(chore));
        pool.wait(chore);
    }
    for (int round = 0; round < 50; round++) {
        SCOPED_TRACE(round);
        ThreadPool pool(2);
        const std::thread::id caller = std::this_thread::get_id();
        // An idle worker takes it without anyone waiting.
        std::atomic<bool> ran { false };
        std::thread::id ranOn;
        ThreadPool::JobHandle chore = pool.submitChore([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
        while (!pool.finished(chore))
            std::this_thread::yield();
        EXPECT_TRUE(ran.load());
        EXPECT_NE(ranOn, caller);

        // The worker busy with a plain job: the caller, running the steps
        // of another job, leaves the chore alone, and runs it once it waits
        // for it.
        BusyWorker worker(pool);
        std::atomic<int> choreRuns { 0 };
        ranOn = std::thread::id();
        chore = pool.submitChore([&] {
            ranOn = std::this_thread::get_id();
            choreRuns++;
        });
        ThreadPool::Steps steps;
        steps.ready = [](uint32_t) { return true; };
        steps.step = [](uint32_t, int) { return true; };
        pool.wait(pool.submitSteps(4, steps));
        EXPECT_EQ(choreRuns.load(), 0);
        pool.wait(chore);
        EXPECT_EQ(choreRuns.load(), 1);
        EXPECT_EQ(ranOn, caller);
        worker.release();
    }
}

TEST(ThreadPool, AChoreWithdrawnBeforeItStartsNeverRuns)
{
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        ThreadPool pool(2);
        BusyWorker worker(pool);
        // The worker is busy: nobody has taken the chore.
        std::atomic<int> runs { 0 };
        ThreadPool::JobHandle chore = pool.submitChore([&] { runs++; });
        EXPECT_TRUE(pool.withdraw(chore));
        EXPECT_TRUE(pool.finished(chore));
        pool.wait(chore);
        worker.release();
        // Left nothing queued that the idle worker could still take.
        ThreadPool::JobHandle later = pool.submitChore([&] { runs += 10; });
        pool.wait(later);
        EXPECT_EQ(runs.load(), 10);
        // A chore that has run, a plain job and none cannot be withdrawn.
        EXPECT_FALSE(pool.withdraw(later));
        EXPECT_FALSE(pool.withdraw(pool.submit(1, [](uint32_t, int) {})));
        EXPECT_FALSE(pool.withdraw(nullptr));
    }
}
