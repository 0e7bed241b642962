// Features carried between coordinate reference systems, and moved over
// the earth.
#include <oecore/core/exception.h>
#include <oecore/geometry/feature.h>
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/meshgeometry.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>
#include <oecore/geometry/rastergeometry.h>

#include <cmath>

// Each property's last argument is the default it is described with. MaxEdgeLength is in metres;
// Converter turns it into source CRS units before densifying.
OMB_DEFINE_ENGINE_CLASS(OmbProjectParams, OmbEngineObject, "ProjectParams", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbProjectParams)

OMB_DESCRIBE_CLASS(OmbProjectParams) {
    using P = OmbProjectParams;
    d.property<double>(
        "MaxEdgeLength", [](const P& p) { return p.maxEdgeLength; }, [](P& p, double v) { p.maxEdgeLength = v; },
        500000.0);
    d.property<double>(
        "MaxRasterDisplacement", [](const P& p) { return p.maxRasterDisplacement; },
        [](P& p, double v) { p.maxRasterDisplacement = v; }, 1.0);
    d.property<OmbEdgesToSegmentize>(
        "EdgesToSegmentize", [](const P& p) { return p.edgesToSegmentize; },
        [](P& p, OmbEdgesToSegmentize v) { p.edgesToSegmentize = v; }, OmbEdgesToSegmentize::ClippedPolygons);
}

namespace {

// Splits every edge longer than maxLength (source units) into equal pieces.
OmbPointArray densified(const OmbPointArray& points, bool closed, double maxLength) {
    const std::size_t n = points.size();
    // Fewer than two points, or a limit that is zero, negative or NaN, returns the points
    // unchanged. !(maxLength > 0) is also true for NaN.
    if (n < 2 || !(maxLength > 0)) return points;
    OmbPointArray out;
    out.reserve(n);
    // A closed line also splits its closing edge; those extra points come after the last point, on
    // the way back to the first.
    const std::size_t edges = closed ? n : n - 1;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(points[i]);
        if (i >= edges) continue;
        const OmbPoint &a = points[i], &b = points[(i + 1) % n];
        // For an edge 1200 long with maxLength 500, pieces is 3, and points at 1/3 and 2/3 of the
        // edge are added. Edges no longer than the limit give 1 (or 0 when zero-length) and add
        // nothing.
        const double pieces = std::ceil(a.distanceTo(b) / maxLength);
        // Bounded, so that absurd lengths cannot exhaust memory.
        const int count = std::isfinite(pieces) ? static_cast<int>(std::min(pieces, 1e5)) : 1;
        for (int k = 1; k < count; ++k) out.push_back(a + (b - a) * (double(k) / count));
    }
    return out;
}

// Converts a copy of each geometry kind a feature carries.
class Converter : public OmbGeometryVisitor {
public:
    Converter(const OmbCrs& source, const OmbRef<OmbCrs>& target, const OmbProjectParams& params)
        : source_(source), target_(target), params_(params) {
        // Computed once, because densified works in source coordinates, before projection.
        maxLength_ = source.crsUnitsFromMetersNominally(params.maxEdgeLength);
    }

    OmbRef<OmbGeometry> result;

