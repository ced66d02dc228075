/*
 * Checks how logical processors become worker clusters. parseProcessorCores turns a buffer of
 * system topology records into one LogicalProcessor per set mask bit. restrictToAffinity narrows
 * that list to the process affinity. buildWorkerClusters forms clusters of at most eight workers
 * within a processor group, and splitItems hands each cluster a contiguous share of items. The
 * last test reads the real machine through enumerateLogicalProcessors.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "engine/logical_processors.h"

namespace {

std::vector<LogicalProcessor> groupOf(uint16_t group, int count) {
    std::vector<LogicalProcessor> list;
    // Each processor gets a one-bit mask, bit i for the i-th, matching how parsed system records
    // split a core's mask.
    for (int i = 0; i < count; ++i) list.push_back({group, uint64_t{1} << i});
    return list;
}

std::vector<LogicalProcessor> concat(std::vector<LogicalProcessor> a, const std::vector<LogicalProcessor>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(WorkerClusters, SizesFollowGroupsAndTheLimitOfEight) {
    struct Case { const char* name; std::vector<LogicalProcessor> processors; std::vector<int32_t> sizes; };
    const Case cases[] = {
        {"one processor", groupOf(0, 1), {1}},
        {"nine in one group", groupOf(0, 9), {8, 1}},
        {"twelve in one group", groupOf(0, 12), {8, 4}},
        {"twenty in one group", groupOf(0, 20), {8, 8, 4}},
        {"sixteen and four", concat(groupOf(0, 16), groupOf(1, 4)), {8, 8, 4}},
        {"three and three", concat(groupOf(0, 3), groupOf(1, 3)), {3, 3}},
    };
    for (const Case& c : cases) {
        const WorkerClusters clusters = buildWorkerClusters(c.processors);
        EXPECT_EQ(clusters.clusterSizes, c.sizes) << c.name;
        ASSERT_EQ(clusters.workerCluster.size(), c.processors.size()) << c.name;
        // Workers fill clusters in order.
        size_t worker = 0;
        for (size_t k = 0; k < c.sizes.size(); ++k)
            for (int32_t n = 0; n < c.sizes[k]; ++n, ++worker)
                EXPECT_EQ(clusters.workerCluster[worker], static_cast<int32_t>(k)) << c.name;
    }
}

TEST(ItemSplits, ProportionalContiguousRanges) {
    struct Case { int32_t items; std::vector<int32_t> sizes; std::vector<std::pair<int32_t, int32_t>> ranges; };
    const Case cases[] = {
        {100, {8, 4}, {{0, 66}, {66, 100}}},
        {7, {8, 8, 4}, {{0, 2}, {2, 5}, {5, 7}}},
        {1, {8, 8, 4}, {{0, 0}, {0, 0}, {0, 1}}},
        {5, {1}, {{0, 5}}},
        {1 << 20, {8, 8, 4}, {{0, 419430}, {419430, 838860}, {838860, 1 << 20}}},
    };
    for (const Case& c : cases) {
        int32_t threads = 0;
        for (int32_t s : c.sizes) threads += s;
        std::vector<ItemSplit> out(c.sizes.size());
        splitItems(c.items, c.sizes, threads, out.data());
        for (size_t k = 0; k < c.sizes.size(); ++k) {
            EXPECT_EQ(out[k].begin, c.ranges[k].first) << c.items << " items, cluster " << k;
            EXPECT_EQ(out[k].end, c.ranges[k].second) << c.items << " items, cluster " << k;
        }
    }
}

TEST(ProcessAffinity, RestrictsOnlyWhenTheProcessIsRestricted) {
    const std::vector<LogicalProcessor> all = concat(groupOf(0, 4), groupOf(1, 2));
    struct Case { const char* name; AffinitySnapshot affinity; std::vector<LogicalProcessor> expected; };
    const Case cases[] = {
        {"processors 0 and 2", {true, 0b0101, 0b1111, true, 0}, {{0, 1}, {0, 4}}},
        {"mask matching none", {true, 0b110000, 0b111111, true, 0}, all},
        {"process mask equals system mask", {true, 0b1111, 0b1111, true, 0}, all},
        {"process mask zero", {true, 0, 0b1111, true, 0}, all},
        {"process mask unknown", {false, 0b0001, 0b1111, true, 0}, all},
        {"thread group unknown", {true, 0b0001, 0b1111, false, 0}, all},
        {"thread in group 1", {true, 0b0010, 0b0011, true, 1}, {{1, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<LogicalProcessor> list = all;
        restrictToAffinity(list, c.affinity);
        EXPECT_EQ(list, c.expected) << c.name;
    }
}

// Builds a buffer of variable-size records as the system returns them.
class RecordBuffer {
public:
    void addCore(std::initializer_list<std::pair<WORD, KAFFINITY>> groupMasks) {
        // Room is allotted only for GroupCount masks after the header, so records differ in length
        // from the struct and the parser must step by each record's Size.
        const size_t size = offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor) +
                            offsetof(PROCESSOR_RELATIONSHIP, GroupMask) + groupMasks.size() * sizeof(GROUP_AFFINITY);
        auto* r = append(size);
        r->Relationship = RelationProcessorCore;
        r->Processor.GroupCount = static_cast<WORD>(groupMasks.size());
        int g = 0;
        for (const auto& [group, mask] : groupMasks) {
            r->Processor.GroupMask[g].Group = group;
            r->Processor.GroupMask[g].Mask = mask;
            ++g;
        }
    }
    void addOther() {
        auto* r = append(sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX));
        // A record of another kind, which the parser has to skip by its Size without adding
        // processors.
        r->Relationship = RelationCache;
    }
    const std::vector<uint8_t>& bytes() const { return data; }

private:
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX* append(size_t size) {
        const size_t offset = data.size();
        // Zero-filled, so any field the caller does not set reads as zero.
        data.resize(offset + size, 0);
        auto* r = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(data.data() + offset);
        r->Size = static_cast<DWORD>(size);
        return r;
    }
    std::vector<uint8_t> data;
};

TEST(ProcessorCores, RecordsAreWalkedCoreByCore) {
    RecordBuffer buffer;
    buffer.addCore({{0, 0b1001}});
    buffer.addOther();
    buffer.addCore({{0, 0b0110}});
    buffer.addCore({{1, 0b1}, {2, 0b10}});
    const std::vector<LogicalProcessor> expected = {
        {0, 0b0001}, {0, 0b1000}, {0, 0b0010}, {0, 0b0100}, {1, 0b1}, {2, 0b10},
    };
    EXPECT_EQ(parseProcessorCores(buffer.bytes().data(), buffer.bytes().size()), expected);
    EXPECT_TRUE(parseProcessorCores(nullptr, 0).empty());
}

TEST(ProcessorCores, TheSystemReportsItsProcessors) {
    const std::vector<LogicalProcessor> list = enumerateLogicalProcessors();
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(list.size(), static_cast<size_t>(info.dwNumberOfProcessors));
    for (const LogicalProcessor& p : list) EXPECT_EQ(__builtin_popcountll(p.mask), 1);
}

}  // namespace
