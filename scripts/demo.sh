#!/usr/bin/env bash
# Installs what the build needs, builds OECore and draws the demo world map
# (data/demo/world.px) in web Mercator and in an equal-area projection into
# build/demo/, then runs omb's other commands on the small demo files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release -DCMAKE_BUILD_TYPE=Release -DOECORE_BUILD_TESTS=OFF \
  -DOECORE_BUILD_BENCHMARKS=OFF
omb="$root/build/release/tools/omb/omb"
out="$root/build/demo"
mkdir -p "$out"

# The main job: a map from its configuration file into a picture.
"$omb" render "$root/data/demo/world.px" -o "$out/world.png" --stats
"$omb" render "$root/data/demo/world.px" -o "$out/europe-laea.png" --crs epsg:3035 \
  --area 2400000,1200000,7600000,5100000
echo

"$omb" info "$root/data/demo/harbour.px" --param 'berths=depth >= 12'
echo
"$omb" expr 'kind = #berth and depth >= 9.5' kind=#berth depth=11.2
"$omb" datum "$root/data/demo/harbour.px" OSGB36 Datums.Wgs84 -2,53,100 -0.1276,51.5072
"$omb" project "$root/data/demo/harbour.px" BritishNationalGrid OSGB36 1.717921583,52.657570306
"$omb" transform --from epsg:27700 --to epsg:4326 651409.903 313177.270
"$omb" mgrs 1.716051991 52.657978599 --spaces
echo
echo "The maps are $out/world.png and $out/europe-laea.png."
echo "omb is $omb; to type 'omb' from here on:"
echo "  export PATH=\"$root/build/release/tools/omb:\$PATH\""
