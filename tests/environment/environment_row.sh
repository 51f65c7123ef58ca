#!/usr/bin/env bash
# One row of the table of process environments: the page scanned by env_front_end in the
# row's environment must equal the page scanned in a plain one, the front end must find
# no stack descriptor where it looks (see env_front_end.cpp), and nothing may be written
# outside the folders the row names: the working folder keeps exactly what it held.
#   environment_row.sh ROW FRONT_END MODEL_FILE BACKEND_DIR DRIVER_DIR VELTRO_DIR
# ROW_from_tmp runs ROW with the front end, the libraries and the row's folder copied
# under a folder in /tmp whose name holds blanks and characters a shell takes for its own:
# a row must not depend on where the build lives.
# Exit 77 (skipped) when the row's environment cannot be had here, saying why.
# Paths are passed as arguments, never through eval: a folder's name may hold anything.
set -euo pipefail
row=$1 front_end=$(realpath "$2") model_file=$3 backend_dir=$4 driver_dir=$5 veltro_dir=$6
base_library_path=${LD_LIBRARY_PATH:-}

place=$PWD copied_build=""
if [[ $row == *_from_tmp ]]; then
  row=${row%_from_tmp}
  # (No ':' or ';': the loader's search path splits there.)
  place=$(mktemp -d "/tmp/pelvox env row 'q' \"d\" \$HOME &(x)*.XXXXXX")
  copied_build=1
fi
work=$(mktemp -d "$place/row.XXXXXX")
# KEEP=1 keeps the row's folder for a look after a failure.
cleanup() {
  [ -z "${KEEP:-}" ] || return 0
  rm -rf "$work"
  [ -z "$copied_build" ] || rm -rf "$place"
}
trap cleanup EXIT
mkdir -m 700 "$work/conf" "$work/home" "$work/cwd" "$work/out" "$work/lib" "$work/tmp"

