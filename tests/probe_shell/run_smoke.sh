#!/bin/sh
# run_smoke.sh GAME_SMOKE PROGRAM_DIR OUTDIR: runs the whole program (game_smoke, on its own
# clock), each run under an X server of its own, once with "-forcedx" and once with "-forcegl", each in a
# start folder of its own holding the program folder's data and start-up pictures and with a
# settings folder of its own. Each run must end with status 0 on the renderer it was told to use,
# with its grabs of the main menu and of the attract demo and, on Direct3D 8, with device draws
# and no refused device call. Then the Direct3D 8 grabs must match the OpenGL ones, the backends'
# known differences left out. The grabs stay in OUTDIR/dx and OUTDIR/gl to be looked at.
set -u
smoke=$1
program_dir=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

fail() {
    echo "FAIL: $*" >&2
    for f in "$out"/*/smoke.out "$out"/*/smoke.err; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }
    done
    exit 1
}

# Both runs at once, each on an X server of its own.
for backend in dx gl; do
    dir=$out/$backend
    mkdir -p "$dir/run" "$dir/config"
    for f in data.bwp splash.png loader.png logo.png; do
        [ -f "$program_dir/$f" ] || fail "no $program_dir/$f (build the data target)"
        ln -sf "$program_dir/$f" "$dir/run/$f"
    done
    (cd "$dir/run" && XDG_CONFIG_HOME=$dir/config timeout 600 \
        xvfb-run -a -s "-screen 0 800x600x24" "$smoke" "$dir" "-force$backend" \
        >"$dir/smoke.out" 2>"$dir/smoke.err"
     echo $? >"$dir/status.txt") &
done
wait

for backend in dx gl; do
    dir=$out/$backend
    status=$(cat "$dir/status.txt")
    line=$(grep '^game smoke:' "$dir/smoke.out")
    [ "$status" = 0 ] || fail "$backend: exit status $status: $line"
    if [ "$backend" = dx ]; then want=0; else want=1; fi
    echo "$line" | grep -q " openGL=$want " || fail "$backend: another renderer ran: $line"
    echo "$line" | grep -q ' menu=1 demo=1 ' || fail "$backend: a grab is missing: $line"
    echo "$line" | grep -q ' refused=0$' || fail "$backend: the device refused calls: $line"
    if [ "$backend" = dx ]; then
        echo "$line" | grep -q ' draws=0 ' && fail "dx: nothing was drawn through the device: $line"
    fi
    echo "$line"
done

for grab in menu demo; do
    "$smoke" --compare "frontend_$grab" "$out/dx/$grab.png" "$out/gl/$grab.png" \
        >"$out/compare_$grab.txt" 2>&1 || fail "the $grab grabs differ: $(cat "$out/compare_$grab.txt")"
done
echo "ok: the menu and the demo match; grabs in $out/dx and $out/gl"
