/*
 * OmbFeature binds one non-multi geometry to a CRS, an attribute set and an id. Whether built
 * directly or read through the class description, it ends in adopt. adopt takes exclusive
 * ownership of the geometry and attributes, and the destructor releases them. When reading, the
 * described setters fill a temporary AsRead and afterRead calls construct. Read-only state is read
 * from the geometry. The class also clips into new features, computes bounds with an azimuthal rim
 * rule, and dumps debug lines.
 */
#include <oecore/core/exception.h>
#include <oecore/core/log.h>
#include <oecore/crs/projections/azimuthal.h>
#include <oecore/geometry/clipbyrect.h>
#include <oecore/geometry/feature.h>
#include <oecore/geometry/meshgeometry.h>
#include <oecore/geometry/multigeometry.h>
#include <oecore/geometry/rastergeometry.h>

#include <cstdio>
#include <memory>

OMB_DEFINE_ENGINE_CLASS(OmbIdParams, OmbEngineObject, "Id", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbIdParams)
OMB_DEFINE_ENGINE_CLASS(OmbFeature, OmbEngineObject, "Feature", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbFeature)

OMB_DESCRIBE_CLASS(OmbIdParams) {
    // The id is described as two separate integer properties.
    d.property<std::uint64_t>(
        "Dsid", [](const OmbIdParams& p) { return p.id.dsid; }, [](OmbIdParams& p, std::uint64_t v) { p.id.dsid = v; });
    d.property<std::uint64_t>(
        "Goid", [](const OmbIdParams& p) { return p.id.goid; }, [](OmbIdParams& p, std::uint64_t v) { p.id.goid = v; });
}

OMB_DESCRIBE_CLASS(OmbFeature) {
    using F = OmbFeature;
    d.object<OmbCrs>("Crs", &F::crs, [](F& f, const OmbRef<OmbCrs>& v) { f.asRead().crs = v; });
    d.object<OmbGeometry>("Geometry", &F::geometry,
                          [](F& f, const OmbRef<OmbGeometry>& v) { f.asRead().geometry = v; });
    d.object<OmbAttributeSet>(
        "Attributes",
        [](const F& f) { return f.noAttributesExceptForGeoType() ? OmbRef<OmbAttributeSet>() : f.attributes(); },
        [](F& f, const OmbRef<OmbAttributeSet>& v) { f.asRead().attributes = v; });
    d.object<OmbIdParams>(
        "Id",
        [](const F& f) {
            // An empty id is written as a null object. The setter maps null back to an empty
            // OmbId.
            return f.id().isEmpty() ? OmbRef<OmbIdParams>() : OmbRef<OmbIdParams>(new OmbIdParams(f.id()));
        },
        [](F& f, const OmbRef<OmbIdParams>& v) { f.asRead().id = v ? v->id : OmbId(); });
    // Reading gives the geometry's state. The setter only stores the flag until construct.
    d.property<bool>("ReadOnly", &F::isReadOnly, [](F& f, bool v) { f.asRead().readOnly = v; });
    // Runs once all properties are read, turning the stored values into a feature.
    d.afterRead([](F& f) { f.construct(); });
}

OmbFeature::OmbFeature() = default;

OmbFeature::OmbFeature(const OmbRef<OmbGeometry>& geometry, const OmbRef<OmbCrs>& crs, const OmbId& id, bool readOnly)
    : OmbFeature(geometry, crs, OmbRef<OmbAttributeSet>(), id, readOnly) {}

OmbFeature::OmbFeature(const OmbRef<OmbGeometry>& geometry, const OmbRef<OmbCrs>& crs,
                       const OmbRef<OmbAttributeSet>& attributes, const OmbId& id, bool readOnly)
    : crs_(crs), id_(id) {
    adopt(geometry, attributes, readOnly);
}

OmbFeature::AsRead& OmbFeature::asRead() {
    // Created on the first described setter call and consumed by construct.
    if (!asRead_) asRead_ = std::make_unique<AsRead>();
    return *asRead_;
}

void OmbFeature::construct() {
    // Moved into a local so that asRead_ is cleared even if construct throws. A second call
    // without new reads finds it null.
    const std::unique_ptr<AsRead> read = std::move(asRead_);
    if (!read || !read->geometry) OMB_THROW(NullValue, "Geometry", "Feature");
    crs_ = read->crs;
    id_ = read->id;
    adopt(read->geometry, read->attributes, read->readOnly);
}

