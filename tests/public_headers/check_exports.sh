#!/usr/bin/env bash
# Every function a shared library exports has a prototype in its public headers, and
# every function those headers declare with C linkage is exported:
#   - a unit that includes every header of INCLUDE_ROOT/veltro/ and takes the address of
#     each function in the library's dynamic symbol table is compiled and linked against
#     the library (an export without a prototype fails to compile; a prototype without C
#     linkage, or of another name, fails to link);
#   - the names the headers declare inside extern "C" are compared with the exports.
#   check_exports.sh LIBRARY INCLUDE_ROOT CXX NM WORK_DIR   (the build's compiler and nm)
set -euo pipefail
library=$1 include_root=$2 cxx=$3 nm=$4 work=$5
mkdir -p "$work"

mapfile -t headers < <(cd "$include_root" && find veltro -name '*.h' | sort)
[ ${#headers[@]} -gt 0 ] || { echo "no headers under $include_root/veltro" >&2; exit 1; }

# T, W or i: functions defined in the library (a version suffix cut off).
mapfile -t exported < <("$nm" -D --defined-only "$library" | awk '$2 ~ /^[TWi]$/ { sub(/@.*/, "", $3); print $3 }' | sort -u)
[ ${#exported[@]} -gt 0 ] || { echo "$library exports no function" >&2; exit 1; }

# The first name before a '(' in each statement of an extern "C" block or declaration,
# comments removed.
mapfile -t declared < <(cd "$include_root" && cat "${headers[@]}" | sed -e 's://.*$::' | tr '\n' ' ' |
  sed -e 's:/\*[^*]*\*/::g' | grep -oE 'extern "C" *(\{[^}]*\}|[^;{]*;)' |
  sed -e 's/^extern "C" *{\{0,1\}//' -e 's/}$//' | tr ';' '\n' |
  sed -nE 's/^[^(]*[^A-Za-z0-9_(]([A-Za-z_][A-Za-z0-9_]*) *\(.*/\1/p' | sort -u)

failed=0
missing=$(comm -23 <(printf '%s\n' "${declared[@]}") <(printf '%s\n' "${exported[@]}"))
if [ -n "$missing" ]; then
  echo "declared in $include_root/veltro but not exported by $library:" >&2
  echo "$missing" >&2
  failed=1
fi

unit=$work/exports_have_prototypes.cpp
{
  printf '#include "%s"\n' "${headers[@]}"
  echo 'void* kExports[] = {'
  printf '    reinterpret_cast<void*>(&%s),\n' "${exported[@]}"
  echo '};'
} >"$unit"
if ! "$cxx" -std=c++17 -fPIC -shared -I"$include_root" "$unit" "$library" -Wl,--no-undefined \
     -o "$work/exports_have_prototypes.so" 2>"$work/compiler.log"; then
  echo "exported by $library without a usable prototype in $include_root/veltro (the compiler's words):" >&2
  grep -E "error|undefined reference" "$work/compiler.log" >&2 || cat "$work/compiler.log" >&2
  failed=1
fi

[ $failed -eq 0 ] && echo "${#exported[@]} exports, each declared in $include_root/veltro"
exit $failed
