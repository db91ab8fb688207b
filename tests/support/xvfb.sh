# A virtual X server of the caller's own; sourced, not run.
#
# xvfb_start GEOMETRY FOLDER: starts Xvfb with one screen of GEOMETRY
# (WIDTHxHEIGHTxDEPTH) on a free display of its own, its messages in
# FOLDER/xvfb.log, and waits up to 30 s for it to accept connections. Sets
# xvfb_pid at once, so that the caller's cleanup stops the server on every way
# out, and exports DISPLAY once the server answers. When the server ends or
# keeps silent, prints why and its log on stderr, stops it, clears xvfb_pid
# and returns 1.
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
        Xvfb ":$number" -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$folder/display" \
            >"$folder/xvfb.log" 2>&1 &
        xvfb_pid=$!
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