void OmbFeature::adopt(const OmbRef<OmbGeometry>& geometry, const OmbRef<OmbAttributeSet>& attributes, bool readOnly) {
    if (!geometry) OMB_THROW(NullValue, "geometry", "Feature");
    // Only single geometries are accepted.
    if (geometry->isMultiGeometry()) OMB_THROW(FeatureInvalidGeometry);
    // Fails when another owner already holds the geometry.
    if (!geometry->takeOwnership(0)) OMB_THROW(SharingViolation, "Geometry");
    // Without attributes, the feature gets a fresh empty set.
    const OmbRef<OmbAttributeSet> set = attributes ? attributes : OmbRef<OmbAttributeSet>(new OmbAttributeSet);
    if (!set->takeOwnership(OmbAttributeSet::FeatureOwner, geometry->typeSymbol())) {
        // Undoes the geometry claim so a failed adopt leaves it free to be owned again.
        geometry->releaseOwnership();
        OMB_THROW(SharingViolation, "AttributeSet");
    }
    geometry_ = geometry;
    attributes_ = set;
    // Runs after both members are set, because markReadOnly touches both.
    if (readOnly) markReadOnly();
}

OmbFeature::~OmbFeature() {
    // Null checks cover a default-built feature and a construct that threw before adopt.
    if (geometry_) geometry_->releaseOwnership();
    if (attributes_) attributes_->releaseOwnership();
}

OmbFeature* OmbFeature::clone() const {
    // Fresh copies are needed because adopt refuses geometry or attributes already owned by this
    // feature.
    const OmbRef<OmbGeometry> geometry(static_cast<OmbGeometry*>(geometry_->clone()));
    const OmbRef<OmbAttributeSet> attributes(attributes_->clone());
    return new OmbFeature(geometry, crs_, attributes, id_);
}

void OmbFeature::setIid(std::uint64_t goid) {
    // Only the goid changes. The dsid is set through setDataSet.
    if (isReadOnly()) OMB_THROW(ReadOnly, "Feature");
    id_.goid = goid;
}

namespace {

template <class T>
OmbRef<T> as(const OmbRef<OmbGeometry>& geometry) {
    return omb_dynamic_cast<T>(geometry);
}

}  // namespace

OmbRef<OmbPointGeometry> OmbFeature::asPoint() const { return as<OmbPointGeometry>(geometry_); }
OmbRef<OmbLineGeometry> OmbFeature::asLine() const { return as<OmbLineGeometry>(geometry_); }
OmbRef<OmbPolygonGeometry> OmbFeature::asPolygon() const { return as<OmbPolygonGeometry>(geometry_); }
OmbRef<OmbMeshGeometry> OmbFeature::asMesh() const { return as<OmbMeshGeometry>(geometry_); }
OmbRef<OmbRasterGeometry> OmbFeature::asRaster() const { return as<OmbRasterGeometry>(geometry_); }
OmbRef<OmbMultiPointGeometry> OmbFeature::asMultiPoint() const { return as<OmbMultiPointGeometry>(geometry_); }
OmbRef<OmbMultiLineGeometry> OmbFeature::asMultiLine() const { return as<OmbMultiLineGeometry>(geometry_); }
OmbRef<OmbMultiPolygonGeometry> OmbFeature::asMultiPolygon() const { return as<OmbMultiPolygonGeometry>(geometry_); }
OmbRef<OmbMultiGeometry> OmbFeature::asMultiGeometry() const { return as<OmbMultiGeometry>(geometry_); }

void OmbFeature::markReadOnly() {
    // Read-only state lives in the geometry, so a repeat call returns here.
    if (isReadOnly()) return;
    geometry_->markReadOnly();
    attributes_->markReadOnly();
}

void OmbFeature::setDataSet(std::uint64_t dsid, bool markReadOnly) {
    id_.dsid = dsid;
    // The dsid is always set. Read-only marking happens only on request.
    if (markReadOnly) this->markReadOnly();
}

bool OmbFeature::takeOwnership(int) {
    // A read-only feature can never be taken.
    if (isReadOnly()) return false;
    std::uint8_t free = 0;
    // Atomic 0 to 1: of concurrent callers, only one succeeds until releaseOwnership.
    return owned_.compare_exchange_strong(free, 1);
}

void OmbFeature::releaseOwnership() {
    std::uint8_t taken = 1;
    // Clears the flag only if it was set. Otherwise it does nothing.
    owned_.compare_exchange_strong(taken, 0);
}

// Without geometry, the feature does not count as read-only.
bool OmbFeature::isReadOnly() const { return geometry_ && geometry_->isReadOnly(); }

