#!/usr/bin/env bash
# Each header of INCLUDE_ROOT/veltro/ compiles alone, as the only include of a unit,
# as C (C99 and C11) and as C++11, with every warning an error (the build compiles
# each as C++17, public_headers_alone):
#   check_compile_alone.sh INCLUDE_ROOT WORK_DIR CC CXX [CC CXX ...]
# Each pair of compilers is tried; every header that fails is named with the compiler's
# first words.
set -euo pipefail
include_root=$1 work=$2
shift 2
mkdir -p "$work"

mapfile -t headers < <(cd "$include_root" && find veltro -name '*.h' | sort)
[ ${#headers[@]} -gt 0 ] || { echo "no headers under $include_root/veltro" >&2; exit 1; }

flags=(-Wall -Wextra -pedantic -Werror -I"$include_root" -fsyntax-only)
failed=0
try() {  # compiler standard extension header
    local unit=$work/alone.$3
    printf '#include "%s"\n' "$4" >"$unit"
    if ! "$1" -std="$2" "${flags[@]}" -x "$([ "$3" = c ] && echo c || echo c++)" "$unit" >"$work/compiler.log" 2>&1; then
        echo "$4 fails alone with $(basename "$1") -std=$2:" >&2
        grep -m 3 -E "error" "$work/compiler.log" >&2 || head -n 3 "$work/compiler.log" >&2
        failed=1
    fi
}
compilers=0
while [ $# -ge 2 ]; do
    for h in "${headers[@]}"; do
        try "$1" c99 c "$h"
        try "$1" c11 c "$h"
        try "$2" c++11 cpp "$h"
    done
    compilers=$((compilers + 1))
    shift 2
done
[ $compilers -gt 0 ] || { echo "no compilers given" >&2; exit 1; }

[ $failed -eq 0 ] && echo "${#headers[@]} headers, each alone as C99, C11 and C++11 with $compilers pair(s) of compilers"
exit $failed
