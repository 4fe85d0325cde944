#!/bin/sh
# run_tool_args.sh WORKDIR TOOL...: runs each tool with --help and with a wrong argument in an empty
# folder. Each must print a line starting "usage:" (--help: on either stream, exit status 0 or 2;
# a wrong argument: on stderr, a non-zero status) and leave the folder empty.
set -u
work=$1
shift
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
for tool in "$@"; do
    name=$(basename "$tool")
    for arg in --help --no-such-option; do
        rm -rf "$work"
        mkdir -p "$work"
        (cd "$work" && timeout 60 "$tool" "$arg" >../out.txt 2>../err.txt)
        status=$?
        case $arg in
        --help)
            { [ "$status" = 0 ] || [ "$status" = 2 ]; } || fail "$name $arg: exit status $status"
            cat "$work/../out.txt" "$work/../err.txt" | grep -q '^usage:' ||
                fail "$name $arg: no usage printed"
            ;;
        *)
            [ "$status" != 0 ] || fail "$name $arg: exit status 0"
            grep -q '^usage:' "$work/../err.txt" || fail "$name $arg: no usage on stderr"
            ;;
        esac
        made=$(ls -A "$work")
        [ -z "$made" ] && continue
        fail "$name $arg made: $made"
    done
done
rm -rf "$work"
[ "$failed" = 0 ] && echo "ok: $# tools"
exit $failed
