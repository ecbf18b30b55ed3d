/* The one C formatting function the plug-ins call, as the macOS C library
   provides it. */
#ifndef QINDEX_MACOS_STDIO_H
#define QINDEX_MACOS_STDIO_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
int snprintf(char* to, size_t size, const char* format, ...);
#ifdef __cplusplus
}
#endif
#endif
