/*
 * Draws a raster feature as one image node. The 256 byte values are mapped through a colour table
 * built from a keyed colour variable, and the image is sampled with the Filter property, nearest
 * by default.
 */
#include <oecore/geometry/rastergeometry.h>
#include <oecore/vis/rastervis.h>

OMB_DEFINE_ENGINE_CLASS(OmbRasterVis, OmbVisualizer, "RasterVisualizer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbRasterVis)

OMB_DESCRIBE_CLASS(OmbRasterVis) {
    d.property<OmbRasterFilter>(
        "Filter", [](const OmbRasterVis& v) { return v.filter; },
        [](OmbRasterVis& v, OmbRasterFilter f) { v.filter = f; }, OmbRasterFilter::Nearest);
}

std::vector<OmbColor> OmbRasterVis::colorTable() const {
    auto* keyed = color() ? color()->asKeyed() : nullptr;
    if (!keyed) return {};
    // Entries start transparent. A value found in the keyed table takes its colour, else the
    // default colour if there is one: key 7 mapped to red gives red at 7, and an unmapped 8 gets
    // the default or stays (0, 0, 0, 0).
    std::vector<OmbColor> table(256, OmbColor(0, 0, 0, 0));
    for (int value = 0; value < 256; ++value) {
        OmbColor c;
        if (keyed->table() && keyed->table()->lookup(OmbAttributeValue(std::int64_t(value)), c))
            table[std::size_t(value)] = c;
        else if (keyed->hasDefaultValue())
            table[std::size_t(value)] = keyed->defaultValue();  // an empty table
    }
    return table;
}

OmbRef<OmbSGNode2> OmbRasterVis::createPresentation2(const OmbFeature* feature,
                                                     const OmbCreatePresParams& params) const {
    const auto* raster = feature ? dynamic_cast<const OmbRasterGeometry*>(feature->geometry().get()) : nullptr;
    if (!raster) return {};
    auto image = std::make_shared<OmbImage>(OmbImage::fromRaster(*raster, colorTable()));
    if (image->empty()) return {};
    OmbRef<OmbSGNode2> node(new OmbSGLeafNode2(
        OmbRef<OmbSGGeometry2>(new OmbSGRaster2(std::move(image), raster->placement(), filter)), {}));
    attachPresInfo(*node, feature, params);
    return node;
}
