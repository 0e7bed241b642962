// OmbUpdateStages: where a view's updates spent their time so far, by
// stage, and what each ordinary layer presented:
//
//   read     the read operators of the layers' chains (data set queries)
//   project  the project operators, without the time of their inputs
//   draw     drawing scene-graph leaves (counted while the drawable counts
//            statistics, see OmbDrawable::statistics)
//   present  the rest of the updates: visualizers building presentation,
//            operators between, layers
//
// The counters add up over every update since the objects were made.
#pragma once

#include <oecore/core/string.h>

#include <cstdint>
#include <vector>

class OmbView;

struct OmbUpdateStages {
    struct Layer {
        OmbString name;
        std::uint64_t features = 0;
        double seconds = 0;
    };

    // Seconds.
    double read = 0;
    double project = 0;
    double present = 0;
    double draw = 0;
    double total = 0;
    // Every ordinary layer the view reaches, in drawing order.
    std::vector<Layer> layers;

    static OmbUpdateStages of(const OmbView& view);
};
