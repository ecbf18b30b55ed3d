// The key table's own storage in host-less tests and benchmarks: plain heap
// blocks, counted, with the nth allocation made to fail on request.
#pragma once

#include <cstddef>
#include <cstdint>

// What keyTableOutOfMemory throws here, where no host ends the call.
struct TableOutOfMemory {};

namespace tablememory {

// Blocks taken and not yet freed.
size_t liveBlocks();
// Makes the nth allocation from now (1-based) fail; 0 lets all succeed.
void failAllocation(uint64_t nth);
// Allocations since the last failAllocation.
uint64_t countedAllocations();
// Frees every live block, as a host does when a call ends.
void releaseAll();
// The most bytes live at once since the last resetPeakBytes (or the start).
void resetPeakBytes();
size_t peakBytes();

}  // namespace tablememory
