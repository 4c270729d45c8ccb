#!/bin/sh
# Runs every fuzz target built by fuzz/build.sh for SECONDS each, all at once (one core each),
# growing a corpus per target from its seeds. Ends non-zero on any finding, naming the folder
# that holds the input that caused it.
# Usage: fuzz/run.sh SECONDS [out-dir [target...]]   (default build-fuzz, every target)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:?usage: fuzz/run.sh SECONDS [out-dir]}
out=${2:-"$root/build-fuzz"}
shift
[ $# -gt 0 ] && shift
# (libFuzzer takes 0 as no limit at all)
case $seconds in '' | *[!0-9]* | 0) echo "fuzz/run.sh: SECONDS must be a whole number above 0" >&2; exit 2 ;; esac

# target, seed folder, longest input: the table fuzz/CMakeLists.txt wrote
[ -f "$out/fuzz_targets.txt" ] || { echo "fuzz/run.sh: $out/fuzz_targets.txt is missing; run fuzz/build.sh" >&2; exit 2; }
targets=$(cat "$out/fuzz_targets.txt")
if [ $# -gt 0 ]; then
  wanted=$targets
  targets=$(for t in "$@"; do echo "$wanted" | grep "^$t " || { echo "fuzz/run.sh: no target $t" >&2; exit 2; }; done)
fi

echo "$targets" | while read -r name _ _; do
  [ -x "$out/$name" ] || { echo "fuzz/run.sh: $out/$name is missing; run fuzz/build.sh" >&2; exit 2; }
done

pids=""
echo "$targets" | {
  while read -r name seeds max_len; do
    corpus="$out/corpus/$seeds"
    findings="$out/findings/$name"
    mkdir -p "$corpus" "$findings" "$out/logs"
    extra=""
    [ "$seeds" = module ] && extra="$out/tunes"
    # Real art files, where the shared test corpus is beside the project, seed the art readers.
    case $name in
      ansi_fuzz | pcboard_fuzz | avatar_fuzz | bin_fuzz | xbin_fuzz | adf_fuzz | idf_fuzz | tundra_fuzz)
        [ -d "$root/../shared/corpus" ] && extra="$root/../shared/corpus" ;;
    esac
    # A bounded run: libFuzzer stops itself; the outer timeout only catches a stuck process.
    # shellcheck disable=SC2086
    timeout $((seconds + 120)) "$out/$name" -max_total_time="$seconds" -max_len="$max_len" \
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "$here/seeds/$seeds" $extra >"$out/logs/$name.log" 2>&1 &
    pids="$pids $!:$name"
  done
  status=0
  for entry in $pids; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then
      result=ok
    else
      result="FINDING (input kept in $out/findings/$name/, log $out/logs/$name.log)"
      status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$name.log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$out/logs/$name.log" | tail -n 1)
    echo "$name: ${runs:-?} runs, ${cov:-cov: ?}: $result"
  done
  exit $status
}
