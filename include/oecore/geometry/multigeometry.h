// The multi kinds: several points, lines, polygons, or vector geometries of
// any kind, owned through the multi geometry like a polygon's rings. A
// feature never carries one (they come out of operators and clipping).
#pragma once

#include <oecore/geometry/geometryparts.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>

// Holds the parts of a multi geometry of item type T in an OmbGeometryParts, and answers the
// geometry interface by going over the parts in order. Every call that changes the parts or their
// coordinates checks that the multi geometry is not read-only first. Marking it read-only marks
// each part in turn. Copying clones every part, so a copy shares no part with its source. The
// macro at the end stamps out the four concrete classes, each adding clone and applyVisitor.
template <class T, OmbGeometry::GeometryType Kind>
class OmbMultiGeometryOf : public OmbVectorGeometry {
public:
    using Item = T;

    // OmbXSharingViolation for a part another owner has.
    void add(const OmbRef<T>& part) {
        // The check comes first, so a read-only multi geometry throws before its parts change.
        verifyNotReadOnly();
        parts_.add(part);
    }
    bool remove(const T* part) {
        verifyNotReadOnly();
        return parts_.remove(part);
    }
    std::size_t size() const noexcept { return parts_.size(); }
    bool empty() const noexcept { return parts_.empty(); }
    const OmbRef<T>& get(std::size_t i) const { return parts_.get(i); }
    const OmbRef<T>& front() const { return parts_.front(); }
    const OmbRef<T>& back() const { return parts_.back(); }
    bool contains(const T* part) const { return parts_.contains(part); }
    long indexOf(const T* part) const { return parts_.indexOf(part); }
    const std::vector<OmbRef<T>>& items() const noexcept { return parts_.items(); }

    using OmbGeometry::bounds;
    bool isMultiGeometry() const override { return true; }
    OmbRect bounds(bool clip, const OmbRect& validArea) const override {
        // Starting from the invalid rectangle means an empty multi geometry has invalid bounds,
        // while each part widens the union.
        OmbRect r = OmbRect::invalid();
        for (const OmbRef<T>& part : items()) r.bounds(part->bounds(clip, validArea));
        return r;
    }
    // The first part stands for the whole; an empty multi geometry gives the default point (0, 0,
    // 0).
    OmbPoint groundSamplePoint() const override { return empty() ? OmbPoint() : front()->groundSamplePoint(); }
    // At least one part, and every part valid.
    bool isValid() const override {
        // Empty counts as invalid on its own, since all_of over no parts would be true.
        return !empty() && std::all_of(items().begin(), items().end(), [](const OmbRef<T>& p) { return p->isValid(); });
    }
    void move(const OmbPoint& by) override {
        verifyNotReadOnly();
        for (const OmbRef<T>& part : items()) part->move(by);
    }
    OmbPointArrayFacade createPointArrayFacade() const override {
        OmbPointArrayFacade facade;
        for (const OmbRef<T>& part : items()) {
            const OmbPointArrayFacade points = part->createPointArrayFacade();
            // Each part's facade may have several pieces (a polygon's rings), and all are added
            // flat, in part order.
            for (const OmbPointArrayFacade::Part& p : points.parts()) facade.addPart(p.points, p.size);
        }
        return facade;
    }
    std::size_t sizeOf() const override { return sum(&OmbGeometry::sizeOf); }
    std::size_t memoryPressure() const override { return sum(&OmbGeometry::memoryPressure); }
    void transform(const OmbTransform2& t) override {
        verifyNotReadOnly();
        for (const OmbRef<T>& part : items()) part->transform(t);
    }

protected:
    OmbMultiGeometryOf() : OmbVectorGeometry(Kind) {}
    // Copies the parts.
    OmbMultiGeometryOf(const OmbMultiGeometryOf& other) : OmbVectorGeometry(other) {
        // The static_cast relies on each part's clone returning an object of the part's own type
        // T.
        for (const OmbRef<T>& part : other.items()) parts_.add(OmbRef<T>(static_cast<T*>(part->clone())));
    }
    void doMarkReadOnly() override {
        for (const OmbRef<T>& part : items()) part->markReadOnly();
    }

private:
    std::size_t sum(std::size_t (OmbGeometry::*size)() const) const {
        // 40 bytes for the multi geometry itself plus each part's own figure; two meshes of 124
        // bytes each give 40 + 248 = 288.
        std::size_t total = 40;
        for (const OmbRef<T>& part : items()) total += (part.get()->*size)();
        return total;
    }

    OmbGeometryParts<T> parts_{0};
};

// The defaulted copy constructor calls the protected base copy constructor, so copies of every
// concrete class clone their parts.
#define OMB_MULTI_GEOMETRY_CLASS(CLASS, ITEM, KIND)                    \
    class CLASS : public OmbMultiGeometryOf<ITEM, OmbGeometry::KIND> { \
        OMB_DECLARE_ENGINE_CLASS()                                     \
        OMB_DESCRIBED_MEMBERS()                                        \
                                                                       \
    public:                                                            \
        CLASS() = default;                                             \
        CLASS(const CLASS& other) = default;                           \
        CLASS* clone() const override { return new CLASS(*this); }     \
        void applyVisitor(OmbGeometryVisitor& visitor) const override; \
    };

OMB_MULTI_GEOMETRY_CLASS(OmbMultiPointGeometry, OmbPointGeometry, MultiPoint)
OMB_MULTI_GEOMETRY_CLASS(OmbMultiLineGeometry, OmbLineGeometry, MultiLine)
OMB_MULTI_GEOMETRY_CLASS(OmbMultiPolygonGeometry, OmbPolygonGeometry, MultiPolygon)
OMB_MULTI_GEOMETRY_CLASS(OmbMultiGeometry, OmbVectorGeometry, MultiGeometry)

#undef OMB_MULTI_GEOMETRY_CLASS
