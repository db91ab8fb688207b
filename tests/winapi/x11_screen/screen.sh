#!/usr/bin/env bash
# Runs the screen tests on an X server of their own.
# Usage: screen.sh TEST_BINARY SCALE   (SCALE: QT_SCALE_FACTOR, on a screen as many times larger)
set -euo pipefail
# shellcheck source=../../support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/xvfb.sh"
program=$(readlink -f "$1")
scale=${2:-1}
work=$(mktemp -d /tmp/ruvo-x11-screen-XXXXXX)
xvfb_pid=""
cleanup() {
    stop_child "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
xvfb_start "$((1024 * scale))x$((768 * scale))x24" "$work" || exit 1
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME=$work/config "$program"
