/* The few POSIX thread operations and types the plug-ins' pool of threads
   uses, as macOS declares them for both of its 64-bit architectures (x86-64
   and arm64 share these layouts): each type an opaque block behind a
   signature word, the static initialisers setting only the signature. */
#ifndef QINDEX_MACOS_PTHREAD_H
#define QINDEX_MACOS_PTHREAD_H
#ifdef __cplusplus
extern "C" {
#endif
struct _opaque_pthread_t;
typedef struct _opaque_pthread_t* pthread_t;
typedef struct {
    long __sig;
    char __opaque[56];
} pthread_attr_t;
typedef struct {
    long __sig;
    char __opaque[56];
} pthread_mutex_t;
typedef struct {
    long __sig;
    char __opaque[40];
} pthread_cond_t;
#define PTHREAD_MUTEX_INITIALIZER {0x32AAABA7, {0}}
#define PTHREAD_COND_INITIALIZER {0x3CB0B1BB, {0}}
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument);
int pthread_join(pthread_t thread, void** result);
int pthread_mutex_lock(pthread_mutex_t* mutex);
int pthread_mutex_unlock(pthread_mutex_t* mutex);
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex);
int pthread_cond_broadcast(pthread_cond_t* condition);
int pthread_cond_signal(pthread_cond_t* condition);
#ifdef __cplusplus
}
#endif
#endif
