# Sourced by a scanimage test: a work folder $work (removed at exit) with a SANE
# configuration that loads only this backend and the given model file, and the library
# path of the build tree's backend, driver and image library.
#   source front_end_env.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "pelvox_adv" > "$work/dll.conf"
cp "$4" "$work/DeviceList_pelvox.conf"
export SANE_CONFIG_DIR=$work
export LD_LIBRARY_PATH="$1:$2:$3${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
