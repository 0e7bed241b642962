/*
 * Clips features to a rectangle chosen at each prepare: the layer's update area, its view bounds,
 * or a fixed Rectangle property, grown by a margin given in pixels. doGet pulls input features,
 * converts the rectangle into each feature's system and hands out the resulting pieces one at a
 * time. The first cut records the uncut feature on the holder. With RealignRasters set, rasters
 * are cut on whole-pixel edges instead of being clipped exactly. The Rectangle property is stored
 * as the text "xmin,ymin,xmax,ymax".
 */
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/geometry/rastergeometry.h>
#include <oecore/ops/rectclipop.h>

#include <charconv>
#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbRectClipOp, OmbUnaryOp, "RectangleClipOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbRectClipOp)

namespace {

OmbString rectText(const OmbRect& r) {
    // An invalid rectangle becomes empty text, which parseRect reads back as invalid.
    if (r.isInvalid()) return OmbString();
    OmbStringBuilder text;
    text << OmbFormat::real(r.xmin) << "," << OmbFormat::real(r.ymin) << "," << OmbFormat::real(r.xmax) << ","
         << OmbFormat::real(r.ymax);
    return text.str();
}

// "xmin,ymin,xmax,ymax"; empty for none.
OmbRect parseRect(const OmbString& text) {
    if (text.empty()) return OmbRect::invalid();
    double v[4];
    const char* at = text.dataUtf8();
    const char* end = at + text.size();
    // Spaces may surround each value. The first three values must be followed by a comma, and the
    // last must end the text: " 1, 2 ,3,4" parses, while "1,2,3" and "1,2,3,4," throw.
    for (int i = 0; i < 4; ++i) {
        while (at < end && *at == ' ') ++at;
        const auto [stop, error] = std::from_chars(at, end, v[i]);
        // A null position marks a parse failure. Infinite and NaN values, which from_chars
        // accepts, are rejected too.
        if (error != std::errc() || !std::isfinite(v[i])) at = nullptr;
        if (at) at = stop;
        while (at && at < end && *at == ' ') ++at;
        if (!at || (i < 3 && (at == end || *at++ != ',')) || (i == 3 && at != end))
            OMB_THROW(IllegalValue, text, "RectangleClipOperator.Rectangle (xmin,ymin,xmax,ymax)");
    }
    return {v[0], v[1], v[2], v[3]};
}

// The whole pixels of a raster that meet rect, as a new raster; null when
// none do.
OmbRef<OmbGeometry> cutRaster(const OmbRasterGeometry& raster, const OmbRect& rect) {
    const OmbRect& place = raster.placement();
    const double cellWidth = place.width() / raster.width(), cellHeight = place.height() / raster.height();
    // The column range from first up to last covers every cell that rect touches even partly,
    // clamped to the raster. With cells 2 wide, an xmin of 3 gives column 1, and an xmax of 7
    // gives ceil(3.5) = 4, so columns 1 to 3 are kept.
    const int first = std::max(0, int(std::floor((rect.xmin - place.xmin) / cellWidth)));
    const int last = std::min(raster.width(), int(std::ceil((rect.xmax - place.xmin) / cellWidth)));
    // Rows run from the top.
    const int top = std::max(0, int(std::floor((place.ymax - rect.ymax) / cellHeight)));
    const int bottom = std::min(raster.height(), int(std::ceil((place.ymax - rect.ymin) / cellHeight)));
    // A null result is returned when the rectangle misses the raster.
    if (first >= last || top >= bottom) return {};
    // The new placement snaps to the edges of the kept cells.
    const OmbRect cut(place.xmin + first * cellWidth, place.ymax - bottom * cellHeight, place.xmin + last * cellWidth,
                      place.ymax - top * cellHeight);
    const int width = last - first, height = bottom - top;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    // A raster without pixels is cut in placement and size only.
    if (const auto& source = raster.pixels(); source && !source->empty()) {
        const std::size_t pixelSize = source->size() / (std::size_t(raster.width()) * raster.height());
        auto cutPixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width) * height * pixelSize);
        for (int row = 0; row < height; ++row) {
            // Each output row copies one contiguous slice of its source row.
            const std::uint8_t* from = source->data() + ((std::size_t(top + row) * raster.width()) + first) * pixelSize;
            std::copy(from, from + width * pixelSize, cutPixels->data() + std::size_t(row) * width * pixelSize);
        }
        pixels = cutPixels;
    }
    return OmbRef<OmbGeometry>(new OmbRasterGeometry(cut, width, height, pixels));
}

}  // namespace

