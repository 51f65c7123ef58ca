#!/usr/bin/env bash
# One row of the table of process environments: the page scanned by env_front_end in the
# row's environment must equal the page scanned in a plain one, the front end must find
# no stack descriptor where it looks (see env_front_end.cpp), and nothing may be written
# outside the folders the row names: the working folder keeps exactly what it held.
#   environment_row.sh ROW FRONT_END MODEL_FILE BACKEND_DIR DRIVER_DIR VELTRO_DIR
# Exit 77 (skipped) when the row's environment cannot be had here, saying why.
set -euo pipefail
row=$1 front_end=$(realpath "$2") model_file=$3 backend_dir=$4 driver_dir=$5 veltro_dir=$6

# Not under /tmp: the rows that place the driver's files give the run a /tmp of its own.
work=$(mktemp -d "$PWD/row.XXXXXX")
# KEEP=1 keeps the row's folder for a look after a failure.
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -m 700 "$work/conf" "$work/home" "$work/cwd" "$work/out" "$work/lib" "$work/tmp"
cp "$model_file" "$work/conf/DeviceList_pelvox.conf"
export SANE_CONFIG_DIR=$work/conf
base_library_path=$LD_LIBRARY_PATH
library_path() { echo "$backend_dir:$driver_dir:$1:$base_library_path"; }
export LD_LIBRARY_PATH
LD_LIBRARY_PATH=$(library_path "$veltro_dir")
unset SANE_DEBUG_PELVOX_ADV LANGUAGE LC_ALL LANG LOCPATH
export HOME=$work/home

