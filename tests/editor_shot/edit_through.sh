#!/bin/sh
# edit_through.sh GAME PROGRAM_DIR PLBTOOL OUTDIR: builds a level with the editor's mouse tools in
# the real game under an X server of its own, with real X input (xdotool): past the start-up
# images to "Build levels", Edit on the first empty slot, the place tool dragged into a 4 x 2
# element, a hut put down in hut mode and a rail in rail mode, the editor left keeping the
# changes, the level set saved as "Tools" and the game ended through the menus. The game must end
# with status 0 and leave "levels/Tools.plb" holding that level, read back by plbtool.
# Screenshots of each mode are left in OUTDIR (blocks.png, huts.png, rails.png) to be looked at.
#
# The screen is 800 x 600, so the game runs full screen at its own size and screen pixels are
# the game's pixels. The places clicked are those of the UI definition's sources
# (assets/ui/frontend.uis, editor.uis, panels_help.uis) and, on the field, of the editor's front
# view. The game reads the pointer as the system's cursor position, which SDL refreshes on
# button events (and while the mouse is captured by a drag) but not on the motion that XTest
# makes under Xvfb: a move that only hovers ends in a middle click, which the game ignores.
set -u
game=$1
program_dir=$2
plbtool=$3
out=$4
if [ "${TW_EDIT_THROUGH_UNDER_X:-}" != 1 ]; then
    rm -rf "$out"
    mkdir -p "$out"
    TW_EDIT_THROUGH_UNDER_X=1 exec xvfb-run -a -s "-screen 0 800x600x24" sh "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
cd "$out" || exit 1
. "$here/../support/drive_game.sh"
# Every click waits half a second for the game to answer.
click_settle=0.5

# The pointer rests at (X, Y), and the game sees it there.
hover() {
    xdotool mousemove "$1" "$2"
    sleep 0.2
    xdotool click 2
    sleep 0.5
}

# A drag with the left button through the points given as "X Y" words.
drag() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    shift 2
    while [ $# -ge 2 ]; do
        sleep 0.25
        xdotool mousemove "$1" "$2"
        shift 2
    done
    sleep 0.4
    xdotool mouseup 1
    sleep 0.5
}

# The gold ring round the button of the chosen tool.
ring='[ "$r" -gt 230 ] && [ "$g" -gt 190 ] && [ "$b" -lt 150 ]'
no_ring="! { $ring; }"

# The editor's first tool of the current mode rings its button when chosen. On a busy machine a
# click can come while a toolbar still slides in, so each choice is made again until the editor
# shows it.
choose_first_tool() {
    for attempt in 1 2 3 4 5; do
        click 48 104
        seen 31 104 "$ring" 5 && return 0
    done
    fail "the first tool is not chosen (pixel 31,104 is $r $g $b)"
}

# The level menu (its frame is blue at 118,80), opened from the menu button.
open_level_menu() {
    for attempt in 1 2 3 4 5; do
        click 48 47
        seen 118 80 "$blue" 5 && return 0
    done
    fail "the level menu does not open (pixel 118,80 is $r $g $b)"
}

# choose_mode X: the level menu's mode button at (X, 87). A new mode starts with no tool, so the
# first tool's ring (chosen in the mode before) goes.
choose_mode() {
    open_level_menu
    for attempt in 1 2 3 4 5; do
        click "$1" 87
        seen 31 104 "$no_ring" 5 && return 0
    done
    fail "mode $1 is not chosen (pixel 31,104 is $r $g $b)"
}

start_game "$game" "$program_dir"

# The start-up images: a click on an empty corner skips each one, until the main menu's
# buttons (Build levels and Quit) are blue.
skip_to_main_menu 600 375 600 513

# Build levels: the level-set menu with Edit gold; Edit on the first slot (empty, chosen) opens
# the editor with its block tools (the toolbar at the left is blue).
# A button armed only once its panel has landed (or a menu that stepped aside for the demo,
# which the click brings back) may take a second click.
until_seen() {   # WHAT CLICK_X CLICK_Y X Y TEST
    for attempt in 1 2 3 4 5; do
        click "$2" "$3"
        seen "$4" "$5" "$6" 15 && { sleep 1; return 0; }
    done
    fail "no $1 (pixel $4,$5 is $r $g $b)"
}
until_seen "level-set menu" 660 375 330 479 "$gold"
until_seen "editor" 363 479 60 300 "$blue"

# Blocks: the place tool; the cursor brick put down and dragged three bricks to the right and
# one towards the back; the next brick follows the pointer.
choose_first_tool
drag 300 330 330 320 360 310 390 300 420 290 440 285
hover 560 420
shot blocks

# Huts: the level menu's hut mode, the new-hut tool, a hut put down at the front left; the next
# hut follows the pointer.
choose_mode 92
choose_first_tool
hover 200 420
click 220 430
hover 150 250
shot huts

# Rails: the level menu's rail mode, the new-rail tool, a rail put down at the back.
choose_mode 128
choose_first_tool
hover 450 200
click 470 200
hover 600 480
shot rails

# Leave through the level menu: the question, whose Yes keeps the level in its slot; Save as
# with the name "Tools"; the notice's OK; Back to the main menu, whose Quit ends the game.
open_level_menu
click 128 123
wait_for "leave question" 150 375 "$blue" 60
click 221 375
wait_for "level-set menu after editing" 330 479 "$gold" 60
click 155 555
wait_for "save dialog" 205 495 "$blue" 60
click 400 451
xdotool type --delay 120 Tools
sleep 0.5
click 543 503
wait_for "saved notice" 330 368 "$blue" 60
click 400 375
sleep 1
click 363 555
wait_for "main menu after editing" 600 513 "$blue" 60
click 660 513

ends_within 60

set_file=run/levels/Tools.plb
[ -f "$set_file" ] || fail "no $set_file"
"$plbtool" dump "$set_file" >dump.txt 2>&1 || fail "$set_file does not load: $(cat dump.txt)"
[ "$(grep -c '^level ' dump.txt)" = 1 ] || fail "not one level in $set_file: $(cat dump.txt)"
grep -q '^  block .* n=4x1x2 ' dump.txt || fail "no 4 x 2 element in $set_file: $(cat dump.txt)"
[ "$(grep -c '^  block ' dump.txt)" = 1 ] || fail "not one element in $set_file: $(cat dump.txt)"
[ "$(grep -c '^  hut ' dump.txt)" = 1 ] || fail "not one hut in $set_file: $(cat dump.txt)"
[ "$(grep -c '^  rail ' dump.txt)" = 1 ] || fail "not one rail in $set_file: $(cat dump.txt)"
echo "ok: blocks.png huts.png rails.png and dump.txt in $out"
