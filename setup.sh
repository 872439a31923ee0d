#!/usr/bin/env bash
# Installs what is missing, builds tovak and runs a sample script.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
install_packages scripts/packages.txt
configure_and_build build -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF -DTOVAK_BENCH=OFF
script=${1:-hello.tvo}
echo "Built build/bin/tovak. Running $script (close its window to end)."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/bin/tovak "$script"
fi
# No desktop here: run it on a virtual screen for a few seconds.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
fi
echo "No display found: running on a virtual X screen for 5 seconds."
set +e
timeout 5 xvfb-run -a build/bin/tovak "$script"
rc=$?
[ $rc -eq 124 ] && rc=0
exit $rc