    void visit(const OmbPointGeometry& point) override {
        OmbPoint p = point.point();
        source_.projectToAPI(target_, p);
        result = OmbRef<OmbGeometry>(new OmbPointGeometry(p));
    }
    void visit(const OmbLineGeometry& line) override {
        // Lines are densified only under All; under ClippedPolygons they keep their original
        // points.
        const bool all = params_.edgesToSegmentize == OmbEdgesToSegmentize::All;
        result = OmbRef<OmbGeometry>(new OmbLineGeometry(convert(line.points(), line.closed(), all), line.closed()));
    }
    void visit(const OmbPolygonGeometry& polygon) override {
        // Polygons are densified under All, or under ClippedPolygons when the polygon is flagged
        // as possibly having long edges.
        const bool densify =
            params_.edgesToSegmentize == OmbEdgesToSegmentize::All ||
            (params_.edgesToSegmentize == OmbEdgesToSegmentize::ClippedPolygons && polygon.mayHaveLongEdges());
        std::vector<OmbPointArray> rings;
        for (std::size_t i = 0; i < polygon.ringCount(); ++i)
            rings.push_back(convert(polygon.points(i), true, densify));
        result = OmbRef<OmbGeometry>(new OmbPolygonGeometry(rings));
    }
    void visit(const OmbMeshGeometry& mesh) override {
        // Mesh points are projected one for one, never densified, because triangles refers to
        // points by index and inserted points would shift those indices.
        result = OmbRef<OmbGeometry>(new OmbMeshGeometry(convert(mesh.points(), false, false), mesh.triangles()));
    }
    void visit(const OmbRasterGeometry& raster) override {
        // Only the placement rectangle is projected; the raster keeps its width, height and
        // pixels.
        const OmbRect placement = source_.projectToAPI(target_, raster.placement());
        result =
            OmbRef<OmbGeometry>(new OmbRasterGeometry(placement, raster.width(), raster.height(), raster.pixels()));
    }
    using OmbGeometryVisitor::visit;

private:
    OmbPointArray convert(const OmbPointArray& points, bool closed, bool densify) const {
        // Densifying before projecting means the inserted points are themselves projected, so a
        // long straight source edge follows the projection's curvature in the target.
        OmbPointArray out = densify ? densified(points, closed, maxLength_) : points;
        source_.projectToAPI(target_, out);
        return out;
    }

    // References, not copies: the Converter must not outlive the source CRS or the params.
    // projectTo creates and uses it within one call.
    const OmbCrs& source_;
    const OmbRef<OmbCrs> target_;
    const OmbProjectParams& params_;
    double maxLength_;
};

// A polygon crossing the border of a wrapping world: its outline cut into
// parts on either side, each hole going with the part that holds it.
std::vector<OmbRef<OmbGeometry>> polygonParts(const OmbPolygonGeometry& polygon, const OmbCrs& crs) {
    std::vector<OmbRef<OmbPolygonGeometry>> parts;
    // Ring 0 is cut into separate outlines, and each becomes its own polygon.
    for (const OmbPointArray& outline : crs.clipPolygonByCyclicBorder(polygon.points(0)))
        parts.emplace_back(new OmbPolygonGeometry(outline));
    for (std::size_t i = 1; i < polygon.ringCount(); ++i)
        for (const OmbPointArray& hole : crs.clipPolygonByCyclicBorder(polygon.points(i)))
            for (const OmbRef<OmbPolygonGeometry>& part : parts)
                if (part->outline()->pointInside(hole[0]) || part->outline()->nearestPoint2d(hole[0]) == hole[0]) {
                    part->addRing(hole);
                    break;
                }
    // Converts the polygon references into base geometry references.
    return {parts.begin(), parts.end()};
}

// The converted geometry, or its pieces on either side of the border of a
// target world that wraps around.
std::vector<OmbRef<OmbGeometry>> splitAtBorder(const OmbRef<OmbGeometry>& geometry, const OmbCrs& target) {
    if (const auto* line = dynamic_cast<const OmbLineGeometry*>(geometry.get())) {
        // A line is replaced only when clipping returns more than one piece; a single piece falls
        // through and the line is returned whole.
        const std::vector<OmbPointArray> pieces = target.clipLineByCyclicBorderX(line->points());
        if (pieces.size() > 1) {
            std::vector<OmbRef<OmbGeometry>> out;
            for (const OmbPointArray& piece : pieces) out.emplace_back(new OmbLineGeometry(piece));
            return out;
        }
    }
    // Only valid polygons are tested for crossing the border; other polygons are returned whole.
    if (const auto* polygon = dynamic_cast<const OmbPolygonGeometry*>(geometry.get()); polygon && polygon->isValid()) {
        bool crosses = false;
        for (const OmbRef<OmbLineGeometry>& ring : polygon->rings()) {
            // Works on a copy of each ring. The correction is used only as a test for crossing the
            // border and is then discarded, so the polygon is unchanged.
            OmbPointArray corrected = ring->points();
            crosses |= target.correctPolygonIfInsideOut(corrected);
        }
        if (crosses) return polygonParts(*polygon, target);
    }
    return {geometry};
}

}  // namespace

