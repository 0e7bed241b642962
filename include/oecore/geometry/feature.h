// OmbFeature: one geometry in a coordinate reference system, with an
// attribute set and the id that ties it to its data set.
//
// A feature owns its geometry and attribute set (each belongs to one feature
// at a time) and is read-only exactly when its geometry is. Read-only
// features are immutable and may be shared between threads and caches
// without copying; a container claims a feature through its owned mark,
// which changes by compare-and-swap.
#pragma once

#include <oecore/attr/attributeset.h>
#include <oecore/core/cache.h>
#include <oecore/crs/crs.h>
#include <oecore/geometry/geometry.h>
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/id.h>
#include <oecore/geometry/projectparams.h>

#include <iosfwd>
#include <memory>

enum class OmbFeatureSaveMode;

class OmbFeature : public OmbEngineObject, public OmbAbstractCacheLeaf {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    // For the reader, which completes the feature once its properties are
    // read (see construct()).
    OmbFeature();
    // Takes the geometry and the attribute set (a new empty one when null).
    // OmbXFeatureInvalidGeometry for a multi geometry, OmbXSharingViolation
    // for a geometry or attribute set that another owner has (nothing stays
    // claimed then).
    OmbFeature(const OmbRef<OmbGeometry>& geometry, const OmbRef<OmbCrs>& crs, const OmbId& id = {},
               bool readOnly = false);
    OmbFeature(const OmbRef<OmbGeometry>& geometry, const OmbRef<OmbCrs>& crs,
               const OmbRef<OmbAttributeSet>& attributes, const OmbId& id = {}, bool readOnly = false);
    ~OmbFeature() override;
    // Copies of geometry and attributes; the copy is writable and unowned.
    OmbFeature* clone() const override;

    // What the reader gathers, and its constructor: the feature built from
    // that as by the constructors, OmbXNullValue without a geometry.
    struct AsRead {
        OmbRef<OmbCrs> crs;
        OmbRef<OmbGeometry> geometry;
        OmbRef<OmbAttributeSet> attributes;
        OmbId id;
        bool readOnly = false;
    };
    AsRead& asRead();
    void construct();

    const OmbRef<OmbCrs>& crs() const noexcept { return crs_; }
    const OmbRef<OmbGeometry>& geometry() const noexcept { return geometry_; }
    const OmbRef<OmbAttributeSet>& attributes() const noexcept { return attributes_; }
    const OmbId& id() const noexcept { return id_; }
    std::uint64_t iid() const noexcept { return id_.goid; }
    void setIid(std::uint64_t goid);
    OmbGeometry::GeometryType geoType() const { return geometry_->type(); }
    bool isPoint() const { return geoType() == OmbGeometry::Point; }
    bool isLine() const { return geoType() == OmbGeometry::Line; }
    bool isPolygon() const { return geoType() == OmbGeometry::Polygon; }
    bool isMesh() const { return geoType() == OmbGeometry::Mesh; }
    bool isRaster() const { return geoType() == OmbGeometry::Raster; }
    bool isMultiPoint() const { return geoType() == OmbGeometry::MultiPoint; }
    bool isMultiLine() const { return geoType() == OmbGeometry::MultiLine; }
    bool isMultiPolygon() const { return geoType() == OmbGeometry::MultiPolygon; }
    bool isMultiObject() const { return geometry_->isMultiGeometry(); }
    // The geometry as its kind; null when it is another.
    OmbRef<OmbPointGeometry> asPoint() const;
    OmbRef<OmbLineGeometry> asLine() const;
    OmbRef<OmbPolygonGeometry> asPolygon() const;
    OmbRef<OmbMeshGeometry> asMesh() const;
    OmbRef<OmbRasterGeometry> asRaster() const;
    OmbRef<OmbMultiPointGeometry> asMultiPoint() const;
    OmbRef<OmbMultiLineGeometry> asMultiLine() const;
    OmbRef<OmbMultiPolygonGeometry> asMultiPolygon() const;
    OmbRef<OmbMultiGeometry> asMultiGeometry() const;
    OmbPointArrayFacade points() const { return geometry_->createPointArrayFacade(); }

