# Sourced by the scanimage scripts: a private SANE configuration naming the pelvox_adv
# backend and the model file, and the loader's path to the build tree's backend, driver
# and image libraries. Leaves the folder in $work, removed on exit.
#   source scanimage_env.sh BACKEND_DIR DRIVER_DIR VELTRO_DIR MODEL_FILE
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "pelvox_adv" > "$work/dll.conf"
cp "$4" "$work/DeviceList_pelvox.conf"
export SANE_CONFIG_DIR=$work
export LD_LIBRARY_PATH="$1:$2:$3${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
