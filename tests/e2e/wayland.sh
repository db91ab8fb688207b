#!/usr/bin/env bash
# The game under a real Wayland compositor (weston, headless), beside the
# same session on X11 (Xvfb) and offscreen: it starts, paints the same client
# pixels in all three, goes idle after a move and after an arrow key, opens the About box and closes it, asks the save
# question on close and ends with code 0; on Wayland it names itself by its
# application id, and on X11 its boxes declare a fixed size and no minimise
# or maximise, and its window carries the desktop icon: the icon resource
# only where no desktop icon is there (the second program, on X11); on
# Wayland at 1 x and 2 x, the boxes' own title bar looks like the toolkit's
# decoration of the main window.
# Usage: wayland.sh SCRIPTED_GAME SCRIPTED_GAME_WITHOUT_DESKTOP_ICON
#   (both made of tests/e2e/scripted_game.cpp)
set -euo pipefail
# shellcheck source=../support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
game=$(readlink -f "$1")
bare_game=$(readlink -f "$2")
work=$(mktemp -d /tmp/ruvo-wayland-XXXXXX)
pids=()
xvfb_pid=""

cleanup() {
    stop_child "${pids[@]}" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$work"/*.log; do
        [[ -s $log ]] && { echo "--- $(basename "$log"):" >&2; tail -n 40 "$log" >&2; }
    done
    exit 1
}

export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
unset DISPLAY WAYLAND_DISPLAY QT_SCALE_FACTOR