// An empty result means projection failed, since the worker appends nothing when it returns false.
std::vector<OmbRef<OmbFeature>> OmbFeature::projectTo(const OmbRef<OmbCrs>& target, const OmbProjectParams& params) {
    std::vector<OmbRef<OmbFeature>> out;
    projectTo(target.get(), out, &params, false);
    return out;
}

bool OmbFeature::projectTo(const OmbCrs* target, std::vector<OmbRef<OmbFeature>>& out, const OmbProjectParams* params,
                           bool inPlace) {
    if (!target) OMB_THROW(NullValue, "target", "Feature.projectTo");
    // No CRS, the same object or an equal CRS all return the feature itself, unconverted and
    // uncopied.
    if (!crs_ || crs_.get() == target || *crs_ == *target) {
        out.emplace_back(this);
        return true;
    }
    const OmbRef<OmbCrs> targetRef(const_cast<OmbCrs*>(target));
    // Used when params is null.
    const OmbProjectParams defaults;
    Converter converter(*crs_, targetRef, params ? *params : defaults);
    try {
        geometry_->applyVisitor(converter);
    } catch (const OmbException&) {
        return false;
    }
    const std::vector<OmbRef<OmbGeometry>> pieces = splitAtBorder(converter.result, *target);
    // Only a single-piece result on a writable feature replaces the geometry in place. Otherwise
    // new features are created, each with a cloned attribute set and this feature's id, so all
    // pieces of a split share one id.
    if (inPlace && pieces.size() == 1 && !isReadOnly()) {
        // The old geometry gives up its ownership slot before the new one claims it with argument
        // 0, which for a line means it is not taken as a ring.
        geometry_->releaseOwnership();
        pieces[0]->takeOwnership(0);
        geometry_ = pieces[0];
        crs_ = targetRef;
        out.emplace_back(this);
        return true;
    }
    for (const OmbRef<OmbGeometry>& piece : pieces)
        out.emplace_back(new OmbFeature(piece, targetRef, OmbRef<OmbAttributeSet>(attributes_->clone()), id_));
    return true;
}

// Re-places every point at the geodesic distance and azimuth from `to` that it had from `from`.
// With rotate set, each azimuth is also turned by how much the course changes along the geodesic
// from `from` to `to`.
void OmbFeature::moveOnEarthAsCompass(const OmbPoint& from, const OmbPoint& to, bool rotate) {
    if (!crs_) OMB_THROW(NullValue, "crs", "Feature.moveOnEarthAsCompass");
    const OmbGeodesicInverse move = crs_->distanceAndAzimuths(from, to);
    // The course along the geodesic at its end, less that at its start.
    const double turn = rotate ? move.backAzimuth + 180 - move.azimuth : 0;
    const auto moved = [&](const OmbPoint& p) {
        const OmbGeodesicInverse offset = crs_->distanceAndAzimuths(from, p);
        OmbPoint q =
            offset.distance > 0 ? crs_->pointPlusDirectedDistance(to, offset.azimuth + turn, offset.distance) : to;
        // Height is not moved: each point keeps its own z.
        q.z = p.z;
        return q;
    };
    const auto moveAll = [&](OmbPointArray& points) {
        for (OmbPoint& p : points) p = moved(p);
    };
    if (auto* point = dynamic_cast<OmbPointGeometry*>(geometry_.get())) {
        point->point(moved(point->point()));
    } else if (auto* line = dynamic_cast<OmbLineGeometry*>(geometry_.get())) {
        moveAll(line->wpoints());
    } else if (auto* polygon = dynamic_cast<OmbPolygonGeometry*>(geometry_.get())) {
        for (std::size_t i = 0; i < polygon->ringCount(); ++i) moveAll(polygon->wpoints(i));
    } else if (auto* mesh = dynamic_cast<OmbMeshGeometry*>(geometry_.get())) {
        moveAll(mesh->wpoints());
    } else {
        // A raster keeps its shape: its placement moves with its centre.
        const OmbPoint centre = geometry_->bounds().center();
        // The whole geometry is shifted by the offset of its bounds' centre, and it is not
        // rotated. Every geometry class not named above takes this branch.
        geometry_->move(moved(centre) - centre);
    }
}
