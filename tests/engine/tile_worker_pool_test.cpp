#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/tile_worker_pool.h"

namespace {

// Counts how often each item of each job ran; the item function is the pool's only view of it.
struct JobRecord {
    explicit JobRecord(int32_t items) : counts(items) {}
    std::vector<std::atomic<int32_t>> counts;
    std::atomic<int32_t> ran{0};
    std::atomic<bool>* holdItemZero = nullptr;  // item 0 spins while this is set
    int stallEvery = 0;                         // every n-th item sleeps briefly
};

void recordItem(const JobDesc*, int32_t item, void* user) {
    auto* job = static_cast<JobRecord*>(user);
    if (item == 0 && job->holdItemZero)
        while (job->holdItemZero->load()) Sleep(1);
    if (job->stallEvery > 0 && item % job->stallEvery == 0) Sleep(item % 3);
    job->counts[item].fetch_add(1);
    job->ran.fetch_add(1);
}

JobDesc descFor(int32_t items) { return JobDesc{nullptr, 0, 0, 0, items}; }

::testing::AssertionResult eachItemRanOnce(const JobRecord& job) {
    for (size_t i = 0; i < job.counts.size(); ++i)
        if (job.counts[i].load() != 1)
            return ::testing::AssertionFailure() << "item " << i << " ran " << job.counts[i].load() << " times";
    return ::testing::AssertionSuccess();
}

// Sizes from a fixed sequence, uneven enough that ranges end mid-cluster.
int32_t unevenSize(int k, int32_t maxSize = 300) {
    return 1 + static_cast<int32_t>((static_cast<uint32_t>(k) * 2654435761u >> 7) % static_cast<uint32_t>(maxSize));
}

class TileWorkerPoolTest : public ::testing::Test {
protected:
    void start() { ASSERT_TRUE(pool.startWorkers()); }
    void TearDown() override { pool.stopWorkers(); }

    // Runs jobs keeping up to `window` in flight; each job is checked as soon as it completes.
    void runJobs(int count, int window, int stallEvery, int32_t maxSize = 300) {
        std::vector<std::unique_ptr<JobRecord>> jobs;
        std::vector<Ticket> tickets;
        for (int k = 0; k < count; ++k) {
            const int32_t size = unevenSize(k, maxSize);
            jobs.push_back(std::make_unique<JobRecord>(size));
            jobs.back()->stallEvery = stallEvery;
            tickets.push_back(pool.submitJob(descFor(size), recordItem, jobs.back().get()));
            if (k >= window) {
                ASSERT_TRUE(completesWithin(tickets[k - window], 30000)) << "job " << k - window;
                ASSERT_TRUE(eachItemRanOnce(*jobs[k - window])) << "job " << k - window;
            }
        }
        ASSERT_TRUE(completesWithin(tickets.back(), 30000)) << "last job";
        for (int k = 0; k < count; ++k) ASSERT_TRUE(eachItemRanOnce(*jobs[k])) << "job " << k;
        EXPECT_EQ(pool.completedCount(), pool.submittedCount());
    }

    // A job that never completes fails the test instead of hanging it.
    bool completesWithin(Ticket t, int milliseconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!pool.isCompleted(t)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Sleep(1);
        }
        return true;
    }

    TileWorkerPool pool;
};

TEST_F(TileWorkerPoolTest, OneWorkerPerUsableProcessorInClustersOfAtMostEight) {
    start();
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(pool.workerCount(), info.dwNumberOfProcessors);
    EXPECT_EQ(pool.clusters(), static_cast<int32_t>((pool.workerCount() + 7) / 8));
    EXPECT_FALSE(pool.startWorkers()) << "a running pool does not start again";
}

TEST_F(TileWorkerPoolTest, EveryItemOfEveryJobRunsExactlyOnce) {
    start();
    runJobs(400, 2, 0);
    runJobs(300, 64, 0);
}

