#!/usr/bin/env bash
# An install of its own, with WORK/prefix as CMAKE_INSTALL_PREFIX, built from the source
# tree into WORK/build (kept between runs, so a rerun only rebuilds what changed).
#   staged_install.sh build WORK SOURCE_DIR OBJECTS_FROM launcher=[LAUNCHER] CMAKE_ARGS...
#       configures, builds and installs; the backend and its dll.d entry go under the
#       prefix too, and a trial install refuses any file outside WORK. Keeps the
#       manifest as WORK/manifest. The objects that do not hold the folders come from the
#       build OBJECTS_FROM (a build of the Unix Makefiles generator) where it has them
#       (reuse_objects.sh); LAUNCHER, where given, compiles the others.
#   staged_install.sh layout WORK FILE...
#       the prefix holds exactly FILE... (paths below it), and the manifest lists them.
#   staged_install.sh scan WORK DRIVER_SUBDIR MODEL...
#       scanimage finds the backend and the model file in the staged tree, lists one
#       scanner of each MODEL, and opening one loads its driver and the image library
#       from the staged driver folder. Runs against the emulator (its environment, which
#       names the front end's path in SCANIMAGE).
#   staged_install.sh destdir WORK
#       DESTDIR=WORK/destdir puts the same files below WORK/destdir and nothing else.
#   staged_install.sh uninstall WORK
#       removing the files of the manifest leaves no file under the prefix.
# CMAKE names the cmake the configure ran (the test entries set it): the build and the
# installs never take one from the PATH.
set -euo pipefail
mode=$1
work=$2
shift 2
prefix=$work/prefix
manifest=$work/manifest

fail() { echo "$*" >&2; exit 1; }
cmake() { "${CMAKE:?CMAKE names the cmake to run}" "$@"; }
# Files and links below a folder, as paths relative to it, sorted.
files_below() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }

case $mode in
build)
  source_dir=$1
  objects_from=$(cd "$2" && pwd -P)
  launcher=${3#launcher=}
  shift 3
  rm -rf "$prefix" "$work/destdir" "$manifest"
  mkdir -p "$work/build"
  # The launcher is always given, empty without one, so that a kept build folder does not
  # go on with the launcher of an earlier run.
  cmake -S "$source_dir" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPELVOX_SANE_BACKEND_DIR="$prefix/lib/sane" -DPELVOX_SANE_DLL_D_DIR="$prefix/etc/sane.d/dll.d" \
    -DPELVOX_BUILD_TESTS=OFF -DPELVOX_BUILD_BENCH=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" "$@"
  sh "$(dirname "$0")/reuse_objects.sh" "$objects_from" "$(cd "$work/build" && pwd -P)"
  cmake --build "$work/build" -j "${PELVOX_STAGED_BUILD_JOBS:-4}"
  # A trial into a DESTDIR first: nothing may land outside WORK, whatever the arguments.
  DESTDIR=$work/trial cmake --install "$work/build" >/dev/null
  outside=$(files_below "$work/trial" | grep -v "^${prefix#/}/" || true)
  rm -rf "$work/trial"
  [ -z "$outside" ] || fail "the install would write outside $prefix: $outside"
  cmake --install "$work/build"
  cp "$work/build/install_manifest.txt" "$manifest"
  ;;

layout)
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  diff <(echo "$expected") <(files_below "$prefix") || fail "the prefix holds other files than expected"
  diff <(echo "$expected") <(sed "s|^$prefix/||" "$manifest" | LC_ALL=C sort) ||
    fail "the manifest lists other files than the prefix holds"
  echo "$prefix holds the $# expected files"
  ;;

scan)
  driver_dir=$prefix/$1/
  shift
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # Image copies of debug runs go into $HOME/KZ_LOG.
  export HOME=$scratch
  export LD_LIBRARY_PATH="$prefix/lib/sane${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  list() { "$SCANIMAGE" -L 2>"$scratch/stderr" || { cat "$scratch/stderr" >&2; fail "scanimage -L failed"; }; }

  # The SANE loader reads the staged dll.d entry; the backend reads the staged model file.
  export SANE_CONFIG_DIR=$prefix/etc/sane.d
  devices=$(list)
  echo "$devices"
  for model in "$@"; do
    grep -q " $model Scanner$" <<<"$devices" || fail "no $model scanner listed"
  done
  [ "$(grep -c '^device ' <<<"$devices")" -eq $# ] || fail "expected $# scanners"

  # Without the model file in SANE_CONFIG_DIR, the backend's own configuration folder.
  echo "pelvox_adv" > "$scratch/dll.conf"
  SANE_CONFIG_DIR=$scratch list | grep -q '^device ' || fail "the compiled-in model file folder is not the staged one"

  # "device `NAME' is a VENDOR MODEL Scanner"
  while read -r line; do
    name=$(cut -d"'" -f1 <<<"${line#*\`}")
    model=$(awk '{print $(NF-1)}' <<<"$line")
    SANE_DEBUG_PELVOX_ADV=2 "$SCANIMAGE" -A -d "$name" >/dev/null 2>"$scratch/open" ||
      { cat "$scratch/open" >&2; fail "scanimage -A -d $name failed"; }
    for loaded in "LLD Path = $driver_dir${model}_x64.so.1.0" "Veltro Path = ${driver_dir}libVeltro.so.0.0.0_x64_pelvox"; do
      grep -qF "$loaded" "$scratch/open" || { grep -F Path "$scratch/open" >&2; fail "$name: expected $loaded"; }
    done
    echo "$name loaded its driver and the image library from $driver_dir"
  done <<<"$devices"
  ;;

destdir)
  destdir=$work/destdir
  rm -rf "$destdir"
  DESTDIR=$destdir cmake --install "$work/build" >/dev/null
  diff <(sed "s|^|${prefix#/}/|" <(files_below "$prefix")) <(files_below "$destdir") ||
    fail "DESTDIR holds other files than the prefix"
  echo "DESTDIR staged the same $(files_below "$destdir" | wc -l) files below $destdir"
  ;;

uninstall)
  [ -s "$manifest" ] || fail "no manifest: the staged install did not run"
  xargs -d '\n' rm -f -- < "$manifest"
  left=$(files_below "$prefix")
  [ -z "$left" ] || fail "left behind: $left"
  echo "removing the manifest's files left no file under $prefix"
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
