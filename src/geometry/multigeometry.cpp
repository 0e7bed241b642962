/*
 * Defines four multi-geometry classes through one macro. Each class is registered under its
 * element name and described by a single collection of its parts, with the given property name and
 * collection type. Each one also passes visitors to its own visit overload.
 */
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/multigeometry.h>

namespace {

// The parts are written as the elements of a collection.
template <class M>
void describeParts(OmbDescriptionBuilder<M>& d, const char* name, const char* typeName) {
    using Vec = OmbRefVec<typename M::Item>;
    d.template collection<Vec>(
        name, typeName,
        [](const M& m) {
            // Each read builds a new list holding the same part references, so editing a part
            // through the list edits the geometry's own part.
            OmbRef<Vec> parts(new Vec);
            for (const auto& part : m.items()) parts->add(part);
            return parts;
        },
        [](M& m, const OmbRef<Vec>& parts) {
            // Setting only calls add for each element, so parts the geometry already holds are
            // kept.
            for (const auto& part : *parts) m.add(part);
        });
}

}  // namespace

#define OMB_DEFINE_MULTI_GEOMETRY(CLASS, ELEMENT, PARTS, PARTS_TYPE)   \
    OMB_DEFINE_ENGINE_CLASS(CLASS, OmbVectorGeometry, ELEMENT, 0)      \
    OMB_DEFINE_DESCRIBED_MEMBERS(CLASS)                                \
    OMB_DESCRIBE_CLASS(CLASS) { describeParts(d, PARTS, PARTS_TYPE); } \
    void CLASS::applyVisitor(OmbGeometryVisitor& visitor) const { visitor.visit(*this); }

OMB_DEFINE_MULTI_GEOMETRY(OmbMultiPointGeometry, "MultiPointGeometry", "Points", "PointGeometryVec")
OMB_DEFINE_MULTI_GEOMETRY(OmbMultiLineGeometry, "MultiLineGeometry", "Lines", "LineGeometryVec")
OMB_DEFINE_MULTI_GEOMETRY(OmbMultiPolygonGeometry, "MultiPolygonGeometry", "Polygons", "PolygonGeometryVec")
OMB_DEFINE_MULTI_GEOMETRY(OmbMultiGeometry, "MultiGeometry", "Geometries", "VectorGeometryVec")
