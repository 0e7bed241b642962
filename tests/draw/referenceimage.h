// Drawings checked against reference pictures in tests/draw/images/: equal
// when no channel of any pixel differs by more than a tolerance, but for a
// few stray edge pixels. A failing comparison writes the drawing and a
// difference picture (differing pixels red over a faded copy of the
// reference) into the build folder; OECORE_UPDATE_IMAGES=1 (see
// scripts/update-images.sh) writes the references instead.
#pragma once

#include <oecore/draw/drawable.h>

#include <gtest/gtest.h>

#include <string>

::testing::AssertionResult looksLikeReference(const OmbDrawable& drawing, const std::string& name);
