#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One usable logical processor: its processor group and its single bit within that group.
struct LogicalProcessor {
    uint16_t group;
    uint64_t mask;
};

inline bool operator==(const LogicalProcessor& a, const LogicalProcessor& b) {
    return a.group == b.group && a.mask == b.mask;
}

// Walks a buffer of processor-core records as GetLogicalProcessorInformationEx(RelationProcessorCore)
// returns it: core by core, group mask by group mask, set bits from the lowest upward.
std::vector<LogicalProcessor> parseProcessorCores(const void* buffer, size_t length);

// The system's logical processors in core order; empty when the system yields no records.
std::vector<LogicalProcessor> enumerateLogicalProcessors();

// What the process and the calling thread may run on, as the affinity restriction needs it.
struct AffinitySnapshot {
    bool processMaskKnown = false;
    uint64_t processMask = 0;
    uint64_t systemMask = 0;
    bool threadGroupKnown = false;
    uint16_t threadGroup = 0;
};

AffinitySnapshot currentAffinity();

// Keeps the processors of the thread's group that the process mask allows, when the process is
// restricted; keeps the whole list when the restriction is unknown or would leave nothing.
void restrictToAffinity(std::vector<LogicalProcessor>& list, const AffinitySnapshot& affinity);
void restrictToProcessAffinity(std::vector<LogicalProcessor>& list);

// Workers grouped into clusters of at most 8 consecutive workers of one processor group.
struct WorkerClusters {
    std::vector<int32_t> workerCluster;  // cluster of each worker
    std::vector<int32_t> clusterSizes;   // workers per cluster
};

constexpr int32_t kMaxClusterSize = 8;

WorkerClusters buildWorkerClusters(const std::vector<LogicalProcessor>& processors);

// One cluster's contiguous share [begin, end) of a job's items, in proportion to its size.
struct ItemSplit {
    int32_t begin;
    int32_t end;
};

// Cluster c ends at itemCount × (workers in clusters 0..c) / threadCount, rounded down.
void splitItems(int32_t itemCount, const std::vector<int32_t>& clusterSizes, int32_t threadCount,
                ItemSplit* out);
