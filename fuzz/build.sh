#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer (not
# part of the normal build), and the pack's two tunes as extra module seeds.
# Usage: fuzz/build.sh [out-dir]   (default build-fuzz); then fuzz/run.sh SECONDS.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-"$root/build-fuzz"}
cxx=${CXX_FUZZ:-clang++}
mkdir -p "$out"

flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer -I$root/src -I$here"
openmpt=$(pkg-config --cflags --libs libopenmpt)
extender="$root/src/platform/extender/dos_environment.cpp $root/src/platform/extender/file_service.cpp
  $root/src/platform/extender/module_header.cpp $root/src/platform/extender/module_player.cpp
  $root/src/platform/extender/sound_card.cpp"
keys="$root/src/platform/bios/keys.cpp"
formats=$(ls "$root"/src/formats/*.cpp)

# target name, then its sources and libraries
build() {
  name=$1
  shift
  # shellcheck disable=SC2086
  $cxx $flags "$here/$name.cpp" "$@" -o "$out/$name"
}

build script_parse_fuzz "$root/src/host/headless/script.cpp" $keys &
p1=$!
build terminal_input_fuzz "$root/src/host/terminal/key_parser.cpp" $keys &
p2=$!
build sound_env_fuzz $extender $openmpt -lpthread &
p3=$!
build module_load_fuzz $extender $openmpt -lpthread &
p4=$!
# One target for each reader of art files; each is its .cpp and the formats sources.
readers="ansi pcboard avatar bin xbin adf idf tundra"
pids="$p1 $p2 $p3 $p4"
for reader in $readers; do
  # shellcheck disable=SC2086
  build "${reader}_fuzz" $formats &
  pids="$pids $!"
done
status=0
for p in $pids; do wait "$p" || status=1; done

# The two tunes the build composes are module seeds too.
mkdir -p "$out/tunes"
$cxx -std=c++20 -O1 "$root"/tools/composer/*.cpp -o "$out/tunes/composer" || status=1
if [ "$status" -eq 0 ]; then
  "$out/tunes/composer" "$out/tunes/tune_1.mod" "$out/tunes/tune_2.mod" || status=1
fi
[ "$status" -eq 0 ] || { echo "fuzz/build.sh: a build failed" >&2; exit 1; }
echo "built script_parse_fuzz terminal_input_fuzz sound_env_fuzz module_load_fuzz" \
  "$(for r in $readers; do printf '%s_fuzz ' "$r"; done)in $out"
