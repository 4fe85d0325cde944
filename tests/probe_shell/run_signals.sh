#!/bin/sh
# run_signals.sh GAME PROGRAM_DIR OUTDIR: starts the game under an X server of its own several
# times and stops it with a signal in each state: during the start-up wait, during the start-up
# images (SIGTERM and SIGINT), and over the error box of a failed load. Each run must end within
# 2 s of the signal, with exit status 0 and its settings saved (the failed load: status 1), and
# leave no box behind.
set -u
game=$1
program_dir=$2
out=$3
if [ "${TW_SIGNALS_UNDER_X:-}" != 1 ]; then
    rm -rf "$out"
    mkdir -p "$out"
    TW_SIGNALS_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
fi
cd "$out" || exit 1

fail() {
    echo "FAIL: $*" >&2
    for f in *.err; do
        [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
    done
    exit 1
}

# run NAME FOLDER DELAY SIGNAL WANTED_STATUS: one run, inside the current X server.
run() {
    name=$1
    folder=$2
    delay=$3
    signal=$4
    wanted=$5
    config=$out/$name.config
    mkdir -p "$config"
    # A background job of sh starts with SIGINT ignored; env gives the game the default back.
    (cd "$folder" && XDG_CONFIG_HOME=$config exec env --default-signal=INT "$game" \
        >"$out/$name.out" 2>"$out/$name.err") &
    pid=$!
    sleep "$delay"
    kill -"$signal" "$pid" || fail "$name: the game was gone before the signal"
    start=$(date +%s%N)
    # At most 2 s: then it is killed, and the status says so.
    (sleep 2.2 && kill -KILL "$pid" 2>/dev/null) &
    watchdog=$!
    wait "$pid"
    status=$?
    kill "$watchdog" 2>/dev/null
    took=$((($(date +%s%N) - start) / 1000000))
    echo "$name: status $status after $took ms"
    [ "$status" = "$wanted" ] || fail "$name: exit status $status, wanted $wanted ($took ms)"
    [ "$took" -le 2000 ] || fail "$name: took $took ms"
    if [ "$wanted" = 0 ]; then
        grep -q "^dword	FullScreen	" "$config"/*/*/registry.txt 2>/dev/null ||
            fail "$name: the settings were not saved"
    fi
    if xwininfo -root -tree | grep -q '"Load Error"'; then
        fail "$name: the error box was left on the screen"
    fi
}

# The start-up waits 1 s before the device, then shows two images of 5 s each.
run wait "$program_dir" 0.4 TERM 0
run images "$program_dir" 3 TERM 0
run images_interrupt "$program_dir" 3 INT 0
# No data: the loader fails, and the error box follows the shut-down.
mkdir -p "$out/empty"
run load_error_box "$out/empty" 4 TERM 1
grep -q '^Load Error: ' load_error_box.err || fail "load_error_box: no Load Error box"
echo ok
