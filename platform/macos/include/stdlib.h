/* The few C library functions the plug-ins refer to. */
#ifndef QINDEX_MACOS_STDLIB_H
#define QINDEX_MACOS_STDLIB_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
void* malloc(size_t bytes);
void free(void* block);
void exit(int status) __attribute__((noreturn));
void abort(void) __attribute__((noreturn));
double strtod(const char* text, char** end);
char* getenv(const char* name);
#ifdef __cplusplus
}
#endif
#endif
