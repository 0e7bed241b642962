#!/usr/bin/env bash
# Redraws the reference pictures the drawing tests compare with
# (tests/<subsystem>/images/*.png). Run it when a drawing changes on
# purpose, look at every changed picture (git diff shows which), and commit
# them with the change. A failing comparison leaves the drawing and a
# difference picture in build/<flavour>/tests/image-diffs/ for review.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" dev -DCMAKE_BUILD_TYPE=RelWithDebInfo -- --target test_draw test_sg test_vis test_view
cd "$root/build/dev/tests"
for test in test_draw test_sg test_vis test_view; do OECORE_UPDATE_IMAGES=1 "./$test" --gtest_brief=1; done
git -C "$root" status --short -- 'tests/*/images'
