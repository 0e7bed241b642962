#!/usr/bin/env bash
# omb as a batch tool against its peers, as whole processes on the same
# input: a million points through `omb transform` and PROJ's cs2cs, and
# through `omb mgrs` and GeographicLib's GeoConvert -m. Prints each side's
# best wall time of three runs, the ratio, and how far the outputs agree.
#   bench/omb_streams.sh [OMB] [POINTS]
# OMB defaults to an optimised build in build/dev (scripts/build.sh dev
# -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
omb=${1:-$root/build/dev/tools/omb/omb}
count=${2:-1000000}
for tool in "$omb" cs2cs GeoConvert; do
  command -v "$tool" >/dev/null || { echo "omb_streams: $tool not found; run scripts/setup.sh and build omb" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Longitude and latitude with nine decimals: around UTM zone 33 for the
# transform, over the whole world (latitude first, as GeoConvert reads)
# for the grid references.
awk -v n="$count" 'BEGIN { srand(42); for (i = 0; i < n; i++) printf "%.9f %.9f\n", 9 + 12 * rand(), 35 + 35 * rand() }' \
  >"$work/lonlat.txt"
awk -v n="$count" 'BEGIN { srand(7); for (i = 0; i < n; i++) printf "%.9f %.9f\n", -90 + 180 * rand(), -180 + 360 * rand() }' \
  >"$work/latlon.txt"

# The best of three wall times in seconds of a command reading $1 and
# writing $2.
best_time() {
  local input=$1 output=$2 best= start end t
  shift 2
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" <"$input" >"$output"
    end=$(date +%s%N)
    t=$(((end - start) / 1000))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.3f", us / 1e6 }'
}

report() {
  awk -v name="$1" -v ours="$2" -v theirs="$3" -v peer="$4" -v goal="$5" 'BEGIN {
    ratio = ours / theirs
    printf "%-10s omb %7.3f s  %-10s %7.3f s  ratio %.3f (goal <= %s: %s)\n", name, ours, peer, theirs, ratio, goal,
      ratio <= goal ? "met" : "MISSED" }'
}

ours=$(best_time "$work/lonlat.txt" "$work/omb.txt" "$omb" transform --from epsg:4326 --to epsg:32633)
theirs=$(best_time "$work/lonlat.txt" "$work/cs2cs.txt" \
  cs2cs +proj=longlat +datum=WGS84 +to +proj=utm +zone=33 +datum=WGS84 -f %.4f)
report transform "$ours" "$theirs" cs2cs 0.5
paste "$work/omb.txt" "$work/cs2cs.txt" | awk '
  { d = $1 - $4; if (d < 0) d = -d; e = $2 - $5; if (e < 0) e = -e; if (e > d) d = e; if (d > worst) worst = d
    if ($1 != $4 || $2 != $5) differing++ }
  END { printf "           %d of %d points differ in the printed 0.1 mm, by at most %.4f m\n", differing, NR, worst }'

ours=$(best_time "$work/latlon.txt" "$work/omb.txt" "$omb" mgrs -r)
theirs=$(best_time "$work/latlon.txt" "$work/geoconvert.txt" GeoConvert -m)
report mgrs "$ours" "$theirs" GeoConvert 0.5
# GeoConvert writes zones 1 to 9 with a leading zero, omb without.
paste -d ' ' "$work/omb.txt" "$work/geoconvert.txt" | awk '
  { sub(/^0/, "", $2) } $1 != $2 { differing++ }
  END { printf "           %d of %d references differ\n", differing, NR }'