skip() { echo "skipped: $*"; exit 77; }
fail() {
  echo "row $row: $*" >&2
  for f in "$work"/out/*.report "$work"/out/*.stderr; do
    [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}

# copy_libraries FOLDER: a copy of the libraries of FOLDER in a new folder under $place,
# whose name holds a blank; prints the copy's path.
copy_libraries() {
  local copy libraries
  copy=$(mktemp -d "$place/lib XXXXXX")
  shopt -s nullglob
  libraries=("$1"/*.so*)
  shopt -u nullglob
  [ ${#libraries[@]} -eq 0 ] || cp -P "${libraries[@]}" "$copy/"
  echo "$copy"
}

# Copies of the front end and of every library folder the run loads from (the emulator's
# among them) under $place; originals lists the folders copied.
copy_build() {
  local copies=() dir entries
  originals=("$backend_dir" "$driver_dir" "$veltro_dir")
  mkdir "$place/front end"
  cp "$front_end" "$place/front end/"
  front_end="$place/front end/$(basename "$front_end")"
  backend_dir=$(copy_libraries "$backend_dir")
  driver_dir=$(copy_libraries "$driver_dir")
  veltro_dir=$(copy_libraries "$veltro_dir")
  IFS=: read -ra entries <<<"$base_library_path"
  for dir in "${entries[@]}"; do
    [ -z "$dir" ] || { copies+=("$(copy_libraries "$dir")"); originals+=("$dir"); }
  done
  base_library_path=$(IFS=:; echo "${copies[*]}")
}
[ -z "$copied_build" ] || copy_build

cp "$model_file" "$work/conf/DeviceList_pelvox.conf"
export SANE_CONFIG_DIR=$work/conf
library_path() { echo "$backend_dir:$driver_dir:$1${base_library_path:+:$base_library_path}"; }
export LD_LIBRARY_PATH
LD_LIBRARY_PATH=$(library_path "$veltro_dir")
unset SANE_DEBUG_PELVOX_ADV LANGUAGE LC_ALL LANG LOCPATH
export HOME=$work/home

# What a row changes: row_setup runs in the row's run before the front end starts,
# row_check after both runs; closed_fds lists the standard descriptors the row's run
# starts without, run_in the command the front end runs under (its namespace).
row_setup() { :; }
row_check() { :; }
closed_fds=""
run_in=()
options=()

# scan NAME MODE [OPTION...]: one page into out/NAME.page from the working folder; the
# run named row in the row's environment, any other in a plain one.
scan() {
  local name=$1 mode=$2 closed="" fd
  local in=()
  shift 2
  if [ "$name" = row ]; then
    closed=$closed_fds
    in=("${run_in[@]}")
  fi
  (
    cd "$work/cwd"
    [[ $closed == *2* ]] || exec 2>"$work/out/$name.stderr"
    [ "$name" != row ] || row_setup
    for ((i = 0; i < ${#closed}; i++)); do
      fd=${closed:i:1}
      exec {fd}<&-
    done
    # A copied build: the loader names where each library came from in the plain run (its
    # file would take a closed descriptor, and children would inherit it).
    [ -z "$copied_build" ] || [ "$name" != plain ] || export LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/out/loader"
    exec "${in[@]}" "$front_end" "$work/out/$name.page" "$work/out/$name.report" "$mode" "$@"
  ) || fail "the front end failed in the $name run"
  [ ! -s "$work/out/$name.report" ] || fail "the $name run reported faults"
}

# A path of exactly LENGTH characters below the work folder, its last part made up.
path_of_length() {
  local head="$work/long/"
  [ "${#head}" -lt "$1" ] || fail "the row's folder $work is too long for a path of $1 characters"
  printf '%s%s' "$head" "$(printf 'd%.0s' $(seq $(($1 - ${#head}))))"
}

# The folders right under /tmp that hold what the run needs: its own folder, the front
# end, its libraries, the emulator's profile and log. One a line.
tmp_folders_needed() {
  local tmp=$1 path real rel entries=()
  IFS=: read -ra entries <<<"$LD_LIBRARY_PATH:${LD_PRELOAD:-}:$SANE_CONFIG_DIR"
  for path in "$work" "$front_end" "$HOME" "${PELVOX_EMULATOR_PROFILE:-}" "${PELVOX_EMULATOR_LOG:-}" \
    "${entries[@]}"; do
    [ -n "$path" ] || continue
    real=$(realpath -m "$path")
    [[ $real == "$tmp"/* ]] || continue
    rel=${real#"$tmp"/}
    echo "${rel%%/*}"
  done | sort -u
}

# private_mounts FOLDER OVER [FOLDER OVER...]: the row's run in a mount namespace of its
# own, each FOLDER of the row's mounted over OVER (the driver's folders are fixed, and so
# is the passwd home). A FOLDER mounted over /tmp hides the /tmp the run was started in:
# what the run needs of it (wherever the build and the row's folder live) is mounted at
# its own place inside FOLDER first, and FOLDER over /tmp last, with what it holds.
private_mounts() {
  local as=(-m) tmp private_tmp="" top why
  local mounts=() folders=()
  unshare -m true 2>/dev/null || as=(-m -r)
  why=$(unshare "${as[@]}" sh -c 'mount --bind "$0" "$0"' "$work/out" 2>&1) ||
    skip "no private mount namespace here (unshare ${as[*]}; mount --bind): $row needs one: $why"
  tmp=$(realpath /tmp)
  while [ $# -gt 0 ]; do
    [ -d "$2" ] || skip "no $2 to mount over"
    if [ "$(realpath "$2")" = "$tmp" ]; then private_tmp=$1; else mounts+=(--bind "$1" "$2"); fi
    shift 2
  done
  if [ -n "$private_tmp" ]; then
    mapfile -t folders < <(tmp_folders_needed "$tmp")
    for top in "${folders[@]}"; do
      [ ! -e "$private_tmp/$top" ] ||
        fail "$tmp/$top, which the run needs, is also a folder of the row's own /tmp"
      if [ -d "$tmp/$top" ]; then mkdir "$private_tmp/$top"; else : >"$private_tmp/$top"; fi
      mounts+=(--bind "$tmp/$top" "$private_tmp/$top")
    done
    mounts+=(--rbind "$private_tmp" "$tmp")
  fi
  run_in=(unshare "${as[@]}" sh -c \
    'while [ "$1" != -- ]; do mount "$1" "$2" "$3" || exit 125; shift 3; done; shift; exec "$@"' sh \
    "${mounts[@]}" --)
}

mode=Gray reference_mode=Gray
case $row in
  closed_*)
    # Each standard descriptor closed, alone and together; the debug lines on, so that
    # any that reach a page file on 2 show.
    closed_fds=${row#closed_}
    row_setup() { export SANE_DEBUG_PELVOX_ADV=3; }
    ;;
  children_in_memory) options=(--children) ;;
  children_in_disk_mode) options=(--children --disk-mode) ;;
  home_unset)
    # The passwd entry's home is taken; the row's folder stands in for it (as root: in a
    # user namespace the run would be root and take root's entry).
    [ "$(id -u)" -eq 0 ] || skip "the passwd home can be stood in for only as root"
    private_mounts "$work/home" "$(getent passwd "$(id -u)" | cut -d: -f6)"
    row_setup() { unset HOME; export SANE_DEBUG_PELVOX_ADV=1; }
    row_check() { [ -d "$work/home/KZ_LOG" ] || fail "no image library log folder in the passwd home"; }
    ;;
  home_empty) row_setup() { export HOME='' SANE_DEBUG_PELVOX_ADV=1; } ;;
  home_dot) row_setup() { export HOME=. SANE_DEBUG_PELVOX_ADV=1; } ;;
  home_relative)
    mkdir "$work/cwd/sub"
    row_setup() { export HOME=sub SANE_DEBUG_PELVOX_ADV=1; }
    ;;
  home_a_file)
    : >"$work/home_file"
    row_setup() { export HOME=$work/home_file SANE_DEBUG_PELVOX_ADV=1; }
    ;;
  umask_*)
    # The log folder 0700 and its files 0600 whatever the umask.
    row_setup() { umask "${row#umask_}"; export SANE_DEBUG_PELVOX_ADV=1; }
    row_check() {
      [ "$(stat -c %a "$work/home/KZ_LOG")" = 700 ] &&
        [ -z "$(find "$work/home/KZ_LOG" -type f ! -perm 600)" ] || fail "the log is not private"
    }
    ;;
  locale_tr_TR)
    # Generated into the row's folder: no root and nothing of the system's changed.
    command -v localedef >/dev/null || skip "no localedef: install the locales package (tools/install-deps.sh test)"
    mkdir "$work/locale"
    localedef -i tr_TR -f UTF-8 "$work/locale/tr_TR.UTF-8" >/dev/null 2>&1 ||
      [ -d "$work/locale/tr_TR.UTF-8" ] ||
      skip "tr_TR.UTF-8 cannot be generated: install the locales package (tools/install-deps.sh test)"
    row_setup() { export LOCPATH=$work/locale LC_ALL=tr_TR.UTF-8; }
    mode=LINEART reference_mode=Lineart
    ;;
  veltro_ini_*)
    cp -P "$veltro_dir"/libVeltro* "$work/lib/"
    LD_LIBRARY_PATH=$(library_path "$work/lib")
    mkdir -m 700 "$work/long"
    case $row in
      veltro_ini_at_bound)
        # The longest DEBUGPATH taken and the longest line: the log goes there.
        logs=$(path_of_length 260)
        mkdir -m 700 "$logs"
        level=$(printf 'DEBUGLEVEL=%01022d' 1)
        level=${level:0:1022}1
        printf '[Veltro]\n%s\nDEBUGPATH=%s\n' "$level" "$logs" >"$work/lib/Veltro.ini"
        row_check() { [ -s "$logs/DebugLog.Log" ] || fail "no log in the DEBUGPATH folder at the bound"; }
        ;;
      veltro_ini_past_bound)
        # One character longer: passed over, never cut to the folder of its first 260
        # characters, nor to the part of it a line of 259 bytes would hold.
        logs=$(path_of_length 261)
        mkdir -m 700 "${logs:0:249}" "${logs:0:260}" "$logs"
        printf '[Veltro]\nDEBUGLEVEL=1\nDEBUGPATH=%s\n' "$logs" >"$work/lib/Veltro.ini"
        row_check() {
          [ -z "$(find "$work/long" -mindepth 2)" ] || fail "a DEBUGPATH past the bound was used cut"
        }
        ;;
      veltro_ini_long_comment)
        # A line past the bound whose tail reads as a key line: its tail is no line.
        mkdir -m 700 "$work/logs"
        # (1036 is four times the 259 bytes a shorter reader would take a piece.)
        printf '[Veltro]\n%sDEBUGLEVEL=5\nDEBUGPATH=%s\n' "$(printf '#%.0s' $(seq 1036))" "$work/logs" \
          >"$work/lib/Veltro.ini"
        row_check() {
          [ -z "$(find "$work/logs" -mindepth 1)" ] || fail "the tail of a long line switched the log on"
        }
        ;;
      *) echo "unknown row $row" >&2; exit 2 ;;
    esac
    ;;
  debug_conf_*|qvlld_conf_*)
    mkdir -m 700 "$work/tmp/DrvLog" "$work/etc" "$work/long"
    private_mounts "$work/etc" /etc/sane.d "$work/tmp" /tmp
    drvlog=$work/tmp/DrvLog
    case $row in
      debug_conf_at_bound)
        # The longest SavePath whose log name still fits behind it.
        logs=$(path_of_length 245)
        mkdir -m 700 "$logs"
        printf 'DebugLevel 1\nBufferedLog 0\nSavePath %s\n' "$logs" >"$drvlog/Debug.conf"
        row_check() { [ -s "$logs/QVDrv.txt" ] || fail "no driver log in the SavePath folder at the bound"; }
        ;;
      debug_conf_past_bound)
        logs=$(path_of_length 246)
        mkdir -m 700 "$logs"
        printf 'DebugLevel 1\nBufferedLog 0\nSavePath %s\n' "$logs" >"$drvlog/Debug.conf"
        row_check() {
          [ -z "$(find "$logs" -mindepth 1)" ] && grep -q 'passed over' "$drvlog/QVDrv.txt" ||
            fail "a SavePath past the bound was used or not told"
        }
        ;;
      debug_conf_relative)
        mkdir "$work/cwd/logs"
        printf 'DebugLevel 1\nBufferedLog 0\nSavePath logs\n' >"$drvlog/Debug.conf"
        row_check() {
          grep -q 'SavePath logs: not an absolute folder, passed over' "$drvlog/QVDrv.txt" ||
            fail "a relative SavePath was not told"
        }
        ;;
      debug_conf_folder_with_blanks)
        # The whole name, not the folder of its first word (there too, to be chosen).
        mkdir -m 700 "$work/long/scan"
        logs="$work/long/scan logs 'q' \"d\" \$HOME &;"
        mkdir -m 700 "$logs"
        printf 'DebugLevel 1\nBufferedLog 0\nSavePath %s \t\r\n' "$logs" >"$drvlog/Debug.conf"
        row_check() {
          [ -s "$logs/QVDrv.txt" ] && [ -z "$(find "$work/long/scan" -mindepth 1)" ] ||
            fail "no driver log in the SavePath folder whose name holds blanks"
        }
        ;;
      qvlld_conf_at_bound|qvlld_conf_past_bound)
        # A value of 255 characters is read; a line past 1,023 bytes is passed over whole.
        printf 'DebugLevel 1\nBufferedLog 0\n' >"$drvlog/Debug.conf"
        if [ "$row" = qvlld_conf_at_bound ]; then
          printf 'ResetUSBTimeout %0255d\n' 5 >"$work/etc/QVLLD.conf"
          row_check() { ! grep -q 'QVLLD.conf' "$drvlog/QVDrv.txt" || fail "a QVLLD.conf line at the bound was refused"; }
        else
          printf 'ResetUSBTimeout %01100d\n' 5 >"$work/etc/QVLLD.conf"
          row_check() {
            grep -q 'QVLLD.conf: ResetUSBTimeout .*a line over 1023 bytes, passed over' "$drvlog/QVDrv.txt" ||
              fail "a QVLLD.conf line past the bound was not told"
          }
        fi
        ;;
      *) echo "unknown row $row" >&2; exit 2 ;;
    esac
    ;;
  *) echo "unknown row $row" >&2; exit 2 ;;
esac

# A copied build is the one that ran: the libraries were loaded from the copies, none
# from the folders they were copied from.
check_copies_loaded() {
  local dir
  grep -qF "calling init: $place/lib " "$work"/out/loader.* || fail "no library was loaded from the copies"
  for dir in "${originals[@]}"; do
    ! grep -F "calling init: $(realpath "$dir")/" "$work"/out/loader.* || fail "a library was loaded from $dir"
  done
}

cwd_before=$(cd "$work/cwd" && find . | sort)
scan plain "$reference_mode"
scan row "$mode" "${options[@]}"
cmp -s "$work/out/plain.page" "$work/out/row.page" ||
  fail "the page differs from the one scanned in a plain environment ($(stat -c %s "$work/out/plain.page") and $(stat -c %s "$work/out/row.page") bytes)"
[ "$(cd "$work/cwd" && find . | sort)" = "$cwd_before" ] ||
  fail "the working folder changed: $(cd "$work/cwd" && find . | sort | tr '\n' ' ')"
row_check
[ -z "$copied_build" ] || check_copies_loaded
echo "row $row: the page of a plain environment, nothing in the working folder"
