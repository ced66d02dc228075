/*
 * Runs jobs of numbered items on worker threads pinned to logical processors. submitJob takes a
 * ticket, waits until the slot's previous job has completed and no worker is inside it, fills the
 * slot and its per-cluster item ranges, then stores the ticket and bumps published to wake
 * workers. Each worker scans tickets from completed up to submitted, entering slots through
 * visitJob and claiming items from its own cluster's range before the others'. The worker whose
 * claims bring itemsDone to itemCount marks the slot done, and advanceCompleted moves completed
 * forward in ticket order. Waiting uses WaitOnAddress on published, completed and visitors, and
 * each change to them is followed by WakeByAddressAll.
 */
#include "engine/tile_worker_pool.h"

#include <malloc.h>
#include <new>

#include <windows.h>

#include "engine/performance_counter.h"

namespace {

// Reserved, not committed, per worker, through STACK_SIZE_PARAM_IS_A_RESERVATION.
constexpr SIZE_T kWorkerStackReserve = 64u * 1024u * 1024u;

// Waits while *address still holds seen; callers re-test their condition afterwards.
template <class T>
void waitWhileEquals(const std::atomic<T>& address, T seen) {
    static_assert(sizeof(T) == 4);
    // The wait returns at once if the value already differs from seen, so a change between the
    // caller's load and this call is not missed.
    WaitOnAddress(const_cast<std::atomic<T>*>(&address), &seen, sizeof(T), INFINITE);
}

template <class T>
void wakeAll(std::atomic<T>& address) {
    WakeByAddressAll(&address);
}

// Example: 0b1000 gives 3; a zero mask gives 63.
int lowestSetBit(uint64_t mask) {
    int bit = 0;
    while (bit < 63 && !((mask >> bit) & 1u)) ++bit;
    return bit;
}

template <class T>
T* allocateAligned(size_t count) {
    // 64-byte alignment matches the alignas(64) of JobSlot and ItemRange; placement new runs the
    // constructors that raw aligned memory lacks.
    void* memory = _aligned_malloc(sizeof(T) * count, 64);
    if (!memory) throw std::bad_alloc();
    T* items = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i) new (items + i) T();
    return items;
}

template <class T>
void freeAligned(T*& items, size_t count) {
    // The null check lets freeStorage run on a pool that never started or was already freed.
    if (!items) return;
    for (size_t i = 0; i < count; ++i) items[i].~T();
    _aligned_free(items);
    items = nullptr;
}

}  // namespace

unsigned long __stdcall workerThreadProc(void* parameter) {
    const auto* info = static_cast<const WorkerThreadInfo*>(parameter);
    info->pool->workerLoop(*info);
    return 0;
}

bool TileWorkerPool::startWorkers() {
    if (running.load()) return false;

    std::vector<LogicalProcessor> found = enumerateLogicalProcessors();
    restrictToProcessAffinity(found);
    if (found.empty()) return false;

    ringSize = kRingSize;
    ring = allocateAligned<JobSlot>(kRingSize);
    processors = std::move(found);
    threadCount = static_cast<uint32_t>(processors.size());
    workers.assign(threadCount, WorkerThreadInfo{});

    WorkerClusters split = buildWorkerClusters(processors);
    workerCluster = std::move(split.workerCluster);
    clusterSizes = std::move(split.clusterSizes);
    clusterCount = static_cast<int32_t>(clusterSizes.size());
    // One range per slot and cluster; rangesOf(t) selects slot t % 64's row of clusterCount
    // ranges.
    ranges = allocateAligned<ItemRange>(static_cast<size_t>(kRingSize) * clusterCount);
    splitScratch.assign(clusterCount, ItemSplit{});

    // Counters are set and running is true before any thread starts, because each worker reads
    // them as soon as it runs.
    submitted.store(firstTicket);
    completed.store(firstTicket);
    published.store(0);
    stopRequested.store(false);
    running.store(true);

    for (uint32_t i = 0; i < threadCount; ++i) {
        WorkerThreadInfo& info = workers[i];
        info.pool = this;
        info.workerIndex = static_cast<int32_t>(i);
        info.processor = processors[i];
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, kWorkerStackReserve, workerThreadProc, &info,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
        if (!thread) {
            // Stops the workers already started before the storage they read is freed.
            joinWorkers();
            running.store(false);
            freeStorage();
            return false;
        }
        info.thread = thread;
        info.threadId = id;
        SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
    }
    return true;
}

