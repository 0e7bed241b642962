/*
 * Provides the parts shared by all geometries: type names and atoms looked up by GeometryType, an
 * atomic ownership slot, a one-way read-only switch, and a debug dump. It adds bounds and move
 * helpers for vector geometries, and a facade that indexes several point arrays as one. The base
 * visitor hands each item of a multi geometry to the same visitor in turn.
 */
#include <oecore/core/exception.h>
#include <oecore/core/log.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/geometry/geometry.h>
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/multigeometry.h>

OMB_DEFINE_ENGINE_CLASS(OmbGeometry, OmbEngineObject, "Geometry", 0)
OMB_DEFINE_ENGINE_CLASS(OmbVectorGeometry, OmbGeometry, "VectorGeometry", 0)

namespace {

struct TypeNames {
    const char* name;
    const char* atom;
};

// typeNames and typeAtoms are indexed directly by GeometryType, so their order must follow the
// enum's values; typeName, typeAtomName and typeSymbol do no range check.
constexpr TypeNames typeNames[] = {{"Point", "point"},
                                   {"Line", "line"},
                                   {"Polygon", "polygon"},
                                   {"Mesh", "mesh"},
                                   {"Raster", "raster"},
                                   {"MultiPoint", "multiPoint"},
                                   {"MultiLine", "multiLine"},
                                   {"MultiPolygon", "multiPolygon"},
                                   {"MultiGeometry", "multiGeometry"}};

const OmbAtomConstant typeAtoms[] = {
    OmbAtomConstant("point"),     OmbAtomConstant("line"),         OmbAtomConstant("polygon"),
    OmbAtomConstant("mesh"),      OmbAtomConstant("raster"),       OmbAtomConstant("multiPoint"),
    OmbAtomConstant("multiLine"), OmbAtomConstant("multiPolygon"), OmbAtomConstant("multiGeometry")};

}  // namespace

const char* OmbGeometry::typeName(GeometryType type) { return typeNames[type].name; }
const char* OmbGeometry::typeAtomName(GeometryType type) { return typeNames[type].atom; }

OmbAtom OmbGeometry::typeSymbol() const { return typeAtoms[type_]; }

// Compare-exchange from 0 to 1: only the first caller succeeds, and later calls fail until
// releaseOwnership stores 0. The base ignores the argument; LineGeometry uses it.
bool OmbGeometry::takeOwnership(int) {
    std::uint8_t free = 0;
    return owned_.compare_exchange_strong(free, 1);
}

void OmbGeometry::releaseOwnership() { owned_.store(0); }

void OmbGeometry::markReadOnly() {
    // exchange returns the previous value, so doMarkReadOnly runs only for the first call, even
    // when calls race.
    if (readOnly_.exchange(true, std::memory_order_acq_rel)) return;
    doMarkReadOnly();
}

void OmbGeometry::verifyNotReadOnly() const {
    if (isReadOnly()) OMB_THROW(ReadOnly, "Geometry");
}

std::vector<OmbString> OmbGeometry::dumpLines() const {
    std::vector<OmbString> lines;
    // One header line, then one line per facade part listing every point's x, y and z.
    const OmbPointArrayFacade points = createPointArrayFacade();
    OmbStringBuilder head;
    head << "  geometry: " << typeName(type_) << ", " << static_cast<long long>(points.size()) << " points"
         << (isReadOnly() ? ", read-only" : "");
    lines.push_back(head.str());
    for (std::size_t k = 0; k < points.parts().size(); ++k) {
        const OmbPointArrayFacade::Part& part = points.parts()[k];
        OmbStringBuilder line;
        line << "    part " << static_cast<long long>(k) << ":";
        for (std::size_t i = 0; i < part.size; ++i)
            line << " (" << OmbFormat::real(part.points[i].x) << ", " << OmbFormat::real(part.points[i].y) << ", "
                 << OmbFormat::real(part.points[i].z) << ")";
        lines.push_back(line.str());
    }
    return lines;
}

void OmbGeometry::dump() const {
    OmbDebuggerLogAppender out;
    for (const OmbString& line : dumpLines()) out.log(line, OmbLogDebug);
}

OmbRect OmbVectorGeometry::boundsOf(const OmbPointArray& points, bool clip, const OmbRect& validArea) {
    OmbRect r = OmbRect::invalid();
    for (const OmbPoint& p : points) r.include(p);
    // The rect stays invalid for an empty array, and only a valid rect is clipped to validArea.
    return clip && !r.isInvalid() ? r.clipByCopy(validArea) : r;
}

void OmbVectorGeometry::movePoints(OmbPointArray& points, const OmbPoint& by) {
    for (OmbPoint& p : points) p += by;
}

void OmbPointArrayFacade::addPart(const OmbPoint* points, std::size_t size) {
    parts_.push_back({points, size});
    size_ += size;
}

// Walks the parts, subtracting their sizes. With parts of 3 and 4 points, index 5 becomes 2 and
// lands in the second part. Any index at or past the total throws RangeError.
const OmbPoint& OmbPointArrayFacade::operator[](std::size_t i) const {
    std::size_t rest = i;
    for (const Part& part : parts_) {
        if (rest < part.size) return part.points[rest];
        rest -= part.size;
    }
    OmbStringBuilder limit;
    limit << "below " << static_cast<long long>(size_);
    OMB_THROW(RangeError, "index", "OmbPointArrayFacade", limit.str());
}

namespace {

template <class Multi>
void visitParts(const Multi& multi, OmbGeometryVisitor& visitor) {
    for (const auto& part : multi.items()) part->applyVisitor(visitor);
}

}  // namespace

// Each item reaches the visitor's overload for its own class, one item after another, in the order
// items() returns them.
void OmbGeometryVisitor::visit(const OmbMultiPointGeometry& multi) { visitParts(multi, *this); }
void OmbGeometryVisitor::visit(const OmbMultiLineGeometry& multi) { visitParts(multi, *this); }
void OmbGeometryVisitor::visit(const OmbMultiPolygonGeometry& multi) { visitParts(multi, *this); }
void OmbGeometryVisitor::visit(const OmbMultiGeometry& multi) { visitParts(multi, *this); }
