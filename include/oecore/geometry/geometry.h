// OmbGeometry: the shape of a feature. Points, lines and polygons, their
// multi kinds, and mesh and raster geometries as containers.
//
// A geometry is owned by at most one feature or polygon at a time (the
// owned flag changes by compare-and-swap, so two containers racing for one
// geometry see exactly one success), and once marked read-only it never
// changes again: every change raises OmbXReadOnly. Read-only geometries may
// be read from any thread; writable ones belong to one thread at a time.
#pragma once

#include <oecore/attr/atoms.h>
#include <oecore/config/classdescription.h>
#include <oecore/core/engineobject.h>
#include <oecore/linalg/pointarray.h>
#include <oecore/linalg/rect.h>

#include <atomic>
#include <cstdint>
#include <vector>

struct OmbTransform2;
class OmbGeometryVisitor;
class OmbPointArrayFacade;

class OmbGeometry : public OmbEngineObject {
    OMB_DECLARE_ENGINE_CLASS()

public:
    enum GeometryType : std::uint8_t {
        Point = 0,
        Line = 1,
        Polygon = 2,
        Mesh = 3,
        Raster = 4,
        MultiPoint = 5,
        MultiLine = 6,
        MultiPolygon = 7,
        MultiGeometry = 8
    };
    // The configuration name ("MultiLine") and the type atom's name
    // ("multiLine") of a type.
    static const char* typeName(GeometryType type);
    static const char* typeAtomName(GeometryType type);

    ~OmbGeometry() override = default;

    // Calls the visitor's operation for this kind.
    virtual void applyVisitor(OmbGeometryVisitor& visitor) const = 0;
    // The bounds of the coordinates; with clip, cut to the valid area of the
    // system they are in. The invalid rectangle when there are none.
    virtual OmbRect bounds(bool clip, const OmbRect& validArea) const = 0;
    // A point on the geometry, where the ground under it is sampled.
    virtual OmbPoint groundSamplePoint() const = 0;
    virtual bool isMultiGeometry() const { return false; }
    virtual bool isValid() const = 0;
    // Shifts every point by the vector.
    virtual void move(const OmbPoint& by) = 0;
    // Every point of the geometry, part by part, for reading.
    virtual OmbPointArrayFacade createPointArrayFacade() const = 0;
    // Bytes the geometry takes, and what it costs a cache to keep.
    virtual std::size_t sizeOf() const = 0;
    virtual std::size_t memoryPressure() const = 0;
    virtual void transform(const OmbTransform2& t) = 0;
    // The atom of the type's atom name ("line").
    virtual OmbAtom typeSymbol() const;
    // Claims the geometry for one owner; false when another has it. A
    // non-zero argument claims a line as a polygon's ring.
    virtual bool takeOwnership(int argument);
    virtual void releaseOwnership();

protected:
    explicit OmbGeometry(GeometryType type) : type_(type) {}
    OmbGeometry(const OmbGeometry& other) : OmbEngineObject(other), type_(other.type_) {}
    // Marks the parts read-only too.
    virtual void doMarkReadOnly() {}

public:
    GeometryType type() const noexcept { return type_; }
    bool isRasterGeometry() const noexcept { return type_ == Raster; }
    bool isReadOnly() const noexcept { return readOnly_.load(std::memory_order_acquire); }
    void markReadOnly();
    // OmbXReadOnly, "The Geometry is read-only.", once marked.
    void verifyNotReadOnly() const;
    bool isOwned() const noexcept { return owned_.load() != 0; }
    // bounds() without clipping.
    OmbRect bounds() const { return bounds(false, OmbRect::infinite()); }
    // Diagnostic lines, and the same written to standard error.
    virtual std::vector<OmbString> dumpLines() const;
    void dump() const;

private:
    const GeometryType type_;
    std::atomic<std::uint8_t> owned_{0};
    std::atomic<bool> readOnly_{false};
};

// The base of every geometry made of points: all but the raster.
class OmbVectorGeometry : public OmbGeometry {
    OMB_DECLARE_ENGINE_CLASS()

protected:
    using OmbGeometry::OmbGeometry;
    // What lines and meshes do with their point arrays: bounds (cut to the
    // valid area with clip; invalid without points), and moves.
    static OmbRect boundsOf(const OmbPointArray& points, bool clip, const OmbRect& validArea);
    static void movePoints(OmbPointArray& points, const OmbPoint& by);
};

// Read access to the points of any geometry as a list of parts. Valid while
// the geometry lives and does not change.
class OmbPointArrayFacade {
public:
    struct Part {
        const OmbPoint* points;
        std::size_t size;
    };

    void addPart(const OmbPoint* points, std::size_t size);
    void addPart(const OmbPointArray& points) { addPart(points.data(), points.size()); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const std::vector<Part>& parts() const noexcept { return parts_; }
    // The i-th point over all parts.
    const OmbPoint& operator[](std::size_t i) const;

private:
    std::vector<Part> parts_;
    std::size_t size_ = 0;
};
