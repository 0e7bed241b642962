// omb's coordinate-system commands.
#pragma once

#include "options.h"

#include <oecore/oecore.h>

#include <string>

// A system by its description on the command line (see omb --help).
OmbRef<OmbCrs> findCrs(const std::string& text, bool lenient);

// One line for a point: x and y with the given number of decimals, z with
// four; a value of 1e15 or more in size in its shortest exact form. Never
// cut, however large a value.
std::string pointLine(const OmbPoint& p, int decimals);

// Lines of points from input converted from one system to another, a
// result or a failure for each; the exit status.
int streamTransform(const OmbRef<OmbCrs>& from, const OmbRef<OmbCrs>& to, const StreamOptions& options,
                    InputLines& input, ResultLines& results);

// omb transform --from CRS --to CRS [X Y [Z]]
int transformPoints(const Options& options);
// omb crs CRS
int describeCrs(const Options& options);
