#!/usr/bin/env bash
# Writes cmake/game_code_order.txt: the functions of the program that headless
# runs of the sample data execute, the most executed first. The program's link
# (src/CMakeLists.txt) places them together at the start of its code, so that
# the pages a run maps hold the code it runs and the rest stays on disk.
# Functions added since the list was written are laid out after it; rerun this
# when the list has aged (it needs valgrind):
#   cmake/write_code_order.sh build/release
# where build/release is an optimised build of the program and its sample data
# (scripts/run makes one).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: write_code_order.sh BUILD_DIR}" && pwd)"
game="$(readlink -f "$build/bin/game")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

run() {
  local name=$1
  shift
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$tmp/$name.callgrind" \
    "$game" --data "$build/data" --save "$tmp/$name/save" --content "$tmp/$name/content" \
    --cache "$tmp/$name/cache" --unpaced --quiet --video null "$@" >/dev/null 2>&1
}
run level --frames 1000 --launch-command outpost
run played --frames 1000 --launch-command outpost --input-script "$build/data/pad.txt"
run front_end --frames 300

# Self cost per function of the program's own object (callgrind's compressed
# names: "fn=(id) name" defines an id, "fn=(id)" reuses it; the line after
# "calls=" is the cost of the call, not of the caller).
awk -v object="$game" '
  function name(rest, table,   id) {
    id = rest; sub(/\).*/, "", id); sub(/^\(/, "", id)
    if (rest ~ /^\([0-9]+\) /) { sub(/^\([0-9]+\) /, "", rest); table[id] = rest }
    return (rest ~ /^\([0-9]+\)$/) ? table[id] : rest
  }
  FNR == 1 { delete objects; delete functions; skip = 0 }
  /^ob=/ { ob = name(substr($0, 4), objects); next }
  /^cob=/ { name(substr($0, 5), objects); next }
  /^fn=/ { fn = name(substr($0, 4), functions); next }
  /^cfn=/ { name(substr($0, 5), functions); next }
  /^calls=/ { skip = 1; next }
  /^[0-9+*-]/ {
    if (skip) { skip = 0; next }
    if (ob == object && NF > 1) cost[fn] += $2
  }
  END { for (f in cost) { g = f; sub(/\047[0-9]+$/, "", g); if (g !~ /^(0x|\()/) total[g] += cost[f] }
        for (g in total) print total[g], g }
' "$tmp"/*.callgrind | sort -k1,1nr -k2,2 | awk '{ print $2 }' > "$root/cmake/game_code_order.txt"
echo "$(wc -l < "$root/cmake/game_code_order.txt") functions written to cmake/game_code_order.txt"
