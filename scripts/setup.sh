#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine is missing to build and run tarn; with --test, also
# what the tests, the sanitizer and fuzz builds, the layout check and the package check need.
# As root it runs apt-get; otherwise it prints the exact command to run and stops.
set -euo pipefail
# shellcheck source=scripts/install_missing.sh
. "$(dirname "${BASH_SOURCE[0]}")/install_missing.sh"

# Building and running: the compiler, the build tools, and the libraries tarn links.
packages=(cmake g++ make pkg-config zlib1g-dev libsdl2-dev libopenmpt-dev libarchive-dev)
case "${1:-}" in
  --test)
    # Tests and benchmarks, the layout check, the fuzz build (clang with its runtime), the
    # text-art renderer the export tests compare against, and for the package: the library
    # dependency finder (dpkg-dev, with file), man for the manual page, and the checkers of the
    # package, its menu entry and its AppStream record; an X server and Mesa's OpenGL for the
    # window's OpenGL presenter tests, which start an X server of their own.
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang-format clang libclang-rt-14-dev
               ansilove dpkg-dev file man-db lintian appstream desktop-file-utils
               xvfb libgl1-mesa-dri)
    ;;
  "") ;;
  *)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

install_missing tarn "${packages[@]}"
