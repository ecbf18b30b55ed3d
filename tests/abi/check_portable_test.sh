#!/usr/bin/env bash
# check_portable.sh against planted lines: a copy of the sources, with one
# line a case added to a function's entry point, must fail naming that line
# when the line uses a construct of one compiler, and pass when it does not
# (our own names for the constructs, standard C++, the words in comments).
#
#   check_portable_test.sh SOURCEDIR
set -euo pipefail
shopt -s inherit_errexit
source_dir=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folders=$(awk '!/^[ \t]*(#|$)/ { print $2 }' "$source_dir/functions.txt" | sort -u)
cp "$source_dir/functions.txt" "$work/"
for folder in common $folders; do
    cp -r "$source_dir/$folder" "$work/"
done
first=$(awk '!/^[ \t]*(#|$)/ { print $1 "/" $2; exit }' "$source_dir/functions.txt")
relative=${first#*/}/${first%/*}.cpp
target=$work/$relative
lines=$(wc -l <"$target")
cp "$target" "$work/original"

# verdict|line
cases=(
    'fails|inline int f(int x) { return __builtin_expect(x, 0); }'
    'fails|__attribute__((noinline)) void g();'
    'fails|[[gnu::always_inline]] inline void h() {}'
    'fails|[[ clang::noinline ]] void h2();'
    'fails|__asm__(".symver a,a@v1");'
    'fails|inline void i() { asm ("nop"); }'
    'fails|__declspec(noinline) void j();'
    'fails|__forceinline void k() {}'
    'fails|static_assert(__has_trivial_destructor(int), "");'
    'fails|inline auto l(int x) -> __typeof__(x) { return x; }'
    'fails|#pragma GCC optimize("O3")'
    '  fails|  #  pragma clang diagnostic push'
    'fails|#pragma warning(disable : 4996)'
    'fails|#if defined(__GNUC__)'
    'fails|#ifdef _MSC_VER'
    'fails|#if defined(__SSE2__) || defined(_M_X64)'
    'fails|#ifdef __aarch64__'
    'fails|inline void m(const char* p) { _mm_prefetch(p, 3); }'
    'fails|int n; /* a comment */ int o = __builtin_popcount(7);'
    'fails|inline int u(int* x) { return __atomic_load_n(x, __ATOMIC_ACQUIRE); }'
    'fails|inline long v(long* x) { return _InterlockedCompareExchange(x, 1, 0); }'
    'passes|QINDEX_ALWAYS_INLINE int p(int x) { return x; }'
    'passes|inline void q(const int* x) { QINDEX_PREFETCH(x); }'
    'passes|[[noreturn]] void r();'
    'passes|[[nodiscard]] int s();'
    'passes|#if __has_include(<cstring>)'
    'passes|#pragma once'
    'passes|// __builtin_prefetch lives in compiler.h, as QINDEX_PREFETCH'
    'passes|int t; /* not __attribute__((packed)) here */'
    'passes|int assembly = 0, asmx = 1;'
    'passes|inline unsigned w(unsigned* x) { return atomicLoad(x, kAtomicAcquire); }'
)

status=0
for case in "${cases[@]}"; do
    verdict=${case%%|*}
    verdict=${verdict// /}
    line=${case#*|}
    cp "$work/original" "$target"
    # A line of its own; a preprocessor line gets its closing #endif.
    printf '%s\n' "$line" >>"$target"
    [[ $line =~ ^[[:space:]]*#[[:space:]]*if ]] && printf '#endif\n' >>"$target"
    if output=$(bash "$here/check_portable.sh" "$work"); then
        result=passes
    else
        result=fails
    fi
    if [ "$result" != "$verdict" ]; then
        echo "FAIL: check_portable.sh $result on: $line"
        echo "$output"
        status=1
    elif [ "$result" = fails ] && ! grep -qF "$relative:$((lines + 1)): " <<<"$output"; then
        echo "FAIL: check_portable.sh fails on: $line, but names another line:"
        echo "$output"
        status=1
    fi
done
# A construct opened inside a comment block spanning lines is not read.
cp "$work/original" "$target"
printf '/* a comment\n   __attribute__((cold)) is not used\n*/ int u;\n' >>"$target"
if ! output=$(bash "$here/check_portable.sh" "$work"); then
    echo "FAIL: check_portable.sh reads a comment over several lines:"
    echo "$output"
    status=1
fi
((status == 0)) && echo "ok: check_portable.sh tells ${#cases[@]} planted lines apart, and skips comments"
exit $status
