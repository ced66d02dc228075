/*
 * Lists the system's logical processors from the processor-core records Windows reports, narrows
 * them to the process affinity, and partitions workers and job items. The parser and the filter
 * take any buffer or snapshot; buildWorkerClusters and splitItems turn the final list into
 * clusters and each cluster's item range.
 */
#include "engine/logical_processors.h"

#include <windows.h>

std::vector<LogicalProcessor> parseProcessorCores(const void* buffer, size_t length) {
    std::vector<LogicalProcessor> list;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t offset = 0;
    // The header up to Processor must fit before Size and Relationship are read.
    while (offset + offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor) <= length) {
        const auto* record = reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(bytes + offset);
        // A zero Size would never advance the offset, and a record running past length is not
        // read.
        if (record->Size == 0 || offset + record->Size > length) break;
        if (record->Relationship == RelationProcessorCore) {
            const PROCESSOR_RELATIONSHIP& core = record->Processor;
            for (WORD g = 0; g < core.GroupCount; ++g) {
                const GROUP_AFFINITY& ga = core.GroupMask[g];
                const uint64_t mask = ga.Mask;
                // Each set bit becomes one entry with a one-bit mask: mask 0b1010 in group 1
                // yields {1, 0b10} then {1, 0b1000}.
                for (int bit = 0; bit < 64; ++bit)
                    if ((mask >> bit) & 1u) list.push_back({ga.Group, uint64_t{1} << bit});
            }
        }
        offset += record->Size;
    }
    return list;
}

std::vector<LogicalProcessor> enumerateLogicalProcessors() {
    DWORD length = 0;
    // The first call, with no buffer, only fills length with the size the records need.
    GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &length);
    if (length == 0) return {};
    std::vector<uint8_t> buffer(length, 0);
    auto* info = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
    if (!GetLogicalProcessorInformationEx(RelationProcessorCore, info, &length)) return {};
    return parseProcessorCores(buffer.data(), length);
}

AffinitySnapshot currentAffinity() {
    AffinitySnapshot a;
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        a.processMaskKnown = true;
        a.processMask = process;
        a.systemMask = system;
    }
    GROUP_AFFINITY thread{};
    if (GetThreadGroupAffinity(GetCurrentThread(), &thread)) {
        a.threadGroupKnown = true;
        a.threadGroup = thread.Group;
    }
    return a;
}

void restrictToAffinity(std::vector<LogicalProcessor>& list, const AffinitySnapshot& a) {
    // A zero mask or one equal to the system mask means no restriction, and without the thread's
    // group there is nothing to filter by.
    if (!a.processMaskKnown || a.processMask == 0 || a.processMask == a.systemMask || !a.threadGroupKnown)
        return;
    std::vector<LogicalProcessor> kept;
    for (const LogicalProcessor& p : list)
        if (p.group == a.threadGroup && (p.mask & a.processMask) != 0) kept.push_back(p);
    // Swapping only when something was kept leaves the full list in place rather than an empty
    // one.
    if (!kept.empty()) list.swap(kept);
}

void restrictToProcessAffinity(std::vector<LogicalProcessor>& list) {
    restrictToAffinity(list, currentAffinity());
}

WorkerClusters buildWorkerClusters(const std::vector<LogicalProcessor>& processors) {
    WorkerClusters clusters;
    for (size_t i = 0; i < processors.size(); ++i) {
        // A cluster opens at the first worker, at a group change, or when the current cluster has
        // 8: ten processors of group 0 then three of group 1 give sizes {8, 2, 3}.
        const bool opensCluster = i == 0 || processors[i].group != processors[i - 1].group ||
                                  clusters.clusterSizes.back() == kMaxClusterSize;
        if (opensCluster) clusters.clusterSizes.push_back(0);
        clusters.clusterSizes.back() += 1;
        clusters.workerCluster.push_back(static_cast<int32_t>(clusters.clusterSizes.size() - 1));
    }
    return clusters;
}

void splitItems(int32_t itemCount, const std::vector<int32_t>& clusterSizes, int32_t threadCount,
                ItemSplit* out) {
    int64_t sum = 0;
    int32_t begin = 0;
    for (size_t c = 0; c < clusterSizes.size(); ++c) {
        sum += clusterSizes[c];
        // The running total is multiplied in 64 bits so itemCount × sum cannot overflow; sizes {8,
        // 8, 4}, 100 items and 20 threads give [0,40), [40,80), [80,100). out needs one entry per
        // cluster.
        const auto end = static_cast<int32_t>(static_cast<int64_t>(itemCount) * sum / threadCount);
        out[c] = {begin, end};
        begin = end;
    }
}
