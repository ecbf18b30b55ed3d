// The compiler-specific constructs of the sources, each with a plain
// fallback, so that every C++17 compiler a host's mex command may pick (g++,
// clang, MSVC) builds them. Nothing else in the sources names a builtin or an
// attribute of one compiler but common/platform/atomics.h, the atomic operations
// (tests/abi/check_portable.sh holds them to it).
#pragma once

#include <cstdint>

#if defined(__GNUC__) || defined(__clang__)
// A call always inlined: for the probe of the key table's passes, whose cost
// as a call is as much as the probe itself.
#define QINDEX_ALWAYS_INLINE __attribute__((always_inline)) inline
// Never inlined: for paths taken rarely, kept out of the loops that call them.
#define QINDEX_NOINLINE __attribute__((noinline))
// Fetches the cache line at an address ahead of its use, for reading or for
// writing. Only a hint: the address need not be valid.
#define QINDEX_PREFETCH(address) __builtin_prefetch(address)
#define QINDEX_PREFETCH_WRITE(address) __builtin_prefetch((address), 1)
// Binds calls of a host operation to one version of its name in the host
// library (the Linux host ABI's plain names at libmx version v7.3). It is a
// directive of the ELF assemblers behind g++ and clang, the only compilers
// that build that ABI; the others leave it undefined, so that such a build
// stops at the binding rather than bind the wrong name.
#define QINDEX_SYMVER(name, version) __asm__(".symver " #name "," #name "@" version)
#elif defined(_MSC_VER)
#include <intrin.h>
#define QINDEX_ALWAYS_INLINE __forceinline
#define QINDEX_NOINLINE __declspec(noinline)
#if defined(_M_X64) || defined(_M_IX86)
#define QINDEX_PREFETCH(address) _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0)
#define QINDEX_PREFETCH_WRITE(address) _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0)
#else
#define QINDEX_PREFETCH(address) ((void)(address))
#define QINDEX_PREFETCH_WRITE(address) ((void)(address))
#endif
#else
#define QINDEX_ALWAYS_INLINE inline
#define QINDEX_NOINLINE
#define QINDEX_PREFETCH(address) ((void)(address))
#define QINDEX_PREFETCH_WRITE(address) ((void)(address))
#endif

// True when a type has no destructor to run. A builtin of every compiler
// named above, which works where the C++ library has no <type_traits> (the
// macOS bundles are built against the few C headers the plug-ins need).
#define QINDEX_TRIVIALLY_DESTRUCTIBLE(type) __has_trivial_destructor(type)

// Whether the target keeps a word's most significant byte first; every
// target of the builds keeps its least significant byte first.
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define QINDEX_BIG_ENDIAN 1
#endif

// SSE2, where the target has it: every x86-64 processor does.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QINDEX_HAVE_SSE2 1
#endif

// The number of one bits of a word: the processor's own count where the
// target is known to have one (x86 built with POPCNT, arm64), else the bits
// summed in place, a few shifts, masks and one multiply, inline. Never a
// call: without the instruction, g++'s builtin calls libgcc's __popcountdi2.
inline int qindexPopcount(uint64_t word) {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__POPCNT__) || defined(__aarch64__))
    return __builtin_popcountll(word);
#else
    word = word - ((word >> 1) & 0x5555555555555555u);
    word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((word * 0x0101010101010101u) >> 56);
#endif
}

// The high 64 bits of the 128-bit product of two words: a hash scaled to a
// count, (hash * count) / 2^64, for a count that need not be a power of two.
inline uint64_t qindexMultiplyHigh(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Wide;
    return static_cast<uint64_t>((static_cast<Wide>(a) * b) >> 64);
#elif defined(_MSC_VER) && defined(_M_X64)
    return __umulh(a, b);
#else
    const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const uint64_t low = aLow * bLow;
    const uint64_t middle1 = aHigh * bLow + (low >> 32);
    const uint64_t middle2 = aLow * bHigh + (middle1 & 0xFFFFFFFFu);
    return aHigh * bHigh + (middle1 >> 32) + (middle2 >> 32);
#endif
}
