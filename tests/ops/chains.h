// What the operator tests build their chains from: memory data sets of
// points and lines, read operators, requests, and a visualizer.
#pragma once

#include <oecore/oecore.h>

#include <string>
#include <utility>
#include <vector>

// Points in WGS 84 long/lat, goids counting from 1 in order.
inline OmbRef<OmbMemoryDataSet> pointSet(const std::vector<OmbPoint>& points) {
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    for (const OmbPoint& p : points)
        set->insert(OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(p)), set->crs())));
    return set;
}

inline OmbRef<OmbMemoryDataSet> lineSet(const std::vector<OmbPointArray>& lines) {
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    for (const OmbPointArray& line : lines)
        set->insert(OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(new OmbLineGeometry(line)), set->crs())));
    return set;
}

inline OmbRef<OmbOperator> readOf(const OmbRef<OmbDataSet>& dataSet) {
    return OmbRef<OmbOperator>(new OmbReadOp(dataSet));
}

// A request for an area of WGS 84 long/lat, a pixel a hundredth of a degree.
inline OmbRef<OmbLayerInfo> request(const OmbRect& area) {
    OmbRef<OmbLayerInfo> info(new OmbLayerInfo);
    info->crs = OmbCrs::wgs84LongLat();
    info->area = info->bounds = area;
    info->unitsPerPixelX = info->unitsPerPixelY = 0.01;
    return info;
}

// The features read after a prepare, then the layer completed.
inline std::vector<OmbRef<OmbFeature>> drain(const OmbRef<OmbOperator>& op) {
    std::vector<OmbRef<OmbFeature>> features;
    for (OmbGeoHolder holder; op->get(holder, nullptr);) features.push_back(holder.geoReadOnly());
    op->layerCompleted();
    return features;
}

inline std::vector<OmbRef<OmbFeature>> pullAll(const OmbRef<OmbOperator>& op, const OmbRef<OmbLayerInfo>& info,
                                               const OmbRef<OmbOperator::Ids>& ids = {}) {
    op->prepare(info, ids, nullptr);
    return drain(op);
}

// The x of each feature's first point.
inline std::vector<double> xsOf(const std::vector<OmbRef<OmbFeature>>& features) {
    std::vector<double> xs;
    for (const OmbRef<OmbFeature>& feature : features) xs.push_back(feature->points()[0].x);
    return xs;
}

// A visualizer that merges with any other of its kind into one named after
// both ("a+b", or "a++b" when extended).
class TestVisualizer : public OmbVisualizerBase {
public:
    explicit TestVisualizer(const char* name) { this->name(OmbString(name)); }
    TestVisualizer* clone() const override { return new TestVisualizer(*this); }
    OmbRef<OmbVisualizerBase> merge(const OmbVisualizerBase* other, bool extended) const override {
        if (!dynamic_cast<const TestVisualizer*>(other)) return {};
        const std::string joined =
            std::string(name().view()) + (extended ? "++" : "+") + std::string(other->name().view());
        return OmbRef<OmbVisualizerBase>(new TestVisualizer(joined.c_str()));
    }
};
