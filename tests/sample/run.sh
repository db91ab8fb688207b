#!/usr/bin/env bash
# Runs the sample on its own Xvfb, clicks into its client area with xdotool
# and checks that the message box comes up and the click is noted in the
# sample's own registry file, under its own name; then closes box and window.
# The window's class is the sample's own id.
# With SAMPLE_SHOT=FILE the screen with the box open is saved there.
#
# Usage: run.sh SAMPLE_PROGRAM
set -euo pipefail
# shellcheck source=../support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
sample=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "sample: $tool is missing (tools/setup installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/winapi-sample-XXXXXX)
xvfb_pid=
sample_pid=
cleanup() {
  stop_child "$sample_pid" "$xvfb_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT

xvfb_start 640x480x24 "$scratch" || exit 1
export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME=$scratch/config

"$sample" >"$scratch/sample.log" 2>&1 &
sample_pid=$!

# xdotool's --sync waits for ever; bound every wait ourselves (30 s).
find_window() {
  for _ in $(seq 300); do
    if id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

window=$(find_window Sample) || { echo "sample: no window appeared" >&2; cat "$scratch/sample.log" >&2; exit 1; }
if ! xdotool search --onlyvisible --class '^org\.example\.WinapiSample$' | grep -qx "$window"; then
  echo "sample: the window's class is not the sample's id" >&2
  exit 1
fi
# Into the client area, below the frame's top line: the window is mapped,
# and the X server hands the click to it.
xdotool mousemove --window "$window" 120 120 click 1
box=$(find_window Clicked) || { echo "sample: the click showed no message box" >&2; cat "$scratch/sample.log" >&2; exit 1; }
registry=$XDG_CONFIG_HOME/winapi-sample/registry.reg
if ! grep -qF '[HKEY_CURRENT_USER\Software\Winapi Sample\Last click]' "$registry" 2>/dev/null ||
  ! grep -qE '^@="Clicked at [0-9]+, [0-9]+"\r?$' "$registry"; then
  echo "sample: the click is not in $registry" >&2
  find "$XDG_CONFIG_HOME" >&2 || true
  exit 1
fi
others=$(find "$XDG_CONFIG_HOME" -mindepth 1 -maxdepth 1 ! -name winapi-sample)
if [[ -n $others ]]; then
  echo "sample: wrote outside its own configuration folder: $others" >&2
  exit 1
fi
if [[ -n ${SAMPLE_SHOT:-} ]]; then
  sleep 0.5
  import -window root "$SAMPLE_SHOT"
fi
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
deadline=$((SECONDS + 30))
while ((SECONDS < deadline)); do
  xdotool search --onlyvisible --name '^Clicked$' >/dev/null 2>&1 || break
  sleep 0.05
done
if xdotool search --onlyvisible --name '^Clicked$' >/dev/null 2>&1; then
  echo "sample: the message box did not close on Return" >&2
  exit 1
fi
# Esc asks the window to close: WM_CLOSE, DestroyWindow, WM_DESTROY, the quit message.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
deadline=$((SECONDS + 30))
while ((SECONDS < deadline)); do
  kill -0 "$sample_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$sample_pid" 2>/dev/null; then
  echo "sample: the program did not end after its window was closed" >&2
  exit 1
fi
wait "$sample_pid"
status=$?
sample_pid=
echo "sample: window, class, click, message box, registry and exit all as expected"
exit $status
