/* The few C string and memory functions the plug-ins call, as the macOS C
   library provides them. */
#ifndef QINDEX_MACOS_STRING_H
#define QINDEX_MACOS_STRING_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
size_t strlen(const char* text);
int strcmp(const char* a, const char* b);
int memcmp(const void* a, const void* b, size_t bytes);
void* memcpy(void* to, const void* from, size_t bytes);
void* memmove(void* to, const void* from, size_t bytes);
void* memset(void* block, int value, size_t bytes);
char* strncpy(char* to, const char* from, size_t limit);
void bzero(void* block, size_t bytes);
#ifdef __cplusplus
}
#endif
#endif
