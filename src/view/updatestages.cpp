/*
 * Splits a view's timings into stages by visiting every object reachable from its layers once and
 * summing performance counters by kind. Read operators give the read time. Project operators give
 * their own time net of their input. Each ordinary layer adds an entry with its name, item count
 * and seconds. Drawing time comes from the drawable, and presentation is what remains of the
 * view's total, floored at zero.
 */
#include <oecore/ops/projectop.h>
#include <oecore/ops/readop.h>
#include <oecore/view/ordinarylayer.h>
#include <oecore/view/updatestages.h>
#include <oecore/view/view.h>

#include <algorithm>
#include <set>

namespace {

// Every object reachable from the root, each once, parents first.
void collect(const OmbRef<OmbEngineObject>& object, std::set<const OmbEngineObject*>& seen,
             std::vector<OmbRef<OmbEngineObject>>& all) {
    // The seen set keeps an object shared by several layers from being counted twice.
    if (!object || !seen.insert(object.get()).second) return;
    all.push_back(object);
    if (const OmbRef<OmbEngineObjectVec> children = object->getMyChildObjects())
        for (const OmbRef<OmbEngineObject>& child : *children) collect(child, seen, all);
}

}  // namespace

OmbUpdateStages OmbUpdateStages::of(const OmbView& view) {
    std::set<const OmbEngineObject*> seen;
    std::vector<OmbRef<OmbEngineObject>> objects;
    for (const OmbRef<OmbLayer>& layer : *view.layers()) collect(layer, seen, objects);
    OmbUpdateStages stages;
    for (const OmbRef<OmbEngineObject>& object : objects) {
        if (const auto* read = dynamic_cast<const OmbReadOp*>(object.get()))
            stages.read += read->performanceCounter().seconds();
        if (const auto* project = dynamic_cast<const OmbProjectOp*>(object.get())) {
            stages.project += project->performanceCounter().seconds();
            // Taking off the input's seconds keeps the time spent below a project operator out of
            // the project stage.
            if (project->input()) stages.project -= project->input()->performanceCounter().seconds();
        }
        if (const auto* layer = dynamic_cast<const OmbOrdinaryLayer*>(object.get()))
            stages.layers.push_back(
                {layer->name(), layer->performanceCounter().items(), layer->performanceCounter().seconds()});
    }
    if (view.drawable()) stages.draw = view.drawable()->statistics().drawingSeconds;
    stages.total = view.performanceCounter().seconds();
    // E.g. a total of 2.0 s with read 0.8, project 0.3 and draw 0.5 leaves 0.4 s for presenting.
    stages.present = std::max(0.0, stages.total - stages.read - stages.project - stages.draw);
    return stages;
}
