#!/usr/bin/env bash
# Times the test command as CI runs it: scripts/test.sh in a fresh clone of this repository's
# commit REV (default HEAD; uncommitted changes are not in it), on the given cores alone, with an
# empty compiler cache of its own that is removed afterwards, or with the cache folder DIR, kept:
# a second run with the same DIR is the warm one. Prints the wall and CPU time of every pass and
# of the whole command; the command's log stays in LOG (default: a scratch folder's test.log).
# When the command fails, the clone stays too, with what the failed tests left in its builds.
# Usage: time-test-command.sh [--cache DIR] [--cores LIST] [--log LOG] [REV]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=
cores=0,1
log=
rev=HEAD
while (($#)); do
    case $1 in
        --cache) cache=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        --log) log=$2; shift 2 ;;
        *) rev=$1; shift ;;
    esac
done

scratch=$(mktemp -d)
# Tests that drop their privileges reach into the build folder as another user.
chmod 755 "$scratch"
log=${log:-$scratch/test.log}
if [[ -z "$cache" ]]; then
    cache=$scratch/ccache
fi
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
trap 'rm -rf "$scratch/zentrova" "$scratch/ccache"' EXIT

git clone -q "$root" "$scratch/zentrova"
git -C "$scratch/zentrova" checkout -q "$(git -C "$root" rev-parse "$rev")"
echo "$(git -C "$scratch/zentrova" log --oneline -1) on cores $cores, compiler cache $cache" \
    "($(du -sh "$cache" | cut -f1) before the run)"

status=0
CCACHE_DIR=$cache taskset -c "$cores" bash "$scratch/zentrova/scripts/test.sh" >"$log" 2>&1 || status=$?
grep -E '^-- [^:]+: [0-9]+m[0-9]+s wall' "$log" || true
if ((status)); then
    trap 'rm -rf "$scratch/ccache"' EXIT
    echo "the test command failed ($status); its log: $log, the clone: $scratch/zentrova" >&2
    exit "$status"
fi
echo "log: $log"
