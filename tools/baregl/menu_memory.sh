#!/bin/sh
# menu_memory.sh TUMBLEWISP BAREGL [SECONDS [ARGUMENT...]]
#     the peak memory (maximum resident set, from /usr/bin/time -v) of the game left on its main
#     menu for SECONDS (default 8) and then stopped by SIGTERM, against that of the bare OpenGL
#     program run the same way on the same display; five runs of each, printed as the median
#     with the range, and the difference of the medians. The ARGUMENTs go to the game (-forcegl
#     measures its OpenGL renderer). Run it under the display to measure,
#     e.g. xvfb-run -a -s "-screen 0 1280x1024x24". The game runs in a scratch start folder
#     holding a link to the data archive beside TUMBLEWISP, with a scratch settings folder, so
#     nothing of the user's is read or written.
set -u
game=$(readlink -f "$1")
bare=$(readlink -f "$2")
seconds=${3:-8}
shift $(( $# < 3 ? $# : 3 ))
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/start" "$scratch/config"
ln -s "$(dirname "$game")/data.bwp" "$scratch/start/data.bwp"

# Peak resident kilobytes of one run of the program named, with the arguments that follow.
peak() {
    (
        cd "$scratch/start" || exit 1
        XDG_CONFIG_HOME="$scratch/config" /usr/bin/time -v -o "$scratch/time" "$@" \
            >/dev/null 2>&1 &
        timer=$!
        sleep "$seconds"
        # The program is the one child of the time process.
        child=$(cat "/proc/$timer/task/$timer/children" 2>/dev/null | tr -d ' ')
        [ -n "$child" ] && kill -TERM "$child"
        wait "$timer"
    )
    sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time"
}

# The median and the range of five runs of the program and arguments given, in MiB.
five() {
    for run in 1 2 3 4 5; do
        peak "$@"
    done | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f\n", v[3] / 1024, v[1] / 1024, v[5] / 1024 }'
}

shown="tumblewisp${1:+ $*}"
set -- $(five "$game" "$@")
g=$1
echo "$shown on its main menu: peak $1 MiB ($2..$3), median of 5"
set -- $(five "$bare")
b=$1
echo "bare OpenGL program:         peak $1 MiB ($2..$3), median of 5"
echo "difference of the medians:   $(echo "$g $b" | awk '{ printf "%.1f", $1 - $2 }') MiB"
