#!/bin/sh
# run_probe.sh MODE PROBE OUTDIR: runs the shell probe under an X server of its own and checks
# what it did. MODE is default (1280x1024 desktop, no stored settings: the default full screen
# covers the desktop), windowed (the same desktop with a window stored in the settings),
# fullscreen (800x600 desktop: full screen is forced), all on Direct3D 8, dx ("-dx" on the command
# line: Direct3D 8 without the OpenGL fallback) or forcegl ("-forcegl": OpenGL without trying
# Direct3D 8), both on the default desktop.
# A screenshot of the display taken while the probe runs is left in OUTDIR/shot.png.
# MODE nodisplay (no display named) and refused (a display where no X server answers) run PROBE,
# the probe or the game itself, without any X server: it must say why no window can be opened and
# exit with status 1 at once.
set -u
mode=$1
probe=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
cd "$out" || exit 1
XDG_CONFIG_HOME=$out/config
export XDG_CONFIG_HOME
mkdir -p "$XDG_CONFIG_HOME"
registry=$XDG_CONFIG_HOME/Kettlebrook/TumbleWisp/registry.txt

fail() {
    echo "FAIL ($mode): $*" >&2
    for f in probe.out probe.err windows.txt; do
        [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
    done
    exit 1
}

case $mode in
nodisplay | refused)
    # The window system must not fall back to drawing where nobody sees it.
    unset SDL_VIDEODRIVER WAYLAND_DISPLAY
    if [ "$mode" = nodisplay ]; then
        unset DISPLAY
    else
        n=4242
        while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
        DISPLAY=:$n
        export DISPLAY
    fi
    timeout 30 "$probe" >probe.out 2>probe.err
    status=$?
    [ "$status" = 1 ] || fail "exit status $status, wanted 1"
    grep -q '^Internal Error: An error occurred creating internal resources.$' probe.err ||
        fail "no Internal Error box on stderr"
    if [ "$mode" = nodisplay ]; then
        grep -q '^Reason: no window can be opened: no display is named: DISPLAY is not set$' \
            probe.err || fail "the reason is not given"
    else
        grep -q "^Reason: no window can be opened: the display cannot be opened: no X server answers at DISPLAY=$DISPLAY\$" \
            probe.err || fail "the reason is not given"
    fi
    echo "ok ($mode)"
    exit 0
    ;;
default) screen=1280x1024x24; args= ;;
windowed)
    screen=1280x1024x24
    args=
    mkdir -p "$(dirname "$registry")"
    printf '# Tumble Wisp settings: <type> TAB <name> TAB <data>\ndword\tFullScreen\t0\n' >"$registry"
    ;;
fullscreen) screen=800x600x24; args= ;;
dx) screen=1280x1024x24; args=-dx ;;
forcegl) screen=1280x1024x24; args=-forcegl ;;
*) fail "unknown mode" ;;
esac

# The probe runs about 3 s (1 s start-up wait, 120 steps of 16 ms); the shot is taken inside that.
xvfb-run -a -s "-screen 0 $screen" sh -c '
    "$1" $2 >probe.out 2>probe.err &
    pid=$!
    sleep 2.2
    xwininfo -root -tree >windows.txt 2>&1
    xwd -root -silent >shot.xwd 2>/dev/null
    wait $pid
    echo $? >status.txt
' sh "$probe" "$args"
status=$(cat status.txt 2>/dev/null || echo missing)
[ -s shot.xwd ] && convert shot.xwd shot.png 2>/dev/null && rm -f shot.xwd

case $mode in
default | windowed | fullscreen | dx | forcegl)
    [ "$status" = 0 ] || fail "exit status $status, wanted 0"
    # The quit is raised at step 120 and served after the batch of steps it came in.
    steps=$(sed -n 's/.* steps=\([0-9]*\) .*/\1/p' probe.out)
    [ "${steps:-0}" -ge 120 ] && [ "$steps" -le 140 ] || fail "ran ${steps:-no} steps, wanted 120"
    grep -q 'stopped=1 shutdown=1' probe.out || fail "did not shut down in order"
    grep -q '"Tumble Wisp"' windows.txt || fail "no window titled Tumble Wisp"
    [ -s probe.err ] && fail "unexpected output on stderr"
    stored=1
    [ "$mode" = windowed ] && stored=0
    for value in "dword	FullScreen	$stored" 'dword	bitDepth	1' 'dword	sfxVolume	128' \
        'dword	musVolume	192' 'dword	muteAll	0'; do
        grep -q "^$value\$" "$registry" || fail "registry lacks '$value'"
    done
    ;;
esac

case $mode in
default | dx)
    grep -q 'fullScreen=1 windowedAllowed=1 openGL=0 window=1' probe.out ||
        fail "the default setting did not open full screen over Direct3D 8"
    grep '"Tumble Wisp"' windows.txt | grep -q ' 1280x1024+0+0' ||
        fail "the window does not cover the desktop"
    ;;
forcegl)
    grep -q 'fullScreen=1 windowedAllowed=1 openGL=1 window=1' probe.out ||
        fail "-forcegl did not run full screen over OpenGL"
    ;;
windowed)
    grep -q 'fullScreen=0 windowedAllowed=1 openGL=0 window=1' probe.out ||
        fail "not windowed over Direct3D 8"
    grep '"Tumble Wisp"' windows.txt | grep -q ' 800x600+' || fail "the window is not 800x600"
    ;;
fullscreen)
    grep -q 'fullScreen=1 windowedAllowed=0 openGL=0 window=1' probe.out ||
        fail "full screen was not forced"
    grep '"Tumble Wisp"' windows.txt | grep -q ' 800x600+0+0' || fail "the window does not cover the screen"
    ;;
esac
echo "ok ($mode)"
cat probe.out
