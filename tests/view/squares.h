// Chains and layers of unit squares in a memory data set, for tests that
// draw layers and views.
#pragma once

#include <oecore/oecore.h>

// Squares one unit wide at the given lower-left corners, in WGS 84
// long/lat or another system, projected into the request's system and
// drawn in a colour; the data set is handed back when asked for, to add or
// find features later.
inline OmbRef<OmbOperator> squares(const std::vector<OmbPoint>& corners, const char* visualizerColour = "black",
                                   const OmbRef<OmbCrs>& crs = OmbCrs::wgs84LongLat(),
                                   OmbRef<OmbMemoryDataSet>* data = nullptr) {
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet(crs));
    for (const OmbPoint& c : corners)
        set->insert(OmbRef<OmbFeature>(new OmbFeature(
            OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(c.x, c.y, c.x + 1, c.y + 1))), set->crs())));
    OmbRef<OmbRenderOp> render(new OmbRenderOp);
    render->input(OmbRef<OmbOperator>(new OmbProjectOp(OmbRef<OmbOperator>(new OmbReadOp(set)))));
    OmbRef<OmbPolygonVis> fill(new OmbPolygonVis);
    OmbColor colour;
    OmbColor::fromString(OmbString(visualizerColour), colour);
    fill->color(OmbRef<OmbAttributeVariable<OmbColor>>(new OmbDirectAttributeVariable<OmbColor>(colour)));
    render->visualizers()->add(fill);
    if (data) *data = set;
    return render;
}

inline OmbRef<OmbOrdinaryLayer> layerOf(const OmbRef<OmbOperator>& chain, const char* name = "Squares") {
    OmbRef<OmbOrdinaryLayer> layer(new OmbOrdinaryLayer);
    layer->name(OmbString(name));
    layer->input(chain);
    return layer;
}
