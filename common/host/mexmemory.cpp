// The key table's own storage in a plug-in: call-scoped host memory, so the
// host releases it whenever the call ends, even when it ends in an error.
#include "host/mexhost.h"
#include "table/keytable.h"

#ifndef QINDEX_FUNCTION
#error "QINDEX_FUNCTION names the plug-in"
#endif

// The bytes of the key table's last block the host did not give, for its
// out-of-memory error; 0 when its size could not even be told. (A host that
// cannot give a block most often ends the call itself.)
static size_t tableBytesRefused = 0;

void* keyTableAlloc(size_t bytes) {
    // The host ends the call when it has no memory: the lines before go first.
    hostConsoleFlush();
    hostAfford(bytes, 1);
    void* block = mxMalloc(bytes);
    if (!block) tableBytesRefused = bytes;
    return block;
}

void keyTableFree(void* block, size_t) {
    mxFree(block);
}

void keyTableOutOfMemory() {
    const double bytes = static_cast<double>(tableBytesRefused);
    tableBytesRefused = 0;
    hostFailOutOfMemory(bytes);
}
