/* sysconf, for the processors a call may use; macOS's number of its
   _SC_NPROCESSORS_ONLN. */
#ifndef QINDEX_MACOS_UNISTD_H
#define QINDEX_MACOS_UNISTD_H
#ifdef __cplusplus
extern "C" {
#endif
#define _SC_NPROCESSORS_ONLN 58
long sysconf(int name);
#ifdef __cplusplus
}
#endif
#endif
