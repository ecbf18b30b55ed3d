/* sysconf, for the processors a call may use (macOS's number of its
   _SC_NPROCESSORS_ONLN), and usleep, for the threads' test hook that holds
   a worker back. */
#ifndef QINDEX_MACOS_UNISTD_H
#define QINDEX_MACOS_UNISTD_H
#ifdef __cplusplus
extern "C" {
#endif
#define _SC_NPROCESSORS_ONLN 58
long sysconf(int name);
int usleep(unsigned int microseconds);
#ifdef __cplusplus
}
#endif
#endif
