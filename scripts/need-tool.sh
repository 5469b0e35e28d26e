# shellcheck shell=sh
# Sourced by the scripts: need_tool TOOL PACKAGE stops the script that calls it, with a message
# that names the Debian package to install, when the program TOOL is not on the PATH.
need_tool() {
    command -v "$1" >/dev/null 2>&1 && return 0
    echo "$(basename "$0"): $1 is missing. It is in the Debian package $2:" \
        "scripts/install-packages installs it, or as root: apt-get install $2" >&2
    exit 1
}
