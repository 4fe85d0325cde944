#!/bin/sh
# same_digest.sh PLAYSOAK STEPS: the busy level played STEPS steps through the block grid and by
# the scan of every block; both must hold every invariant and print one and the same digest.
set -u
playsoak=$1
steps=$2
gridded=$("$playsoak" --busy --steps "$steps") || { echo "the gridded soak failed"; exit 1; }
scanned=$("$playsoak" --busy --linear --steps "$steps") || { echo "the scanning soak failed"; exit 1; }
echo "$gridded"
echo "$scanned"
a=$(echo "$gridded" | sed -n 's/^  digest \([0-9a-f]*\).*/\1/p')
b=$(echo "$scanned" | sed -n 's/^  digest \([0-9a-f]*\).*/\1/p')
if [ -z "$a" ] || [ "$a" != "$b" ]; then
    echo "digests differ: grid '$a', scan '$b'"
    exit 1
fi
echo "same digest $a"