skip() { echo "skipped: $*"; exit 77; }
fail() {
  echo "row $row: $*" >&2
  for f in "$work"/out/*.report "$work"/out/*.stderr; do
    [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}

# scan NAME MODE [FRONT END OPTIONS]: one page into out/NAME.page from the working folder,
# under the redirections in $redirect and the commands in $before (run in the subshell).
redirect="2>\"$work/out/\$name.stderr\""
before=":"
run_in=""
scan() {
  local name=$1 mode=$2
  shift 2
  (cd "$work/cwd" && eval "$before" && eval "$run_in \"$front_end\" \"$work/out/$name.page\" \"$work/out/$name.report\" \
     \"$mode\" $* $redirect") || fail "the front end failed in the $name run"
  [ ! -s "$work/out/$name.report" ] || fail "the $name run reported faults"
}

# A path of exactly LENGTH characters below the work folder, its last part made up.
path_of_length() { local head="$work/long/"; printf '%s%s' "$head" "$(printf 'd%.0s' $(seq $(($1 - ${#head}))))"; }

# private_mounts FOLDER:OVER...: the run in an unshared mount namespace, each FOLDER of the
# row mounted over OVER (the driver's folders are fixed, and so is the passwd home).
private_mounts() {
  local unshare_as="-m" mounts=""
  unshare -m true 2>/dev/null || unshare_as="-m -r"
  unshare $unshare_as true 2>/dev/null || skip "no private mount namespace here (unshare -m): $row needs one"
  for pair in "$@"; do
    [ -d "${pair#*:}" ] || skip "no ${pair#*:} to mount over"
    mounts+="mount --bind \"${pair%%:*}\" \"${pair#*:}\" && "
  done
  run_in="unshare $unshare_as sh -c '$mounts exec \"\$0\" \"\$@\"'"
}

mode=Gray reference_mode=Gray
options=""
cwd_holds=""
check_after=":"
case $row in
  closed_*)
    # Each standard descriptor closed, alone and together; the debug lines on, so that
    # any that reach a page file on 2 show.
    redirect=""
    for fd in $(echo "${row#closed_}" | grep -o .); do redirect+=" $fd<&-"; done
    [[ $row == *2* ]] || redirect+=" 2>\"$work/out/\$name.stderr\""
    before="export SANE_DEBUG_PELVOX_ADV=3"
    ;;
  children_in_memory) options="--children" ;;
  children_in_disk_mode) options="--children --disk-mode" ;;
  home_unset)
    # The passwd entry's home is taken; the row's folder stands in for it (as root: in a
    # user namespace the run would be root and take root's entry).
    [ "$(id -u)" -eq 0 ] || skip "the passwd home can be stood in for only as root"
    private_mounts "$work/home:$(getent passwd "$(id -u)" | cut -d: -f6)"
    before="unset HOME; export SANE_DEBUG_PELVOX_ADV=1"
    check_after="[ -d \"$work/home/KZ_LOG\" ] || fail \"no image library log folder in the passwd home\""
    ;;
  home_empty) before="export HOME= SANE_DEBUG_PELVOX_ADV=1" ;;
  home_dot) before="export HOME=. SANE_DEBUG_PELVOX_ADV=1" ;;
  home_relative)
    mkdir "$work/cwd/sub"
    before="export HOME=sub SANE_DEBUG_PELVOX_ADV=1"
    ;;
  home_a_file)
    : > "$work/home_file"
    before="export HOME=\"$work/home_file\" SANE_DEBUG_PELVOX_ADV=1"
    ;;
  umask_*)
    # The log folder 0700 and its files 0600 whatever the umask.
    before="umask ${row#umask_}; export SANE_DEBUG_PELVOX_ADV=1"
    check_after="[ \"\$(stat -c %a \"$work/home/KZ_LOG\")\" = 700 ] &&
      [ -z \"\$(find \"$work/home/KZ_LOG\" -type f ! -perm 600)\" ] || fail \"the log is not private\""
    ;;
  locale_tr_TR)
    # Generated into the row's folder: no root and nothing of the system's changed.
    command -v localedef >/dev/null || skip "no localedef: install the locales package (tools/install-deps.sh test)"
    mkdir "$work/locale"
    localedef -i tr_TR -f UTF-8 "$work/locale/tr_TR.UTF-8" >/dev/null 2>&1 ||
      [ -d "$work/locale/tr_TR.UTF-8" ] ||
      skip "tr_TR.UTF-8 cannot be generated: install the locales package (tools/install-deps.sh test)"
    before="export LOCPATH=\"$work/locale\" LC_ALL=tr_TR.UTF-8"
    mode=LINEART reference_mode=Lineart
    ;;
  veltro_ini_*)
    cp -P "$veltro_dir"/libVeltro* "$work/lib/"
    LD_LIBRARY_PATH=$(library_path "$work/lib")
    mkdir -p -m 700 "$work/long"
    case $row in
      veltro_ini_at_bound)
        # The longest DEBUGPATH taken and the longest line: the log goes there.
        logs=$(path_of_length 260)
        mkdir -m 700 "$logs"
        level=$(printf 'DEBUGLEVEL=%01022d' 1)
        level=${level:0:1022}1
        printf '[Veltro]\n%s\nDEBUGPATH=%s\n' "$level" "$logs" > "$work/lib/Veltro.ini"
        check_after="[ -s \"$logs/DebugLog.Log\" ] || fail \"no log in the DEBUGPATH folder at the bound\""
        ;;
      veltro_ini_past_bound)
        # One character longer: passed over, never cut to the folder of its first 260
        # characters, nor to the part of it a line of 259 bytes would hold.
        logs=$(path_of_length 261)
        mkdir -m 700 "${logs:0:249}" "${logs:0:260}" "$logs"
        printf '[Veltro]\nDEBUGLEVEL=1\nDEBUGPATH=%s\n' "$logs" > "$work/lib/Veltro.ini"
        check_after="[ -z \"\$(find \"$work/long\" -mindepth 2)\" ] || fail \"a DEBUGPATH past the bound was used cut\""
        ;;
      veltro_ini_long_comment)
        # A line past the bound whose tail reads as a key line: its tail is no line.
        mkdir -m 700 "$work/logs"
        # (1036 is four times the 259 bytes a shorter reader would take a piece.)
        printf '[Veltro]\n%sDEBUGLEVEL=5\nDEBUGPATH=%s\n' "$(printf '#%.0s' $(seq 1036))" "$work/logs" \
          > "$work/lib/Veltro.ini"
        check_after="[ -z \"\$(find \"$work/logs\" -mindepth 1)\" ] || fail \"the tail of a long line switched the log on\""
        ;;
      *) echo "unknown row $row" >&2; exit 2 ;;
    esac
    ;;
  debug_conf_*|qvlld_conf_*)
    mkdir -p -m 700 "$work/tmp/DrvLog" "$work/etc"
    private_mounts "$work/tmp:/tmp" "$work/etc:/etc/sane.d"
    drvlog=$work/tmp/DrvLog
    mkdir -p -m 700 "$work/long"
    case $row in
      debug_conf_at_bound)
        # The longest SavePath whose log name still fits behind it.
        logs=$(path_of_length 245)
        mkdir -m 700 "$logs"
        printf 'DebugLevel 1\nBufferedLog 0\nSavePath %s\n' "$logs" > "$drvlog/Debug.conf"
        check_after="[ -s \"$logs/QVDrv.txt\" ] || fail \"no driver log in the SavePath folder at the bound\""
        ;;
      debug_conf_past_bound)
        logs=$(path_of_length 246)
        mkdir -m 700 "$logs"
        printf 'DebugLevel 1\nBufferedLog 0\nSavePath %s\n' "$logs" > "$drvlog/Debug.conf"
        check_after="[ -z \"\$(find \"$logs\" -mindepth 1)\" ] && grep -q 'passed over' \"$drvlog/QVDrv.txt\" ||
          fail \"a SavePath past the bound was used or not told\""
        ;;
      debug_conf_relative)
        mkdir "$work/cwd/logs"
        printf 'DebugLevel 1\nBufferedLog 0\nSavePath logs\n' > "$drvlog/Debug.conf"
        check_after="grep -q 'SavePath logs: not an absolute folder, passed over' \"$drvlog/QVDrv.txt\" ||
          fail \"a relative SavePath was not told\""
        ;;
      qvlld_conf_at_bound|qvlld_conf_past_bound)
        # A value of 255 characters is read; a line past 1,023 bytes is passed over whole.
        printf 'DebugLevel 1\nBufferedLog 0\n' > "$drvlog/Debug.conf"
        if [ "$row" = qvlld_conf_at_bound ]; then
          printf 'ResetUSBTimeout %0255d\n' 5 > "$work/etc/QVLLD.conf"
          check_after="! grep -q 'QVLLD.conf' \"$drvlog/QVDrv.txt\" || fail \"a QVLLD.conf line at the bound was refused\""
        else
          printf 'ResetUSBTimeout %01100d\n' 5 > "$work/etc/QVLLD.conf"
          check_after="grep -q 'QVLLD.conf: ResetUSBTimeout .*a line over 1023 bytes, passed over' \"$drvlog/QVDrv.txt\" ||
            fail \"a QVLLD.conf line past the bound was not told\""
        fi
        ;;
      *) echo "unknown row $row" >&2; exit 2 ;;
    esac
    ;;
  *) echo "unknown row $row" >&2; exit 2 ;;
esac

cwd_before=$(cd "$work/cwd" && find . | sort)
row_redirect=$redirect row_before=$before row_run_in=$run_in
redirect="2>\"$work/out/\$name.stderr\"" before=":" run_in=""
scan plain "$reference_mode"
redirect=$row_redirect before=$row_before run_in=$row_run_in
scan row "$mode" $options
cmp -s "$work/out/plain.page" "$work/out/row.page" ||
  fail "the page differs from the one scanned in a plain environment ($(stat -c %s "$work/out/plain.page") and $(stat -c %s "$work/out/row.page") bytes)"
[ "$(cd "$work/cwd" && find . | sort)" = "$cwd_before" ] ||
  fail "the working folder changed: $(cd "$work/cwd" && find . | sort | tr '\n' ' ')"
eval "$check_after"
echo "row $row: the page of a plain environment, nothing in the working folder"
