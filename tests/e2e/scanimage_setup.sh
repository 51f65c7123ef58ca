# Sourced by the scanimage scripts: a working folder ($work, removed at exit) with the
# SANE configuration that loads the backend, and the library path to the given folders of
# the build (the backend's first; the backend finds the driver and image libraries by the
# loader's search after its fixed folders).
#   source scanimage_setup.sh MODEL_FILE LIBRARY_DIR...
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "pelvox_adv" > "$work/dll.conf"
cp "$1" "$work/DeviceList_pelvox.conf"
export SANE_CONFIG_DIR=$work
export LD_LIBRARY_PATH="$(IFS=:; echo "${*:2}")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
