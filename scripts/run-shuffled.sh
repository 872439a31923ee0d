#!/usr/bin/env bash
# Runs every test program of a build folder once with all its tests in one process, in
# random order: state that one test leaves behind shows up here, not under ctest (which
# starts a process per test). Usage: run-shuffled.sh BUILD_DIR [gtest options...]
set -uo pipefail
build=$(cd "$1" && pwd)
shift
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$build/xdg-runtime
export TOVAK_BIN=$build/bin/tovak
export TOVAK_SOURCE_DIR=$PWD
failed=()
for program in "$build"/tests/*_test; do
    [ -x "$program" ] || continue
    seed=$((RANDOM % 99999 + 1))
    if ! "$program" --gtest_shuffle --gtest_random_seed=$seed --gtest_brief=1 "$@"; then
        failed+=("$(basename "$program") (--gtest_random_seed=$seed)")
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "failed in one process: ${failed[*]}"
    exit 1
fi
