#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/logical_processors.h"

// What a job is about. The pool reads only itemCount; the rest is for the item function.
struct JobDesc {
    uint32_t* pixels;
    int32_t paddedWidth;
    int32_t paddedHeight;
    int32_t rowPitch;
    int32_t itemCount;
};

using ItemFunction = void (*)(const JobDesc* desc, int32_t item, void* user);

// Tickets are 32-bit and wrap; they are compared by signed difference.
using Ticket = uint32_t;

inline bool ticketBefore(Ticket a, Ticket b) { return static_cast<int32_t>(a - b) < 0; }

struct alignas(64) JobSlot {
    JobDesc desc{};
    ItemFunction itemFunction = nullptr;
    void* user = nullptr;
    alignas(64) std::atomic<int32_t> itemsDone{0};
    // Workers inside the slot. A worker enters before it tests the ticket and leaves after its last
    // claim, so submitJob, which drains the count before it rewrites the slot, can never hand a
    // worker an item of the next job while it believes it is claiming for the old one.
    alignas(64) std::atomic<int32_t> visitors{0};
    alignas(64) std::atomic<bool> done{false};
    int64_t endTime = 0;  // QueryPerformanceCounter ticks when the last item finished
    std::atomic<int64_t> ticket{kEmpty};

    static constexpr int64_t kEmpty = -1;      // never held a job
    static constexpr int64_t kRewriting = -2;  // submitJob is filling it
};

struct alignas(64) ItemRange {
    std::atomic<int32_t> next{0};
    int32_t end = 0;
};
static_assert(sizeof(ItemRange) == 64);

class TileWorkerPool;

struct WorkerThreadInfo {
    TileWorkerPool* pool = nullptr;
    int32_t workerIndex = 0;
    LogicalProcessor processor{};
    void* thread = nullptr;  // HANDLE
    uint32_t threadId = 0;
};

// Runs jobs of numbered items on one pinned worker per usable logical processor. Jobs take
// consecutive tickets, live in a ring of 64 slots and complete strictly in ticket order. The pool
// synchronises only through atomics and address waits.
class TileWorkerPool {
public:
    static constexpr int32_t kRingSize = 64;

    TileWorkerPool() = default;
    ~TileWorkerPool() { stopWorkers(); }
    TileWorkerPool(const TileWorkerPool&) = delete;
    TileWorkerPool& operator=(const TileWorkerPool&) = delete;

    // False when already running, when no usable processor is found or a thread cannot start.
    bool startWorkers();
    // Stops and joins the workers and frees the storage; safe on a pool that never started.
    void stopWorkers();

    // Submits a job of at least one item; waits while the ring is full. One submitting thread.
    Ticket submitJob(const JobDesc& desc, ItemFunction function, void* user);

    bool isCompleted(Ticket t) const { return ticketBefore(t, completed.load(std::memory_order_acquire)); }
    // Blocks until job t and every earlier job have completed.
    void waitForJob(Ticket t) const;
    // Counter ticks at which completed job t finished; valid until its slot is reused 64 jobs later.
    int64_t jobEndTime(Ticket t) const { return ring[t % kRingSize].endTime; }

    uint32_t workerCount() const { return threadCount; }
    int32_t clusters() const { return clusterCount; }
    Ticket submittedCount() const { return submitted.load(std::memory_order_acquire); }
    Ticket completedCount() const { return completed.load(std::memory_order_acquire); }

    // Test seams: the first ticket (to exercise wrap-around) and a stall run by a worker between
    // seeing an item left in a range and claiming it (to widen claim races).
    Ticket firstTicket = 0;
    void (*claimStall)(int32_t workerIndex) = nullptr;

private:
    friend unsigned long __stdcall workerThreadProc(void* parameter);
    void workerLoop(const WorkerThreadInfo& info);
    enum class Visit { NotPublished, NothingLeft, Claimed };
    Visit visitJob(Ticket i, int32_t worker);
    void leaveSlot(JobSlot& slot);
    void advanceCompleted();
    void joinWorkers();
    void freeStorage();
    ItemRange* rangesOf(Ticket t) { return ranges + static_cast<size_t>(t % kRingSize) * clusterCount; }

    int32_t ringSize = kRingSize;
    JobSlot* ring = nullptr;
    std::vector<int32_t> workerCluster;
    std::vector<int32_t> clusterSizes;
    int32_t clusterCount = 0;
    ItemRange* ranges = nullptr;
    std::vector<ItemSplit> splitScratch;  // per-cluster split of the job being submitted
    alignas(64) std::atomic<uint32_t> submitted{0};
    alignas(64) std::atomic<uint32_t> completed{0};
    alignas(64) std::atomic<uint32_t> published{0};
    std::vector<LogicalProcessor> processors;
    std::vector<WorkerThreadInfo> workers;
    uint32_t threadCount = 0;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
};