TEST_F(TileWorkerPoolTest, CompletionWaitsForAnOlderJobHeldBack) {
    start();
    if (pool.workerCount() < 2) GTEST_SKIP() << "needs a second worker to run the younger job";
    std::atomic<bool> hold{true};
    JobRecord older(3), younger(50);
    older.holdItemZero = &hold;
    const Ticket a = pool.submitJob(descFor(3), recordItem, &older);
    const Ticket b = pool.submitJob(descFor(50), recordItem, &younger);

    while (younger.ran.load() < 50 || older.ran.load() < 2) Sleep(1);
    Sleep(20);
    EXPECT_FALSE(pool.isCompleted(a));
    EXPECT_FALSE(pool.isCompleted(b)) << "a younger job may not complete before an older one";
    EXPECT_EQ(pool.completedCount(), a);

    hold.store(false);
    pool.waitForJob(b);
    EXPECT_TRUE(pool.isCompleted(a));
    EXPECT_TRUE(eachItemRanOnce(older));
    EXPECT_TRUE(eachItemRanOnce(younger));
}

TEST_F(TileWorkerPoolTest, TheSixtyFifthJobWaitsForTheFirst) {
    start();
    if (pool.workerCount() < 2) GTEST_SKIP() << "needs a second worker to run the younger jobs";
    std::atomic<bool> hold{true};
    std::vector<std::unique_ptr<JobRecord>> jobs;
    for (int k = 0; k < TileWorkerPool::kRingSize; ++k) {
        jobs.push_back(std::make_unique<JobRecord>(4));
        if (k == 0) jobs[0]->holdItemZero = &hold;
        pool.submitJob(descFor(4), recordItem, jobs.back().get());
    }
    JobRecord last(4);
    std::atomic<bool> returned{false};
    std::thread submitter([&] {
        pool.submitJob(descFor(4), recordItem, &last);
        returned.store(true);
    });
    for (int k = 1; k < TileWorkerPool::kRingSize; ++k)
        while (jobs[k]->ran.load() < 4) Sleep(1);
    Sleep(100);
    EXPECT_FALSE(returned.load()) << "the ring is full while the first job is unfinished";
    EXPECT_EQ(pool.completedCount(), 0u);

    hold.store(false);
    submitter.join();
    EXPECT_TRUE(returned.load());
    pool.waitForJob(TileWorkerPool::kRingSize);
    for (auto& job : jobs) EXPECT_TRUE(eachItemRanOnce(*job));
    EXPECT_TRUE(eachItemRanOnce(last));
}

// Workers stall between seeing an item left and claiming it, and items stall too, while
// the ring wraps many times over and the 32-bit tickets wrap around zero. A claim made for an old
// job against a reused slot would run an item twice, skip one, or complete a job early or never.
TEST_F(TileWorkerPoolTest, StallsInsideSlotsNeverMixJobs) {
    pool.firstTicket = 0xFFFFFF00u;
    pool.claimStall = [](int32_t worker) {
        static std::atomic<uint32_t> calls{0};
        const uint32_t n = calls.fetch_add(1);
        if ((n + worker) % 5 == 0) Sleep(1);
        else if ((n + worker) % 2 == 0) SwitchToThread();
    };
    start();
    runJobs(600, 3, 5);
    runJobs(300, 64, 7);
    runJobs(3000, 64, 0, 12);  // small jobs turn the ring over fastest
    EXPECT_FALSE(ticketBefore(pool.submittedCount(), 0x10u)) << "tickets wrapped past zero";
}

TEST(TileWorkerPoolLifecycle, StopIsSafeWithoutStartAndTwice) {
    TileWorkerPool pool;
    pool.stopWorkers();
    ASSERT_TRUE(pool.startWorkers());
    pool.stopWorkers();
    pool.stopWorkers();
    ASSERT_TRUE(pool.startWorkers()) << "a stopped pool starts again";
    JobRecord job(10);
    pool.waitForJob(pool.submitJob(descFor(10), recordItem, &job));
    EXPECT_TRUE(eachItemRanOnce(job));
}

}  // namespace