bool OmbFeature::noAttributesExceptForGeoType() const {
    const std::size_t n = attributes_->size();
    return n == 0 || (n == 1 && attributes_->containsKey(OmbAttributeSet::geoTypeKey));
}

// 80 is a fixed allowance for the feature object itself, also used in memoryPressure.
std::size_t OmbFeature::sizeOf() const { return geometry_->sizeOf() + attributes_->sizeOf() + 80; }

std::size_t OmbFeature::memoryPressure() const {
    return geometry_->memoryPressure() + attributes_->memoryPressure() + 80;
}

OmbRect OmbFeature::bounds(double rimTolerance) const {
    // Without a CRS there is no world extent or wrap, so plain geometry bounds are used.
    if (!crs_) return geometry_->bounds();
    const OmbRect world = crs_->bounds();
    // Uses the projection's cyclic x and the world rectangle for wrapping.
    const OmbRect own = geometry_->bounds(crs_->projection()->cyclicX(), world);
    const bool polygons = isPolygon() || isMultiPolygon();
    // The rim rule applies only to polygons in a global azimuthal projection.
    if (!polygons || !dynamic_cast<const OmbAzimuthalGlobal*>(crs_->projection().get())) return own;
    const OmbPoint centre = crs_->projectedOrigin();
    // For example, world width 200 and tolerance 1 give rim 99. Any vertex at least 99 from the
    // projected origin makes the bounds the whole world.
    const double rim = world.width() / 2 - rimTolerance;
    const OmbPointArrayFacade points = geometry_->createPointArrayFacade();
    for (const OmbPointArrayFacade::Part& part : points.parts())
        for (std::size_t i = 0; i < part.size; ++i)
            if (part.points[i].distanceTo(centre) >= rim) return world;
    return own;
}

void OmbFeature::move(const OmbPoint& by) { geometry_->move(by); }

void OmbFeature::clipByRect(const OmbRect& rect, bool& clipped, std::vector<OmbRef<OmbFeature>>& out,
                            bool markReadOnly) const {
    OmbClipByRect clip(rect);
    geometry_->applyVisitor(clip);
    clipped = clip.clipped();
    for (const OmbRef<OmbGeometry>& piece : clip.pieces()) {
        // An uncut geometry comes back as itself, so the result is this same feature, not a copy.
        if (piece.get() == geometry_.get()) {
            out.emplace_back(const_cast<OmbFeature*>(this));
            continue;
        }
        // Each piece gets its own attribute clone, since adopt must take ownership of it. The CRS
        // and id are shared with the original.
        out.emplace_back(new OmbFeature(piece, crs_, OmbRef<OmbAttributeSet>(attributes_->clone()), id_, markReadOnly));
    }
}

OmbString OmbFeature::crsLabel() const {
    if (!crs_) return OmbString::literal("<none>");
    return crs_->authority() + OmbString::literal(":") + crs_->authorityCode();
}

std::vector<OmbString> OmbFeature::dumpLines() const {
    std::vector<OmbString> lines;
    char line[128];
    // snprintf truncates each formatted line to 127 characters.
    std::snprintf(line, sizeof line, "OmbFeature: %p", static_cast<const void*>(this));
    lines.emplace_back(line);
    std::snprintf(line, sizeof line, "  id: {dsid: %llu, goid: %llu}", static_cast<unsigned long long>(id_.dsid),
                  static_cast<unsigned long long>(id_.goid));
    lines.emplace_back(line);
    lines.push_back(OmbString::literal("  crs: ") + crsLabel());
    for (const OmbString& l : geometry_->dumpLines()) lines.push_back(l);
    for (const OmbString& l : attributes_->dumpLines()) lines.push_back(OmbString::literal("  ") + l);
    return lines;
}

void OmbFeature::dump() const { dumpFeature(this); }

void dumpFeature(const OmbFeature* feature) {
    OmbDebuggerLogAppender out;
    // A null feature logs <NULL> instead of dumping.
    if (!feature) return out.log(OmbString::literal("<NULL>"), OmbLogDebug);
    for (const OmbString& line : feature->dumpLines()) out.log(line, OmbLogDebug);
}

void dumpFeatureToFile(const OmbFeature* feature, const char* path) {
    // Opened for appending and closed by fclose when file leaves scope. Failure to open throws
    // IOException.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "a"), &std::fclose);
    if (!file) OMB_THROW(IOException, OmbString(path));
    if (!feature) {
        std::fputs("<NULL>\n", file.get());
        return;
    }
    // Each dump line is written as UTF-8, followed by a newline.
    for (const OmbString& line : feature->dumpLines()) std::fprintf(file.get(), "%s\n", line.dataUtf8());
}
