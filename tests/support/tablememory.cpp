#include "tablememory.h"

#include <cstdlib>
#include <unordered_set>

#include "table/keytable.h"

namespace {

struct Blocks {
    std::unordered_set<void*> live;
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
    if (++b.counted == b.failAt) return nullptr;
    void* block = std::malloc(bytes);
    if (block) b.live.insert(block);
    return block;
}

void keyTableFree(void* block, size_t) {
    blocks().live.erase(block);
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
    for (void* block : blocks().live) std::free(block);
    blocks().live.clear();
}

}  // namespace tablememory