    bool isReadOnly() const;
    // Marks geometry, then attributes, read-only.
    void markReadOnly();
    // Sets the data set id; with markReadOnly, also makes the feature
    // read-only.
    void setDataSet(std::uint64_t dsid, bool markReadOnly);
    // Claims the feature for a container; false when read-only or owned.
    bool takeOwnership(int argument);
    void releaseOwnership();
    bool isOwned() const noexcept { return owned_.load() != 0; }
    // Empty, or holding only geoType.
    bool noAttributesExceptForGeoType() const;

    std::size_t sizeOf() const;
    std::size_t memoryPressure() const;
    // The geometry's bounds, cut to the valid area of the feature's system
    // when its world wraps around. On an azimuthal projection of the whole
    // globe, a polygon reaching within rimTolerance of the disc's rim covers
    // the far side, which the rim surrounds: its bounds are the whole disc.
    OmbRect bounds(double rimTolerance = 0) const;
    // Shifts the geometry; a read-only one raises OmbXReadOnly.
    void move(const OmbPoint& by);
    // The parts inside a rectangle: this feature itself when nothing was cut
    // off (clipped false), else new features for the pieces (same system
    // and id, a copy of the attributes; read-only with markReadOnly),
    // appended to out.
    void clipByRect(const OmbRect& rect, bool& clipped, std::vector<OmbRef<OmbFeature>>& out, bool markReadOnly) const;
    // The feature carried into target: points converted (edges densified as
    // the parameters say), and split where it crosses the border of a target
    // world that wraps around (lines into pieces, polygons into parts on
    // either side). The results are new features in target with the id and
    // a copy of the attributes; none when a point does not convert. A
    // feature without a system, or already in target, is passed on as is.
    std::vector<OmbRef<OmbFeature>> projectTo(const OmbRef<OmbCrs>& target, const OmbProjectParams& params);
    // The same, appending to out (default parameters without params); with
    // inPlace, a writable feature that stays whole is converted in place and
    // passed on itself. False when a point does not convert.
    virtual bool projectTo(const OmbCrs* target, std::vector<OmbRef<OmbFeature>>& out, const OmbProjectParams* params,
                           bool inPlace);
    // Moves the geometry over the earth's surface so that the point from
    // lands on to: every point keeps its ground distance from the moving
    // point, and its azimuth, turned with the course of the move when
    // rotate is set (as a shape slid along a great circle would be).
    void moveOnEarthAsCompass(const OmbPoint& from, const OmbPoint& to, bool rotate);

    // Diagnostic lines, and the same written to standard error.
    std::vector<OmbString> dumpLines() const;
    void dump() const;

    // The binary archive form (see featurearchive.h); save() without
    // arguments writes the configuration form.
    using OmbEngineObject::save;
    void save(std::ostream& out, OmbFeatureSaveMode mode) const;
    static OmbRef<OmbFeature> fromStream(std::istream& in, const OmbRef<OmbCrs>& crs, std::uint64_t dsid);

    // OmbAbstractCacheLeaf
    OmbRefCnt* asRefCnt() override { return this; }
    std::size_t gcSize() override { return sizeOf(); }

private:
    void adopt(const OmbRef<OmbGeometry>& geometry, const OmbRef<OmbAttributeSet>& attributes, bool readOnly);
    OmbString crsLabel() const;

    OmbRef<OmbCrs> crs_;
    OmbRef<OmbGeometry> geometry_;
    OmbRef<OmbAttributeSet> attributes_;
    OmbId id_;
    std::atomic<std::uint8_t> owned_{0};
    std::unique_ptr<AsRead> asRead_;
};

// Writes the feature's diagnostic lines to standard error, or to a file.
void dumpFeature(const OmbFeature* feature);
void dumpFeatureToFile(const OmbFeature* feature, const char* path);
