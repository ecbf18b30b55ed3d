// The memory of an .oct plug-in's call, and the key table's storage hooks on
// it. Blocks are plain malloc blocks, each linked into the running call's list
// behind a small header, so that the call's end frees every block the table
// did not release itself (the table stops halfway when an error ends the call).
#include <cstdlib>
#include <limits>

#include "keytable.h"
#include "octgateway.h"

// The header in front of every block; its size keeps the block aligned as
// malloc aligns.
struct alignas(std::max_align_t) OctCallMemory::Block {
    Block* prev;
    Block* next;
};

namespace {

// The call that is running: set by its OctCallMemory for the length of the
// call and put back after, so nothing stays from one call to the next.
OctCallMemory* running = nullptr;

[[noreturn]] void outOfMemory() {
    octFail(QINDEX_FUNCTION ":outOfMemory", "Out of memory.");
}

}  // namespace

OctCallMemory::OctCallMemory() : outer_(running) {
    running = this;
}

OctCallMemory::~OctCallMemory() {
    while (blocks_) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
    running = outer_;
}

void* OctCallMemory::take(size_t bytes) {
    if (bytes > std::numeric_limits<size_t>::max() - sizeof(Block)) return nullptr;
    return hold(static_cast<Block*>(std::malloc(sizeof(Block) + bytes)));
}

void* OctCallMemory::hold(Block* block) {
    if (!block) return nullptr;
    block->prev = nullptr;
    block->next = blocks_;
    if (blocks_) blocks_->prev = block;
    blocks_ = block;
    return block + 1;
}

void OctCallMemory::give(void* data) {
    if (!data) return;
    Block* block = static_cast<Block*>(data) - 1;
    if (block->prev) {
        block->prev->next = block->next;
    } else {
        blocks_ = block->next;
    }
    if (block->next) block->next->prev = block->prev;
    std::free(block);
}

void* OctCallMemory::zeroed(size_t count, size_t size) {
    // count times size must not wrap; 0 elements still get a block.
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size) outOfMemory();
    const size_t bytes = count * size;
    if (bytes > std::numeric_limits<size_t>::max() - sizeof(Block)) outOfMemory();
    // calloc, not malloc and a fill: large blocks come zeroed from the system.
    void* data = hold(static_cast<Block*>(std::calloc(1, sizeof(Block) + bytes)));
    if (!data) outOfMemory();
    return data;
}

void* keyTableAlloc(size_t bytes) {
    return running ? running->take(bytes) : nullptr;
}

void keyTableFree(void* block, size_t) {
    if (running) running->give(block);
}

void keyTableOutOfMemory() {
    outOfMemory();
}
