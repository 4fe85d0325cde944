# Sourced by the scripts that drive the real game with X input under an X server of their own
# (tests/frontend/play_through.sh, tests/editor_shot/edit_through.sh). They set `out` (the run's
# folder, the current directory) before sourcing; start_game sets `pid`, the game's process.
# Every helper that waits fails the run when the game has ended meanwhile.

# Ends the run: a picture of the screen as failure.png, the game stopped, the tail of its output.
fail() {
    echo "FAIL: $*" >&2
    xwd -root -silent 2>/dev/null | convert xwd:- "$out/failure.png" 2>/dev/null
    [ -n "${pid:-}" ] && kill -TERM "$pid" 2>/dev/null
    for f in game.out game.err; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }
    done
    exit 1
}

# shot NAME: the screen as NAME.png in the run's folder.
shot() {
    xwd -root -silent | convert xwd:- "$out/$1.png" || fail "no screenshot $1"
}

# The colour of one screen pixel as "R G B".
colour() {
    xwd -root -silent | convert xwd:- -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:
}

# seen X Y TEST SECONDS: polls the pixel at (X, Y) every half second until TEST (a shell test on
# $r $g $b) holds; false after SECONDS.
seen() {
    x=$1 y=$2 test=$3 tries=$(($4 * 2))
    while [ "$tries" -gt 0 ]; do
        kill -0 "$pid" 2>/dev/null || fail "the game ended while waiting at pixel $x,$y"
        set -- $(colour "$x" "$y")
        r=$1 g=$2 b=$3
        eval "$test" && return 0
        sleep 0.5
        tries=$((tries - 1))
    done
    return 1
}

# wait_for WHAT X Y TEST SECONDS: seen, then a second for the panel to land (its buttons are
# armed once it has); fails otherwise.
wait_for() {
    seen "$2" "$3" "$4" "$5" || fail "no $1 after $5 s (pixel $2,$3 is $r $g $b)"
    sleep 1
}

# A click as a player makes it: the button held long enough for the game to see it, then
# `click_settle` seconds (none unless the script sets it) for the game to answer.
click() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    xdotool mouseup 1
    [ -n "${click_settle:-}" ] && sleep "$click_settle"
    return 0
}

# The blue of a button, the gold of the main action.
blue='[ "$b" -gt 140 ] && [ "$r" -lt 130 ]'
gold='[ "$r" -gt 180 ] && [ "$g" -gt 120 ] && [ "$b" -lt 110 ]'

# is_blue X Y: the pixel at (X, Y) is a button's blue now.
is_blue() {
    set -- $(colour "$1" "$2")
    r=$1 g=$2 b=$3
    eval "$blue"
}

# start_game GAME PROGRAM_DIR: the program folder's data and start-up pictures linked into a
# start folder of this run's own, run/ (the game makes its user folders where it starts), with
# settings in config/; the game started there in the background.
start_game() {
    mkdir -p run config
    for f in data.bwp splash.png loader.png logo.png; do
        ln -sf "$2/$f" "run/$f"
    done
    XDG_CONFIG_HOME=$out/config
    export XDG_CONFIG_HOME
    (cd run && exec env --default-signal=INT "$1" >"$out/game.out" 2>"$out/game.err") &
    pid=$!
}

# skip_to_main_menu X1 Y1 X2 Y2: a click on an empty corner skips each start-up image, until the
# main menu has landed (both pixels are a button's blue).
skip_to_main_menu() {
    tries=0
    while :; do
        is_blue "$1" "$2" && is_blue "$3" "$4" && break
        kill -0 "$pid" 2>/dev/null || fail "the game ended before the main menu"
        tries=$((tries + 1))
        [ "$tries" -lt 120 ] || fail "no main menu after 120 tries"
        click 40 590
        sleep 0.7
    done
    sleep 1
}

# ends_within SECONDS: the game ends by itself within SECONDS, with status 0.
ends_within() {
    (sleep "$1" && kill -KILL "$pid" 2>/dev/null) &
    watchdog=$!
    wait "$pid"
    status=$?
    kill "$watchdog" 2>/dev/null
    [ "$status" = 0 ] || fail "exit status $status"
}