void TileWorkerPool::joinWorkers() {
    stopRequested.store(true);
    // Changing published wakes workers blocked on it, and they then see stopRequested at the top
    // of their loop.
    published.fetch_add(1);
    wakeAll(published);
    for (WorkerThreadInfo& info : workers) {
        if (!info.thread) continue;
        WaitForSingleObject(info.thread, INFINITE);
        CloseHandle(info.thread);
        info.thread = nullptr;
    }
}

void TileWorkerPool::stopWorkers() {
    // exchange makes a second call skip the join; storage is freed either way.
    if (running.exchange(false)) joinWorkers();
    freeStorage();
}

void TileWorkerPool::freeStorage() {
    workers.clear();
    processors.clear();
    freeAligned(ring, kRingSize);
    // Must run before clusterCount is zeroed, since the element count depends on it.
    freeAligned(ranges, static_cast<size_t>(kRingSize) * clusterCount);
    workerCluster.clear();
    clusterSizes.clear();
    splitScratch.clear();
    clusterCount = 0;
    threadCount = 0;
}

Ticket TileWorkerPool::submitJob(const JobDesc& desc, ItemFunction function, void* user) {
    const Ticket t = submitted.fetch_add(1);

    // The slot's previous job, t - 64, must be done before the slot is rewritten.
    for (;;) {
        const uint32_t c = completed.load();
        // Example: t = 70 uses slot 6; the loop waits until completed reaches 7, that is until job
        // 6, the slot's previous job, has completed.
        if (!ticketBefore(c, t - kRingSize + 1)) break;
        waitWhileEquals(completed, c);
    }

    JobSlot& s = ring[t % kRingSize];
    // Close the slot to newcomers, then let the workers still inside it leave.
    s.ticket.store(JobSlot::kRewriting);
    for (;;) {
        const int32_t v = s.visitors.load();
        if (v == 0) break;
        waitWhileEquals(s.visitors, v);
    }

    s.desc = desc;
    s.itemFunction = function;
    s.user = user;
    s.itemsDone.store(0, std::memory_order_relaxed);
    s.done.store(false, std::memory_order_relaxed);

    // splitScratch is shared state, which is why only one thread may submit.
    splitItems(desc.itemCount, clusterSizes, static_cast<int32_t>(threadCount), splitScratch.data());
    ItemRange* r = rangesOf(t);
    for (int32_t c = 0; c < clusterCount; ++c) {
        r[c].next.store(splitScratch[c].begin, std::memory_order_relaxed);
        r[c].end = splitScratch[c].end;
    }

    // The release store makes desc, the counters and the ranges visible to any worker that reads
    // this ticket.
    s.ticket.store(static_cast<int64_t>(t), std::memory_order_release);
    published.fetch_add(1);
    wakeAll(published);
    return t;
}

void TileWorkerPool::waitForJob(Ticket t) const {
    for (;;) {
        const uint32_t c = completed.load();
        // Example: t = 5 returns once completed is 6 or more.
        if (ticketBefore(t, c)) return;
        waitWhileEquals(completed, c);
    }
}

void TileWorkerPool::leaveSlot(JobSlot& slot) {
    // Only the last visitor leaving during a rewrite wakes the submitter waiting on visitors.
    if (slot.visitors.fetch_sub(1) == 1 && slot.ticket.load() == JobSlot::kRewriting)
        wakeAll(slot.visitors);
}

