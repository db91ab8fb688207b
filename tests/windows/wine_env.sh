# The set-up shared by the checks that run ruvo.exe under Wine; sourced, not
# run. wine_start gives Wine a temporary prefix and home on a virtual X server
# of its own; nothing is downloaded (no Mono, no Gecko, no desktop menu
# entries). Xvfb, the wineserver and the game ($ruvo_pid) are stopped on every
# way out.
#
# Before sourcing, set `check` (the name in the messages) and `shots` (where
# the picture of the screen goes on a failure).

# shellcheck source=../support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
# shellcheck source=../support/board.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/board.sh"
started=$SECONDS
xvfb_pid=""
ruvo_pid=""
scratch=""
say() { echo "$check [$((SECONDS - started))s]: $*" >&2; }
fail() {
    say "FAIL: $*"
    [[ -n "$xvfb_pid" ]] && import -window root "$shots/$check-failure.png" 2>/dev/null &&
        say "screen at the failure: $shots/$check-failure.png"
    exit 1
}

wine_cleanup() {
    set +e
    stop_child "$ruvo_pid"
    [[ -d "$scratch/prefix" ]] && timeout 30 wineserver -k 2>/dev/null
    stop_child "$xvfb_pid"
    [[ -n "$scratch" ]] && rm -rf "$scratch"
}

# wine_start: installs the tools when they are missing, makes $scratch,
# starts Xvfb (DISPLAY) and prepares the Wine prefix. Wine's menus are in
# English: Wine takes the user's language from the locale, here C.
wine_start() {
    local root tool
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    for tool in wine wineserver Xvfb xdotool import; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            say "$tool is missing: installing the project's packages"
            "$root/tools/setup" --test
            break
        fi
    done

    scratch=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-wine.XXXXXX")
    trap wine_cleanup EXIT
    trap 'exit 1' INT TERM HUP

    mkdir -p "$scratch/home"
    export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
    export XDG_CACHE_HOME="$scratch/home/.cache"
    export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export LC_ALL=C LANG=C
    unset LANGUAGE

    xvfb_start 800x600x24 "$scratch" || fail "no X server could be started"
    say "Xvfb on $DISPLAY"

    say "preparing the Wine prefix"
    timeout 300 wineboot -u >"$scratch/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -5 "$scratch/wineboot.log")"
    timeout 60 wineserver -w || true
    # There is no window manager on this X server. Wine waits up to 2 s for
    # one to confirm each managed window's withdrawal, so every program would
    # linger that long after closing its window; Wine's own, unmanaged
    # windows need no such confirmation.
    timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
        fail "could not switch off Wine's window management"
}

# wine_focus WINDOW: gives WINDOW the keyboard focus and returns once the X
# server says it has it, or fails after 20 s. Wine moves the focus itself as
# it activates a window (a message box right after it opens, say), and may
# move it away again just after a request of ours, so the request is made
# again until the focus stays.
wine_focus() {
    local deadline=$((SECONDS + 20))
    until [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; do
        ((SECONDS < deadline)) || return 1
        xdotool windowfocus "$1" 2>/dev/null || true
        sleep 0.2
    done
}

# wine_window EXE [LOCALE]: starts ruvo.exe from the scratch folder, in the
# locale's language (Wine needs no such locale on the system for that), and
# waits for its window; sets ruvo_pid and window, gives the window the
# keyboard focus and waits for the board on the screen (wine_board).
wine_window() {
    local locale=${2:-C}
    (cd "$scratch" && LC_ALL=$locale LANG=$locale exec wine "$1") >"$scratch/ruvo.log" 2>&1 &
    ruvo_pid=$!
    window=$(timeout 60 xdotool search --sync --name '^Ruvo$' 2>/dev/null | head -n1) || true
    [[ -n "$window" ]] || fail "no window titled Ruvo appeared within 60 s"
    say "window Ruvo is $window"
    wine_focus "$window" || fail "could not give the window the keyboard focus"
    wine_board
}

# wine_board: finds the board in the window (board_locate), or fails after
# 60 s.
wine_board() {
    local deadline=$((SECONDS + 60))
    until board_locate "$window" "$scratch"; do
        ((SECONDS < deadline)) || fail "no board was found in the window within 60 s"
        kill -0 "$ruvo_pid" 2>/dev/null || fail "ruvo.exe ended before it painted its board"
        sleep 0.1
    done
}

# wine_board_wait POSITION WHY [SECONDS [--moved|--at-exit]]: returns once
# the window shows the position (board_wait), or fails after SECONDS (60
# unless given) saying why.
wine_board_wait() {
    board_wait "$window" "$scratch" "$1" "${3:-60}" ${4:+"$4"} || fail "$2"
}

# A pop-up menu of ruvo.exe is an unnamed window of its own, shown beside the
# main window while the menu is open (a message box has its caption).
wine_menu_open() {
    local shown
    for shown in $(xdotool search --onlyvisible --class '^ruvo\.exe$' 2>/dev/null); do
        [[ $shown != "$window" && -z $(xdotool getwindowname "$shown" 2>/dev/null) ]] && return 0
    done
    return 1
}

# wine_menu POPUP ITEM: the menu command by its mnemonics. The item's key is
# pressed only once the pop-up is on the screen (on a busy machine Wine can
# take more than a second to open it, and a key pressed before goes to the
# window instead); returns once the pop-up has closed again.
wine_menu() {
    local deadline=$((SECONDS + 30))
    xdotool key "alt+$1"
    until wine_menu_open; do
        ((SECONDS < deadline)) || fail "Alt+$1 opened no menu within 30 s"
        kill -0 "$ruvo_pid" 2>/dev/null || fail "ruvo.exe ended after Alt+$1"
        sleep 0.05
    done
    xdotool key "$2"
    deadline=$((SECONDS + 30))
    while wine_menu_open; do
        ((SECONDS < deadline)) || fail "$2 in the menu of Alt+$1 left the menu open for 30 s"
        kill -0 "$ruvo_pid" 2>/dev/null || break
        sleep 0.05
    done
}

# wine_exit [POPUP ITEM]: Exit from the game menu by its mnemonics (the
# English ones, g and e, unless given); fails unless ruvo.exe ends with code 0
# within 30 s.
wine_exit() {
    wine_menu "${1:-g}" "${2:-e}"
    # For the record: how long the process outlives its window.
    local deadline=$((SECONDS + 30)) code=0 gone="" ended
    while kill -0 "$ruvo_pid" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "Exit from the menu did not end ruvo.exe within 30 s"
        if [[ -z $gone ]] && ! xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
            gone=$(date +%s%N)
        fi
        sleep 0.01
    done
    ended=$(date +%s%N)
    wait "$ruvo_pid" || code=$?
    ruvo_pid=""
    ((code == 0)) || fail "ruvo.exe ended with code $code"
    if [[ -n $gone ]]; then
        say "ruvo.exe ended with code 0, $(((ended - gone) / 1000000)) ms after its window closed"
    else
        say "ruvo.exe ended with code 0, together with its window"
    fi
}