# Runs the scripted session on a platform; its report goes to NAME.out,
# Qt's and Wayland's messages to NAME.log. Fails unless it ends with code 0
# having done every step. PROGRAM is the game unless given.
session() {
    local name=$1 status=0
    shift
    local program=$game
    [[ $1 == PROGRAM=* ]] && { program=${1#PROGRAM=}; shift; }
    rm -rf "$work/config"
    env XDG_CONFIG_HOME="$work/config" "$@" timeout 60 "$program" >"$work/$name.out" 2>"$work/$name.log" || status=$?
    cat "$work/$name.out" >>"$work/$name.log"
    [[ $status -eq 0 ]] || fail "the game on $name ended with code $status"
    local step
    for step in '^started: client 292 x 254$' '^client image: ' '^moved: modified 1$' '^about: closed with Ok$' \
        '^asked: Do you want to save the current placement\?$'; do
        grep -qE "$step" "$work/$name.out" || fail "on $name, no line '$step'"
    done
    # A repaint that sets off the next one keeps the game busy for ever: a
    # whole core, where an idle game takes none (well under 1 %). The limit
    # stands far from both, so that a busy machine or a sanitizer, which
    # make the few events an idle game still handles dearer, cannot reach
    # it and a loop cannot stay under it.
    local moment share shares=()
    for moment in "after the move" "after an arrow key"; do
        share=$(sed -n "s/^idle $moment: \([0-9.]*\) % of a core\$/\1/p" "$work/$name.out")
        [[ -n $share ]] || fail "on $name, no figure of the processor time $moment"
        awk -v s="$share" 'BEGIN { exit !(s < 25) }' ||
            fail "on $name the game keeps busy $moment: $share % of a core over two seconds"
        shares+=("$share %")
    done
    echo "$name: started, idle after a move and an arrow key (${shares[0]}, ${shares[1]} of a core), About box opened and closed, save question asked, code 0"
}

image() { sed -n "s/^client image${2:-}: //p" "$work/$1.out"; }

session offscreen QT_QPA_PLATFORM=offscreen

# An X server of our own for the X11 sessions, each given it by name; the
# rest of the script goes on without a DISPLAY, as it began.
xvfb_start 800x600x24 "$work" || fail "no X server could be started"
x11_display=$DISPLAY
unset DISPLAY
session x11 QT_QPA_PLATFORM=xcb DISPLAY="$x11_display"
# No icon theme to find the desktop icon in: the window class's icon stands in.
mkdir "$work/no-icons"
session x11-without-desktop-icon PROGRAM="$bare_game" QT_QPA_PLATFORM=xcb DISPLAY="$x11_display" \
    XDG_DATA_DIRS="$work/no-icons" XDG_DATA_HOME="$work/no-icons"
# A key pressed as soon as the About box has closed is the main window's.
for session in x11 x11-without-desktop-icon; do
    grep -qx "about: the key pressed after it reached the window" "$work/$session.out" ||
        fail "on X11 ($session) the key pressed after the About box was lost"
done
echo "x11: the key pressed right after the About box closed reached the game"
# The sizes of the icons the window (main window, menu, about, question) carries.
icons() { sed -n "s/^$2 x11 icons: //p" "$work/$1.out"; }
desktop="16x16 22x22 24x24 32x32 48x48 64x64 128x128" resource="16x16 32x32"
for window in "main window" about question; do
    [[ $(icons x11 "$window") == "$desktop" ]] ||
        fail "on X11 the $window does not carry the desktop icon's sizes but: $(icons x11 "$window")"
    [[ $(icons x11-without-desktop-icon "$window") == "$resource" ]] ||
        fail "without a desktop icon the $window does not carry the icon resource but:" \
            "$(icons x11-without-desktop-icon "$window")"
done
for session in x11 x11-without-desktop-icon; do
    grep -q "^menu x11 icons: $" "$work/$session.out" ||
        fail "an open menu carries an icon ($session): $(grep '^menu x11 icons:' "$work/$session.out")"
done
echo "x11: the windows carry the desktop icon, the icon resource where there is none; menus carry none"

# A compositor of our own: its socket lives in a runtime folder of this run,
# so parallel runs never meet.
runtime="$work/runtime"
mkdir -m 700 "$runtime"
socket="ruvo-test-$$"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman --socket="$socket" --no-config --idle-time=0 \
    --width=800 --height=600 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    [[ -S "$runtime/$socket" ]] && break
    sleep 0.1
done
[[ -S "$runtime/$socket" ]] || fail "weston did not start"
# WAYLAND_DEBUG logs every request the game makes, the app id among them.
session wayland QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("io\.github\.ruvo\.Ruvo")' "$work/wayland.log" ||
    fail "on Wayland the game did not name itself io.github.ruvo.Ruvo"
echo "wayland: application id io.github.ruvo.Ruvo"
# Each box tells the compositor its size as both its least and its most, and
# offers no minimise or maximise: Qt's own title bar offers both on every
# window, and a fixed-size box maximised there ends the game with a protocol
# error, so the boxes draw a bar of their own. A double click on it changes
# nothing.
for box in about question; do
    size=$(sed -n "s/^$box: \([0-9]*\) x \([0-9]*\),.*/\1, \2/p" "$work/wayland.out")
    grep -q "set_min_size($size)" "$work/wayland.log" && grep -q "set_max_size($size)" "$work/wayland.log" ||
        fail "on Wayland the $box box does not declare the fixed size $size"
    grep -q "^$box wayland: the toolkit's title bar no," "$work/wayland.out" ||
        fail "on Wayland the $box box has the toolkit's title bar, which offers minimise and maximise"
    grep -q "^$box after a double click on its top: as before$" "$work/wayland.out" ||
        fail "on Wayland a double click on the $box box's title bar changed it"
    echo "wayland: the $box box is fixed at $size, with a title bar of its own"
done

# The boxes' own title bar against the toolkit's decoration of the main
# window, at 1 x and 2 x, in the pictures the game takes of the screen
# (kept in title-bars-1x/ and title-bars-2x/ of the folder the test runs
# in): a compositor of its own for each scale, which lets its clients take
# pictures (--debug), with a desktop of one colour, no panel and no
# animations.
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff336699
animation=none
close-animation=none
startup-animation=none
focus-animation=none
INI
title_bars=$(dirname "${BASH_SOURCE[0]}")/title_bars.py
for scale in 1 2; do
    scaled="$socket-$scale"
    XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman --debug --scale="$scale" \
        --socket="$scaled" --config="$work/weston.ini" --width=800 --height=600 >"$work/weston-$scale.log" 2>&1 &
    compositor=$!
    pids+=("$compositor")
    for _ in $(seq 200); do
        [[ -S "$runtime/$scaled" ]] && break
        sleep 0.1
    done
    [[ -S "$runtime/$scaled" ]] || fail "weston at scale $scale did not start"
    shots="$PWD/title-bars-${scale}x"
    rm -rf "$shots"
    mkdir -p "$shots"
    session "wayland-$scale" QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$scaled" \
        RUVO_E2E_SHOTS="$shots"
    top=$(sed -n 's/^main window wayland decoration: top \([0-9]*\),.*/\1/p' "$work/wayland-$scale.out")
    [[ -n $top ]] || fail "at scale $scale the main window's decoration was not reported"
    boxes=()
    for box in about question; do
        read -r height close < <(sed -n "s/^$box wayland caption: height \([0-9]*\), close button \(.*\)$/\1 \2/p" \
            "$work/wayland-$scale.out")
        [[ $height == "$top" ]] ||
            fail "at scale $scale the $box box's title bar is ${height:-not} high, the decoration $top"
        title=other
        [[ $box == question ]] && title=same  # its caption is the game's name, as the main window's title
        boxes+=("$box:$height:$([[ $close == none ]] && echo no || echo yes):$title")
    done
    python3 "$title_bars" "$shots" "$scale" "$top" "${boxes[@]}" >"$work/title-bars-$scale.log" 2>&1 ||
        fail "at scale $scale the boxes' title bar is not the decoration's: $(cat "$work/title-bars-$scale.log")"
    echo "wayland at ${scale}x: the boxes' title bar is the decoration's (height $top, close button as drawn)"
    stop_child "$compositor"
    # Its number is free again and may be another process's by the end.
    unset 'pids[-1]'
done

[[ -n $(image offscreen) && $(image x11) == "$(image offscreen)" && $(image wayland) == "$(image offscreen)" ]] ||
    fail "the client images differ: offscreen $(image offscreen), X11 $(image x11), Wayland $(image wayland)"
echo "client image $(image wayland) on all three"
# The same after the move and the arrow key: what was drawn outside Qt's
# paint events stays too.
after=" after the move"
[[ -n $(image offscreen "$after") && $(image x11 "$after") == "$(image offscreen "$after")" &&
    $(image wayland "$after") == "$(image offscreen "$after")" ]] ||
    fail "the client images after the move differ: offscreen $(image offscreen "$after")," \
        "X11 $(image x11 "$after"), Wayland $(image wayland "$after")"
echo "client image after the move $(image wayland "$after") on all three"

# On X11 each box declares its size as both its least and its most, and asks
# for no minimise (Motif function 0x08) or maximise (0x10).
for box in about question; do
    size=$(sed -n "s/^$box: \([0-9]*\) x \([0-9]*\),.*/\1 by \2/p" "$work/x11.out")
    grep -qx "$box x11: program specified minimum size: $size" "$work/x11.out" &&
        grep -qx "$box x11: program specified maximum size: $size" "$work/x11.out" ||
        fail "on X11 the $box box does not declare the fixed size $size"
    read -r functions < <(sed -n "s/^$box x11: _MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x[0-9a-f]*, \(0x[0-9a-f]*\),.*/\1/p" "$work/x11.out")
    [[ -n $functions ]] || fail "on X11 the $box box declares no Motif hints"
    (((functions & 0x18) == 0)) || fail "on X11 the $box box offers minimise or maximise (functions $functions)"
    echo "x11: the $box box is $size, fixed, without minimise and maximise"
done
echo "1 passed, 0 failed"
