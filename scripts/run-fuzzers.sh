#!/usr/bin/env bash
# run-fuzzers.sh DIR SECONDS: runs every fuzz target in DIR for SECONDS, first over its
# kept inputs (fuzz/corpus/NAME), which must all pass. fuzz/NAME.options, when there is
# one, holds one line of further libFuzzer flags for that target.
set -euo pipefail
dir=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
shopt -s nullglob
for target in "$dir"/*_fuzz; do
    name=$(basename "$target")
    corpus="$root/fuzz/corpus/$name"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    options=()
    [ -f "$root/fuzz/$name.options" ] && read -r -a options <"$root/fuzz/$name.options"
    echo "-- $name (${seconds}s)${options[*]:+ ${options[*]}}"
    ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "${options[@]}" "$work" >"$work.log" 2>&1 || { tail -50 "$work.log"; exit 1; }
    tail -1 "$work.log"
    rm -rf "$work" "$work.log"
done
