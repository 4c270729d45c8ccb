#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine is missing to build and run tarn; with --test, also
# what the tests, the sanitizer and fuzz builds, the layout check and the package check need.
# As root it runs apt-get; otherwise it prints the exact command to run and stops.
set -euo pipefail

# Building and running: the compiler, the build tools, and the libraries tarn links.
packages=(cmake g++ make pkg-config zlib1g-dev libsdl2-dev libopenmpt-dev libarchive-dev)
case "${1:-}" in
  --test)
    # Tests and benchmarks, the layout check, the fuzz build (clang with its runtime), the
    # text-art renderer the export tests compare against, and for the package: the library
    # dependency finder (dpkg-dev, with file) and man for the manual page.
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang-format clang libclang-rt-14-dev
               ansilove dpkg-dev file man-db)
    ;;
  "") ;;
  *)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "tarn needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
