# A virtual X server of the caller's own; sourced, not run.
#
# xvfb_start GEOMETRY FOLDER: starts Xvfb with one screen of GEOMETRY
# (WIDTHxHEIGHTxDEPTH) on a free display of its own, its messages in
# FOLDER/xvfb.log, and waits up to 30 s for it to accept connections. Sets
# xvfb_pid at once, so that the caller's cleanup stops the server on every way
# out, and exports DISPLAY once the server answers. When the server ends or
# keeps silent, prints why and its log on stderr, stops it, clears xvfb_pid
# and returns 1. The caller's cleanup stops it with stop_child (below).
xvfb_start() {
    local geometry=$1 folder=$2 deadline why="" code=0 number attempt
    # A display number of its own, drawn at random from a wide range: a
    # number just given up by a server that is still shutting down (another
    # test's, under load) would be taken from under the new server when the
    # old one removes its socket on the way out. A number in use makes the
    # server end at once, and another is drawn.
    for attempt in $(seq 20); do
        number=$((1000 + RANDOM % 30000))
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        rm -f "$folder/display"
        # Xvfb writes the display's number to fd 3 once it accepts connections.
        # -noreset: by default the server resets when its last client leaves,
        # and drops a client whose connection it was setting up meanwhile; a
        # check that asks xdpyinfo and then starts the game would race that
        # reset (under load, one start in a hundred could not connect).
        Xvfb ":$number" -displayfd 3 -noreset -screen 0 "$geometry" -nolisten tcp 3>"$folder/display" \
            >"$folder/xvfb.log" 2>&1 &
        xvfb_pid=$!
        xvfb_log=$folder/xvfb.log
        deadline=$((SECONDS + 30))
        why="" code=0
        until [[ -s $folder/display ]]; do
            if ! kill -0 "$xvfb_pid" 2>/dev/null; then
                wait "$xvfb_pid" || code=$?
                why="it ended with code $code"
                break
            fi
            if ((SECONDS >= deadline)); then
                why="it gave no display number within 30 s"
                kill "$xvfb_pid" 2>/dev/null || true
                wait "$xvfb_pid" 2>/dev/null || true
                break
            fi
            sleep 0.1
        done
        # It may have written the number just before it ended.
        [[ -s $folder/display ]] && break
        [[ $why == "it ended"* ]] || break
    done
    if [[ ! -s $folder/display ]]; then
        echo "Xvfb did not start: $why; its log:" >&2
        cat "$folder/xvfb.log" >&2
        xvfb_pid=""
        return 1
    fi
    DISPLAY=":$(head -n 1 "$folder/display")"
    export DISPLAY
}

# stop_child PID...: ends each PID (SIGTERM) and reaps it, but only while it
# is still a child of this shell. A process that has ended and been reaped
# gives its number up, and under load the number soon belongs to another
# program (another test's X server, say), which must not be signalled.
stop_child() {
    local pid stat parent
    for pid in "$@"; do
        [[ -n $pid ]] || continue
        stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
        # The name in parentheses may hold blanks; the parent follows the state.
        read -r _ parent _ <<<"${stat##*) }"
        [[ $parent == "$$" ]] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    return 0
}

# xvfb_state: one line on the caller's X server: running or ended, and the
# last lines of its log (for a failure that may be the server's).
xvfb_state() {
    if [[ -n ${xvfb_pid:-} ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb (pid $xvfb_pid, DISPLAY=${DISPLAY:-}) is still running"
    else
        echo "Xvfb (DISPLAY=${DISPLAY:-}) is no longer running"
    fi
    [[ -n ${xvfb_log:-} && -s $xvfb_log ]] && { echo "its log ends:"; tail -n 5 "$xvfb_log"; }
    return 0
}
