// The console lines of a threaded pass, in the order one thread prints them:
// each chunk of the input counts the bytes of its lines, the caller sums the
// counts into where each chunk's lines start, the block of lines is taken
// between two parallel regions (where no thread runs), each chunk writes its
// own lines at its start, and the caller prints the block at once. A quiet
// call's console prints nothing (printsNothing): its passes then count,
// format and take nothing for lines at all.
#pragma once

#include <cstddef>

#include "platform/threads.h"

// Whether a console prints nothing (a quiet call's): its lines need no
// counting, formatting or block. Asked with a null pointer of the console's
// type.
template <class Console>
constexpr auto printsNothing(const Console*) -> decltype(bool(Console::kPrintsNothing)) {
    return Console::kPrintsNothing;
}
constexpr bool printsNothing(const void*) { return false; }

struct ChunkLines {
    size_t chunks;
    size_t* starts;  // chunks + 1: each chunk's bytes, then where its lines start
    size_t total;
    char* block;

    // Over the caller's room for chunks + 1 counts.
    ChunkLines(size_t chunkCount, size_t* room) : chunks(chunkCount), starts(room), total(0), block(nullptr) {}

    void count(size_t c, size_t bytes) { starts[c] = bytes; }

    // The counts become starts; returns the bytes of all lines.
    size_t sum() {
        total = 0;
        for (size_t c = 0; c < chunks; ++c) {
            const size_t bytes = starts[c];
            starts[c] = total;
            total += bytes;
        }
        starts[chunks] = total;
        return total;
    }

    size_t bytesOf(size_t c) const { return starts[c + 1] - starts[c]; }
    char* at(size_t c) const { return block + starts[c]; }

    // Takes the block for every line, on the caller's thread, where no
    // thread runs.
    template <class Memory>
    void take(Memory& memory) {
        block = total ? static_cast<char*>(memory.take(total)) : nullptr;
    }

    // Gives the block back.
    template <class Memory>
    void give(Memory& memory) {
        if (block) memory.give(block);
        block = nullptr;
    }

    // Prints every line, in chunk order, and gives the block back. A stopped
    // call (callStopped) prints none: its lines may be unfinished.
    template <class Console, class Memory>
    void print(Console& console, Memory& memory) {
        if (block && !callStopped()) console.write(block, total);
        give(memory);
    }
};
