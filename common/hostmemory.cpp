// The key table's own storage in a plug-in: call-scoped host memory, so the
// host releases it whenever the call ends, even when it ends in an error.
#include "gateway.h"
#include "keytable.h"

#ifndef QINDEX_FUNCTION
#error "QINDEX_FUNCTION names the plug-in"
#endif

void* keyTableAlloc(size_t bytes) {
    return mxMalloc(bytes);
}

void keyTableFree(void* block, size_t) {
    mxFree(block);
}

void keyTableOutOfMemory() {
    hostFail(QINDEX_FUNCTION ":outOfMemory", "Out of memory.");
}