OMB_DESCRIBE_CLASS(OmbRectClipOp) {
    using C = OmbRectClipOp;
    d.property<OmbString>(
        "Rectangle", [](const C& c) { return rectText(c.rectangle); },
        [](C& c, const OmbString& v) { c.rectangle = parseRect(v); });
    d.property<OmbRectangleSource>(
        "RectangleSource", [](const C& c) { return c.rectangleSource; },
        [](C& c, OmbRectangleSource v) { c.rectangleSource = v; }, OmbRectangleSource::UpdateArea);
    d.property<double>(
        "PixelMargin", [](const C& c) { return c.pixelMargin; }, [](C& c, double v) { c.pixelMargin = v; }, 0.0);
    d.property<bool>(
        "RealignRasters", [](const C& c) { return c.realignRasters; }, [](C& c, bool v) { c.realignRasters = v; },
        false);
}

void OmbRectClipOp::clipGeoObjectByRect(OmbFeature* feature, const OmbRect& rect, double margin, const OmbString&,
                                        bool& clipped, std::vector<OmbRef<OmbFeature>>& pieces, bool realign) {
    // The margin grows the rectangle on both axes.
    const OmbRect grown = rect.extendCopy(margin, margin);
    if (const OmbRef<OmbRasterGeometry> raster = feature->asRaster(); raster && realign) {
        const OmbRect& place = raster->placement();
        // A raster the grown rectangle fully covers is kept as it is and reported as not clipped.
        clipped = !grown.covers(place);
        if (!clipped) {
            pieces.emplace_back(feature);
        } else if (OmbRef<OmbGeometry> cut = cutRaster(*raster, grown)) {
            pieces.emplace_back(new OmbFeature(cut, feature->crs(),
                                               OmbRef<OmbAttributeSet>(feature->attributes()->clone()), feature->id()));
        }
        return;
    }
    // Non-raster features, and rasters without realigning, use the feature's own clipping.
    feature->clipByRect(grown, clipped, pieces, false);
}

void OmbRectClipOp::rotateGeoObject(OmbFeature& feature, double angle, const OmbPoint& center) {
    if (feature.isReadOnly()) OMB_THROW(ReadOnly, OmbString::literal("Feature"));
    // The angle is taken in degrees and converted to radians.
    feature.geometry()->transform(OmbTransform2::rotation(angle * M_PI / 180, center));
}

void OmbRectClipOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                              const OmbEngineObject*) {
    requiredInput().prepare(layerInfo, ids, this);
    pieces_.clear();
    const OmbLayerInfo& info = *layerInfo;
    switch (rectangleSource) {
        case OmbRectangleSource::UpdateArea: clipRect_ = info.area; break;
        // ViewArea falls back to the update area when the view bounds are invalid.
        case OmbRectangleSource::ViewArea: clipRect_ = info.bounds.isInvalid() ? info.area : info.bounds; break;
        case OmbRectangleSource::Argument: clipRect_ = rectangle; break;
    }
    // The pixel margin becomes map units per axis: a PixelMargin of 2 at 0.5 units per pixel gives
    // 1 unit on x.
    if (!clipRect_.isInvalid()) clipRect_.extend(pixelMargin * info.unitsPerPixelX, pixelMargin * info.unitsPerPixelY);
}

bool OmbRectClipOp::rectangleFor(const OmbFeature& feature, OmbRect& out) const {
    const OmbRef<OmbCrs>& own = layerInfo()->crs;
    // The rectangle is used as it is when the systems match or either is unknown. Otherwise it is
    // projected into the feature's system, and a failed projection makes doGet skip the feature.
    if (!feature.crs() || !own || *feature.crs() == *own) {
        out = clipRect_;
        return true;
    }
    return own->projectTo(*feature.crs(), clipRect_, out);
}

bool OmbRectClipOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    if (pieces_.next(holder)) return true;
    while (requiredInput().get(holder, this)) {
        // Without a rectangle, features pass through uncut.
        if (clipRect_.isInvalid()) return true;
        OmbRef<OmbFeature> feature = holder.geoReadOnly();
        OmbRect rect;
        if (!feature || !rectangleFor(*feature, rect)) continue;
        bool clipped = false;
        std::vector<OmbRef<OmbFeature>> pieces;
        clipGeoObjectByRect(feature.get(), rect, 0, name(), clipped, pieces, realignRasters);
        // The first cut keeps the feature as it was read.
        if (clipped && !holder.unclipped()) holder.unclipped(feature);
        // When start reports nothing to deliver, for example a feature wholly outside, the loop
        // reads the next input feature.
        if (pieces_.start(holder, pieces)) return true;
    }
    return false;
}
