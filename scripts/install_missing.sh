# shellcheck shell=bash
# Sourced by scripts/setup.sh, scripts/web and tests/web/run: one way to add Debian packages.
#
# install_missing WHO PACKAGE...: the packages of the list that are not installed are installed
# with apt-get when run as root; otherwise the exact command is printed and the script ends with
# 1. WHO names what needs them, for that message. Nothing is done when all are there.
install_missing() {
  local who=$1 p
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "$who needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}
