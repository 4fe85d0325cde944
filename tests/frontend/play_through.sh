#!/bin/sh
# play_through.sh GAME PROGRAM_DIR RECORDTOOL OUTDIR: plays the real game through its menus under
# an X server of its own, with real X input (xdotool): past the start-up images, a new player
# made on the profile page, the first level of the first world started and played for some
# seconds, back to the menus and out through Quit. The game must end with status 0, leave the
# player's file "profiles/Robin.twp" that the game's own reader loads, and settings naming the
# player as the default profile. Screenshots of the main menu, the profile page and the play
# screen are left in OUTDIR (menu.png, profile.png, play.png with the level's card, playing.png)
# to be looked at.
#
# The screen is 800 x 600, so the game runs full screen at its own size and screen pixels are
# the game's pixels. The places clicked are those of the UI definition's sources
# (assets/ui/frontend.uis, panels_profile.uis, play.uis).
set -u
game=$1
program_dir=$2
recordtool=$3
out=$4
if [ "${TW_PLAY_THROUGH_UNDER_X:-}" != 1 ]; then
    rm -rf "$out"
    mkdir -p "$out"
    TW_PLAY_THROUGH_UNDER_X=1 exec xvfb-run -a -s "-screen 0 800x600x24" sh "$0" "$@"
fi
cd "$out" || exit 1
player=Robin

fail() {
    echo "FAIL: $*" >&2
    xwd -root -silent 2>/dev/null | convert xwd:- "$out/failure.png" 2>/dev/null
    [ -n "${pid:-}" ] && kill -TERM "$pid" 2>/dev/null
    for f in game.out game.err; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }
    done
    exit 1
}

shot() {
    xwd -root -silent | convert xwd:- "$out/$1.png" || fail "no screenshot $1"
}

# The colour of one screen pixel as "R G B".
colour() {
    xwd -root -silent | convert xwd:- -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:
}

# wait_for WHAT X Y TEST SECONDS: polls the pixel at (X, Y) every half second until TEST (a
# shell test on $r $g $b) holds, then gives the panel a second to land (its buttons are armed
# once it has); fails after SECONDS.
wait_for() {
    what=$1 x=$2 y=$3 test=$4 seconds=$5
    tries=$((seconds * 2))
    while [ "$tries" -gt 0 ]; do
        kill -0 "$pid" 2>/dev/null || fail "the game ended while waiting for $what"
        set -- $(colour "$x" "$y")
        r=$1 g=$2 b=$3
        if eval "$test"; then
            sleep 1
            return 0
        fi
        sleep 0.5
        tries=$((tries - 1))
    done
    fail "no $what after $seconds s (pixel $x,$y is $r $g $b)"
}

# A click as a player makes it: the button held long enough for the game to see it.
click() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    xdotool mouseup 1
}

# The blue of a button, the gold of the main action.
blue='[ "$b" -gt 140 ] && [ "$r" -lt 130 ]'
gold='[ "$r" -gt 180 ] && [ "$g" -gt 120 ] && [ "$b" -lt 110 ]'

# The program folder's data and start-up pictures, in a start folder of this run's own (the
# game makes its user folders where it starts).
mkdir -p run config
for f in data.bwp splash.png loader.png logo.png; do
    ln -sf "$program_dir/$f" "run/$f"
done
XDG_CONFIG_HOME=$out/config
export XDG_CONFIG_HOME
registry=$XDG_CONFIG_HOME/Kettlebrook/TumbleWisp/registry.txt

(cd run && exec env --default-signal=INT "$game" >"$out/game.out" 2>"$out/game.err") &
pid=$!

# The start-up images: a click on an empty corner skips each one; the main menu arrives with its
# buttons (New player and Quit are blue once it has landed).
is_blue() {
    set -- $(colour "$1" "$2")
    r=$1 g=$2 b=$3
    eval "$blue"
}
tries=0
while :; do
    is_blue 600 329 && is_blue 600 513 && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended before the main menu"
    tries=$((tries + 1))
    [ "$tries" -lt 120 ] || fail "no main menu after 120 tries"
    click 40 590
    sleep 0.7
done
sleep 1
shot menu

# New player: the name dialog comes over the message box; type the name and press Enter.
click 660 329
wait_for "name dialog" 240 375 "$gold" 20
xdotool type --delay 120 "$player"
sleep 0.3
xdotool key Return
# The profile page: the player's name at the top, Continue gold at the bottom left.
wait_for "profile page" 93 547 "$gold" 20
shot profile

# Continue: a new player's first level opens with the help pages; their Back brings the level's
# card, whose Play starts it.
click 93 547
wait_for "help pages" 340 543 "$blue" 30
click 399 543
wait_for "level card" 320 452 "$gold" 30
shot play
click 400 452
sleep 1.5
# Launch the ball and steer for a while.
click 400 300
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove_relative -- 40 0
    sleep 0.4
    xdotool mousemove_relative -- -40 0
    sleep 0.4
done
shot playing

# The pause menu's Leave asks first; leaving goes back to the profile page, whose Back leads to
# the main menu, whose Quit ends the game.
xdotool key Escape
wait_for "pause menu" 290 142 "$gold" 20
click 400 282
wait_for "leave question" 250 344 "$gold" 20
click 316 344
wait_for "profile page after play" 93 547 "$gold" 30
click 210 547
wait_for "main menu after play" 600 329 "$blue" 20
click 660 513

# The game ends by itself within 30 s.
(sleep 30 && kill -KILL "$pid" 2>/dev/null) &
watchdog=$!
wait "$pid"
status=$?
kill "$watchdog" 2>/dev/null
[ "$status" = 0 ] || fail "exit status $status"

[ -f "run/profiles/$player.twp" ] || fail "no profiles/$player.twp"
"$recordtool" check "run/profiles/$player.twp" >recordtool.out 2>&1 ||
    fail "profiles/$player.twp does not load: $(cat recordtool.out)"
grep -q "^sz	defaultProfile	$player\$" "$registry" ||
    fail "the settings do not name $player as the default profile: $(grep defaultProfile "$registry")"
echo "ok: menu.png profile.png play.png playing.png in $out"
