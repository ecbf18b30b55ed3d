// The atomic operations of the sources, the one layer of them: load, store,
// exchange, compare-exchange and fetch-add, -sub, -or and -and on plain words
// of 4 or 8 bytes, with the memory orders of C++11, and Atomic<T>, a word
// that is only ever read and written through them.
//
// They are the __atomic builtins of g++ and clang, which every build here
// uses and which work where the C++ library has no <atomic> (the macOS
// bundles are built against a few C headers). MSVC, which a host's mex may
// pick, takes its _Interlocked compare-exchange, a full barrier, for every
// operation, whatever the order asked. No other compiler builds the threads.
// Like common/platform/compiler.h, this file may name the constructs of one compiler
// (tests/abi/check_portable.sh).
#pragma once

#if defined(__GNUC__) || defined(__clang__)
enum AtomicOrder : int {
    kAtomicRelaxed = __ATOMIC_RELAXED,
    kAtomicAcquire = __ATOMIC_ACQUIRE,
    kAtomicRelease = __ATOMIC_RELEASE,
    kAtomicAcqRel = __ATOMIC_ACQ_REL,
    kAtomicSeqCst = __ATOMIC_SEQ_CST,
};

template <class T>
inline T atomicLoad(const T* word, AtomicOrder order) {
    return __atomic_load_n(word, order);
}
template <class T>
inline void atomicStore(T* word, T value, AtomicOrder order) {
    __atomic_store_n(word, value, order);
}
template <class T>
inline T atomicExchange(T* word, T value, AtomicOrder order) {
    return __atomic_exchange_n(word, value, order);
}
// Sets *word to desired when it holds expected; else sets expected to what
// it holds. True when it swapped.
template <class T>
inline bool atomicCompareExchange(T* word, T& expected, T desired, AtomicOrder order) {
    const AtomicOrder failure =
        order == kAtomicAcqRel ? kAtomicAcquire : order == kAtomicRelease ? kAtomicRelaxed : order;
    return __atomic_compare_exchange_n(word, &expected, desired, false, order, failure);
}
template <class T>
inline T atomicFetchAdd(T* word, T value, AtomicOrder order) {
    return __atomic_fetch_add(word, value, order);
}
template <class T>
inline T atomicFetchSub(T* word, T value, AtomicOrder order) {
    return __atomic_fetch_sub(word, value, order);
}
template <class T>
inline T atomicFetchOr(T* word, T value, AtomicOrder order) {
    return __atomic_fetch_or(word, value, order);
}
template <class T>
inline T atomicFetchAnd(T* word, T value, AtomicOrder order) {
    return __atomic_fetch_and(word, value, order);
}
#elif defined(_MSC_VER)
#include <intrin.h>

enum AtomicOrder : int { kAtomicRelaxed, kAtomicAcquire, kAtomicRelease, kAtomicAcqRel, kAtomicSeqCst };

// What *word held, having set it to desired if it held expected.
template <class T>
inline T atomicSwapIf(T* word, T expected, T desired) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "an atomic word has 4 or 8 bytes");
    if constexpr (sizeof(T) == 4)
        return static_cast<T>(_InterlockedCompareExchange(reinterpret_cast<volatile long*>(word),
                                                          static_cast<long>(desired), static_cast<long>(expected)));
    else
        return static_cast<T>(_InterlockedCompareExchange64(reinterpret_cast<volatile long long*>(word),
                                                            static_cast<long long>(desired),
                                                            static_cast<long long>(expected)));
}
// Sets *word to next(what it holds), in one step; returns what it held.
template <class T, class Next>
inline T atomicUpdate(T* word, Next next) {
    T held = atomicSwapIf(word, T(0), T(0));
    for (;;) {
        const T seen = atomicSwapIf(word, held, next(held));
        if (seen == held) return held;
        held = seen;
    }
}

template <class T>
inline T atomicLoad(const T* word, AtomicOrder) {
    return atomicSwapIf(const_cast<T*>(word), T(0), T(0));
}
template <class T>
inline T atomicExchange(T* word, T value, AtomicOrder) {
    return atomicUpdate(word, [value](T) { return value; });
}
template <class T>
inline void atomicStore(T* word, T value, AtomicOrder order) {
    atomicExchange(word, value, order);
}
template <class T>
inline bool atomicCompareExchange(T* word, T& expected, T desired, AtomicOrder) {
    const T seen = atomicSwapIf(word, expected, desired);
    if (seen == expected) return true;
    expected = seen;
    return false;
}
template <class T>
inline T atomicFetchAdd(T* word, T value, AtomicOrder) {
    return atomicUpdate(word, [value](T held) { return static_cast<T>(held + value); });
}
template <class T>
inline T atomicFetchSub(T* word, T value, AtomicOrder) {
    return atomicUpdate(word, [value](T held) { return static_cast<T>(held - value); });
}
template <class T>
inline T atomicFetchOr(T* word, T value, AtomicOrder) {
    return atomicUpdate(word, [value](T held) { return static_cast<T>(held | value); });
}
template <class T>
inline T atomicFetchAnd(T* word, T value, AtomicOrder) {
    return atomicUpdate(word, [value](T held) { return static_cast<T>(held & value); });
}
#else
#error "common/platform/atomics.h: no atomic operations on plain words for this compiler"
#endif

// A word shared between threads, read and written only through the
// operations above.
template <class T>
class Atomic {
public:
    constexpr Atomic() : value_() {}
    constexpr explicit Atomic(T value) : value_(value) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    T load(AtomicOrder order) const { return atomicLoad(&value_, order); }
    void store(T value, AtomicOrder order) { atomicStore(&value_, value, order); }
    T exchange(T value, AtomicOrder order) { return atomicExchange(&value_, value, order); }
    T fetchAdd(T value, AtomicOrder order) { return atomicFetchAdd(&value_, value, order); }
    T fetchSub(T value, AtomicOrder order) { return atomicFetchSub(&value_, value, order); }
    bool compareExchange(T& expected, T desired, AtomicOrder order) {
        return atomicCompareExchange(&value_, expected, desired, order);
    }

private:
    T value_;
};
