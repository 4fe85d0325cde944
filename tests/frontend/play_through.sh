#!/bin/sh
# play_through.sh GAME PROGRAM_DIR RECORDTOOL OUTDIR: plays the real game through its menus under
# an X server of its own, with real X input (xdotool): past the start-up images, a new player
# made on the profile page, the first level of the first world started and played for some
# seconds, back to the menus and out through Quit. The game must end with status 0, leave the
# player's file "profiles/Robin.twp" that the game's own reader loads, and settings naming the
# player as the default profile. Screenshots of the main menu, the profile page and the play
# screen are left in OUTDIR (menu.png, profile.png, play.png with the level's card, playing.png,
# options.png over the paused game) to be looked at.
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
here=$(cd "$(dirname "$0")" && pwd)
cd "$out" || exit 1
. "$here/../support/drive_game.sh"
player=Robin

start_game "$game" "$program_dir"
registry=$XDG_CONFIG_HOME/Kettlebrook/TumbleWisp/registry.txt

# The start-up images: a click on an empty corner skips each one; the main menu arrives with its
# buttons (New player and Quit are blue once it has landed).
skip_to_main_menu 600 329 600 513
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

# The pause menu's Options opens the options page over the paused game, whose Back brings the
# menu back; its Leave asks first; leaving goes back to the profile page, whose Back leads to the
# main menu, whose Quit ends the game.
xdotool key Escape
wait_for "pause menu" 290 142 "$gold" 20
click 400 282
wait_for "options page" 430 482 "$blue" 20
shot options
click 500 492
wait_for "pause menu after the options" 290 142 "$gold" 20
click 400 326
wait_for "leave question" 250 344 "$gold" 20
click 316 344
wait_for "profile page after play" 93 547 "$gold" 30
click 210 547
wait_for "main menu after play" 600 329 "$blue" 20
click 660 513

ends_within 30

[ -f "run/profiles/$player.twp" ] || fail "no profiles/$player.twp"
"$recordtool" check "run/profiles/$player.twp" >recordtool.out 2>&1 ||
    fail "profiles/$player.twp does not load: $(cat recordtool.out)"
grep -q "^sz	defaultProfile	$player\$" "$registry" ||
    fail "the settings do not name $player as the default profile: $(grep defaultProfile "$registry")"
echo "ok: menu.png profile.png play.png playing.png options.png in $out"
