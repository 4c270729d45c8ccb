#!/bin/sh
# Builds the libFuzzer targets (fuzz/CMakeLists.txt) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, through the project's own build with -DTARN_FUZZ=ON, and the pack's
# two tunes as extra module seeds.
# Usage: fuzz/build.sh [out-dir]   (default build-fuzz); then fuzz/run.sh SECONDS.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-"$root/build-fuzz"}
cxx=${CXX_FUZZ:-clang++}

# Headless: the targets need no window, and a fuzz build never loads SDL.
cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARN_FUZZ=ON -DTARN_WINDOW=OFF -DTARN_TESTS=OFF -DTARN_BENCH=OFF >/dev/null ||
  { echo "fuzz/build.sh: configuring $out failed" >&2; exit 1; }
cmake --build "$out" --target tarn_fuzz --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ||
  { echo "fuzz/build.sh: a build failed" >&2; exit 1; }
echo "built $(cut -d' ' -f1 "$out/fuzz_targets.txt" | tr '\n' ' ')in $out"
