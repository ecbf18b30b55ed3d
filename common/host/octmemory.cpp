// The memory of an .oct plug-in's call, and the key table's storage hooks on
// it. Blocks are plain malloc blocks, each linked into the running call's list
// behind a small header, so that the call's end frees every block the table
// did not release itself (the table stops halfway when an error ends the call).
#include <cstdlib>
#include <cstring>
#include <limits>

#include "table/keytable.h"
#include "host/octhost.h"

// The header in front of every block; its size keeps the block aligned as
// malloc aligns.
struct alignas(std::max_align_t) OctCallMemory::Block {
    Block* prev;
    Block* next;
};

namespace {

// A block of at least this many bytes starts on a boundary of it, so that
// where the system backs memory with huge pages unasked, a large table gets
// them whole. They are never asked for (madvise): where the system has
// none free, it would compact memory for one at the first touch of each, and
// a call after other work (the built-in's, say) took two to three times as
// long as without.
constexpr size_t kHugePageBytes = size_t{2} << 20;

// malloc's block for a call of this many bytes, header included; not zeroed.
void* allocate(size_t bytes) {
    if (bytes < kHugePageBytes) return std::malloc(bytes);
    void* block = nullptr;
    if (posix_memalign(&block, kHugePageBytes, bytes) != 0) return nullptr;
    return block;
}

// The call that is running: set by its OctCallMemory for the length of the
// call and put back after, so nothing stays from one call to the next.
OctCallMemory* running = nullptr;

// The bytes of the key table's last block that could not be had, for its
// out-of-memory error; 0 when its size could not even be told.
size_t tableBytesRefused = 0;

// Ends the call for want of memory, saying how much was asked for: `count`
// elements of `size` bytes, or, with size 0, that many bytes; count 0 when
// the amount could not be told.
[[noreturn]] void outOfMemory(double count, double size) {
    MessageText m;
    m.add("Out of memory: ");
    if (count == 0) {
        m.add("the key table would be larger than memory can hold.");
    } else {
        const double bytes = size == 0 ? count : count * size;
        m.add("a block of ").bytes(bytes).add(" could not be had.");
    }
    octFail(QINDEX_FUNCTION ":outOfMemory", m.text());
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
    return hold(static_cast<Block*>(allocate(sizeof(Block) + bytes)));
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
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size)
        outOfMemory(static_cast<double>(count), static_cast<double>(size));
    const size_t bytes = count * size;
    if (bytes > std::numeric_limits<size_t>::max() - sizeof(Block))
        outOfMemory(static_cast<double>(bytes), 0);
    // calloc, not malloc and a fill: a large block comes as fresh pages,
    // zeroed by the system when first touched, so a work block of which a
    // call touches a part costs only that part.
    void* data = hold(static_cast<Block*>(std::calloc(1, sizeof(Block) + bytes)));
    if (!data) outOfMemory(static_cast<double>(bytes), 0);
    return data;
}

void* keyTableAlloc(size_t bytes) {
    void* block = running ? running->take(bytes) : nullptr;
    if (!block) tableBytesRefused = bytes;
    return block;
}

void keyTableFree(void* block, size_t) {
    if (running) running->give(block);
}

void keyTableOutOfMemory() {
    const size_t bytes = tableBytesRefused;
    tableBytesRefused = 0;
    outOfMemory(static_cast<double>(bytes), 0);
}
