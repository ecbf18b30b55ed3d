/* sched_yield, for the plug-ins' waiting threads. */
#ifndef QINDEX_MACOS_SCHED_H
#define QINDEX_MACOS_SCHED_H
#ifdef __cplusplus
extern "C" {
#endif
int sched_yield(void);
#ifdef __cplusplus
}
#endif
#endif
