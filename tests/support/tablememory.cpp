/*
 * Hands out malloc blocks and records their sizes in one shared static record. keyTableAlloc adds
 * each block and raises the peak, and keyTableFree and releaseAll take blocks out again.
 * failAllocation restarts the count that picks the failing call.
 */
#include "tablememory.h"

#include <cstdlib>
#include <unordered_map>

#include "table/keytable.h"

namespace {

struct Blocks {
    std::unordered_map<void*, size_t> live;  // each block's bytes
    size_t liveBytes = 0;
    size_t peakBytes = 0;
    uint64_t counted = 0;
    uint64_t failAt = 0;
};

Blocks& blocks() {
    static Blocks all;
    return all;
}

}  // namespace

void* keyTableAlloc(size_t bytes) {
    Blocks& b = blocks();
    // Counting comes before comparing, so the first call is 1 and a failAt of 0 matches none; with
    // failAt 2, the second call fails and the third succeeds.
    if (++b.counted == b.failAt) return nullptr;
    void* block = std::malloc(bytes);
    if (block) {
        b.live.emplace(block, bytes);
        b.liveBytes += bytes;
        if (b.liveBytes > b.peakBytes) b.peakBytes = b.liveBytes;
    }
    return block;
}

void keyTableFree(void* block, size_t) {
    Blocks& b = blocks();
    // The recorded size is subtracted, since the size argument is ignored.
    const auto held = b.live.find(block);
    if (held != b.live.end()) {
        b.liveBytes -= held->second;
        b.live.erase(held);
    }
    std::free(block);
}

void keyTableOutOfMemory() {
    throw TableOutOfMemory{};
}

namespace tablememory {

size_t liveBlocks() { return blocks().live.size(); }

void failAllocation(uint64_t nth) {
    blocks().failAt = nth;
    blocks().counted = 0;
}

uint64_t countedAllocations() { return blocks().counted; }

void releaseAll() {
    for (const auto& block : blocks().live) std::free(block.first);
    blocks().live.clear();
    blocks().liveBytes = 0;
}

// Blocks still live count towards the new peak, so it restarts from their bytes, not 0.
void resetPeakBytes() { blocks().peakBytes = blocks().liveBytes; }

size_t peakBytes() { return blocks().peakBytes; }

}  // namespace tablememory