// Enters the slot before testing the ticket; returns NotPublished when the slot holds another job
// or is being rewritten.
TileWorkerPool::Visit TileWorkerPool::visitJob(Ticket i, int32_t worker) {
    JobSlot& s = ring[i % kRingSize];
    s.visitors.fetch_add(1);
    if (s.ticket.load() != static_cast<int64_t>(i)) {
        leaveSlot(s);
        return Visit::NotPublished;
    }

    // Inside the slot the job cannot change: claim from the own cluster's range, then the others'.
    const int32_t n = s.desc.itemCount;
    int32_t claimed = 0;
    ItemRange* r = rangesOf(i);
    const int32_t home = workerCluster[worker];
    for (int32_t k = 0; k < clusterCount; ++k) {
        ItemRange& range = r[(home + k) % clusterCount];
        while (range.next.load(std::memory_order_relaxed) < range.end) {
            if (claimStall) claimStall(worker);
            // Workers can overshoot after the relaxed test. Example: next 9, end 10, two workers
            // both see 9; one gets item 9, the other gets 10 and breaks.
            const int32_t item = range.next.fetch_add(1);
            if (item >= range.end) break;
            s.itemFunction(&s.desc, item, s.user);
            ++claimed;
        }
    }

    bool finished = false;
    if (claimed > 0) {
        // Each item is counted once, so exactly one worker sees the total reach n.
        const int32_t total = s.itemsDone.fetch_add(claimed) + claimed;
        if (total == n) {
            s.endTime = counterNow();
            s.done.store(true);
            finished = true;
        }
    }
    leaveSlot(s);
    if (finished) advanceCompleted();
    return claimed > 0 ? Visit::Claimed : Visit::NothingLeft;
}

void TileWorkerPool::advanceCompleted() {
    for (;;) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        uint32_t c = completed.load();
        const JobSlot& s = ring[c % kRingSize];
        // The ticket test also stops at a slot not yet published or being rewritten.
        if (s.ticket.load() != static_cast<int64_t>(c) || !s.done.load()) return;
        // A failed exchange means another thread advanced; the loop retests. Example: job 4
        // finishes before job 3 and returns here; job 3's finisher then advances past both.
        if (completed.compare_exchange_strong(c, c + 1)) wakeAll(completed);
    }
}

void TileWorkerPool::workerLoop(const WorkerThreadInfo& info) {
    // Start on the own processor, then allow any of the pool's processors of the same group.
    const LogicalProcessor self = info.processor;
    KAFFINITY wide = 0;
    for (const LogicalProcessor& p : processors)
        if (p.group == self.group) wide |= p.mask;
    GROUP_AFFINITY pinned{};
    pinned.Mask = self.mask;
    pinned.Group = self.group;
    // Pinned first so the thread starts on its own processor, then widened to the pool's
    // processors of that group.
    SetThreadGroupAffinity(GetCurrentThread(), &pinned, nullptr);
    PROCESSOR_NUMBER ideal{};
    ideal.Group = self.group;
    ideal.Number = static_cast<BYTE>(lowestSetBit(self.mask));
    SetThreadIdealProcessorEx(GetCurrentThread(), &ideal, nullptr);
    GROUP_AFFINITY widened = pinned;
    widened.Mask = wide;
    SetThreadGroupAffinity(GetCurrentThread(), &widened, nullptr);

    while (!stopRequested.load()) {
        const uint32_t p = published.load();
        const uint32_t c = completed.load();
        const uint32_t s = submitted.load();
        if (!ticketBefore(c, s)) {
            // No outstanding job: sleep until a new one is published.
            waitWhileEquals(published, p);
            continue;
        }
        bool waited = false;
        bool ranItems = false;
        for (Ticket i = c; i != s; ++i) {
            const Visit v = visitJob(i, info.workerIndex);
            if (v == Visit::NotPublished) {
                // p was read before the visit, so a publication made since then returns the wait
                // at once.
                waitWhileEquals(published, p);
                waited = true;
                break;
            }
            if (v == Visit::Claimed) {
                ranItems = true;
                break;
            }
        }
        // Every unfinished job had nothing left to claim: sleep until the oldest completes.
        if (!waited && !ranItems) waitWhileEquals(completed, c);
    }
}
