/*
 * Stores a triangle mesh as a point array plus a flat index list in which each three consecutive
 * indices name one triangle's points. The class description exposes both as text properties,
 * converted by the two helpers below, and every write, including move and transform, goes through
 * wpoints or wtriangles, which call verifyNotReadOnly first.
 */
#include <oecore/core/stringbuilder.h>
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/meshgeometry.h>
#include <oecore/linalg/transform2.h>

#include <algorithm>
#include <sstream>

OMB_DEFINE_ENGINE_CLASS(OmbMeshGeometry, OmbVectorGeometry, "MeshGeometry", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbMeshGeometry)

namespace {

OmbString indicesText(const std::vector<std::uint32_t>& indices) {
    OmbStringBuilder text;
    // Numbers are separated by single spaces with none leading or trailing, so {0, 1, 2} becomes
    // "0 1 2".
    for (std::size_t i = 0; i < indices.size(); ++i) text << (i ? " " : "") << static_cast<long long>(indices[i]);
    return text.str();
}

std::vector<std::uint32_t> parseIndices(const OmbString& text) {
    std::vector<std::uint32_t> indices;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) {
        std::size_t used = 0;
        unsigned long value = 0;
        try {
            // used counts the characters stoul consumed: for "12x" it is 2 rather than the word's
            // 3, so the check below rejects the word.
            value = std::stoul(word, &used);
        } catch (const std::exception&) {
            // A word that stoul cannot turn into a number ends up with used at 0, which the check
            // below always rejects.
            used = 0;
        }
        // unsigned long can be wider than 32 bits, so values past the uint32 range are rejected
        // here rather than truncated.
        if (used != word.size() || value > 0xffffffffUL)
            OMB_THROW(Argument, "the triangle list \"" + text + "\" (point indices separated by spaces)");
        indices.push_back(static_cast<std::uint32_t>(value));
    }
    return indices;
}

}  // namespace

OMB_DESCRIBE_CLASS(OmbMeshGeometry) {
    using M = OmbMeshGeometry;
    d.property<OmbString>(
        "Points", [](const M& m) { return m.points().toText(); },
        [](M& m, const OmbString& v) { m.wpoints() = OmbPointArray::fromText(v, true); });
    d.property<OmbString>(
        "Triangles", [](const M& m) { return indicesText(m.triangles()); },
        [](M& m, const OmbString& v) { m.wtriangles() = parseIndices(v); });
}

OmbPointArray& OmbMeshGeometry::wpoints() {
    verifyNotReadOnly();
    return points_;
}

std::vector<std::uint32_t>& OmbMeshGeometry::wtriangles() {
    verifyNotReadOnly();
    return triangles_;
}

void OmbMeshGeometry::applyVisitor(OmbGeometryVisitor& visitor) const { visitor.visit(*this); }

OmbRect OmbMeshGeometry::bounds(bool clip, const OmbRect& validArea) const {
    return boundsOf(points_, clip, validArea);
}

bool OmbMeshGeometry::isValid() const {
    // Valid only with at least one whole triangle and every index naming an existing point, so 7
    // indices, or index 4 with only 4 points, both fail.
    return !triangles_.empty() && triangles_.size() % 3 == 0 &&
           std::all_of(triangles_.begin(), triangles_.end(), [&](std::uint32_t i) { return i < points_.size(); });
}

void OmbMeshGeometry::move(const OmbPoint& by) { movePoints(wpoints(), by); }

OmbPointArrayFacade OmbMeshGeometry::createPointArrayFacade() const {
    OmbPointArrayFacade facade;
    facade.addPart(points_);
    return facade;
}

void OmbMeshGeometry::transform(const OmbTransform2& t) { t.apply(wpoints()); }
