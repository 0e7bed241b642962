// Transverse Mercator and UTM.
//
// Immutable once read; shared between threads.
#pragma once

#include <oecore/crs/projection.h>

// Declares no fields of its own: centre, false origin, scale factor and length unit all live in
// the OmbProjection base, which is why equivalent() can rest on sameParameters alone.
class OmbTransverseMercator : public OmbProjection {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbTransverseMercator() = default;
    OmbTransverseMercator(double centralLongitude, double centralLatitude, double falseEasting, double falseNorthing,
                          double scaleFactor, const OmbRef<OmbLengthUnit>& lengthUnit = OmbRef<OmbLengthUnit>());
    OmbTransverseMercator* clone() const override { return new OmbTransverseMercator(*this); }

    using OmbProjection::project;
    using OmbProjection::unproject;
    OmbProjCachedNumbers* init(const OmbGeodeticDatum& datum) const override;
    // Rectangles are projected as far as 65 degrees from the central
    // meridian, where the projected world ends (getValidArea); false for one
    // wholly beyond.
    bool project(const OmbRect& in, const OmbProjCachedNumbers* cached, OmbRect& out) const override;
    void project(OmbPointArray& points, const OmbProjCachedNumbers* cached) const override;
    void project(OmbPoint& p, const OmbProjCachedNumbers* cached) const override;
    void unproject(OmbPointArray& points, const OmbProjCachedNumbers* cached) const override;
    void unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const override;
    void nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const override;
    OmbRect getValidArea(const OmbProjCachedNumbers* cached) const override;
    bool equivalent(const OmbProjection& other) const override { return sameParameters(other); }
};

// A UTM zone: Transverse Mercator with the zone's central meridian, scale
// 0.9996, false easting 500 km and false northing 10 000 km in the south.
class OmbUTM : public OmbProjection {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    // Zone 1..60; OmbXRangeError otherwise. Named "Utm" + zone + "N" or "S".
    explicit OmbUTM(int zone = 1, OmbUTMHemisphere hemisphere = OmbUTMHemisphere::North);
    // clone() goes through this copy constructor, so how it handles tm_ decides whether a cloned
    // zone shares its inner Transverse Mercator with the original.
    OmbUTM(const OmbUTM& other);
    OmbUTM* clone() const override { return new OmbUTM(*this); }

    int zone() const noexcept { return zone_; }
    // Both setters route through set() with the other half left unchanged, so set() always sees a
    // complete zone/hemisphere pair to check and name.
    void zone(int zone) { set(zone, hemisphere_); }
    OmbUTMHemisphere hemisphere() const noexcept { return hemisphere_; }
    void hemisphere(OmbUTMHemisphere hemisphere) { set(zone_, hemisphere); }

    using OmbProjection::project;
    using OmbProjection::unproject;
    // Every evaluation member forwards to tm_ without checking it, so tm_ must be set by
    // construction or set(). The cached numbers come from tm_, and the ones later passed to
    // project and unproject must be these.
    OmbProjCachedNumbers* init(const OmbGeodeticDatum& datum) const override { return tm_->init(datum); }
    // The rectangle is clipped at 65 degrees from the zone's central meridian; the result is false
    // for one wholly beyond it.
    bool project(const OmbRect& in, const OmbProjCachedNumbers* cached, OmbRect& out) const override {
        return tm_->project(in, cached, out);
    }
    void project(OmbPointArray& points, const OmbProjCachedNumbers* cached) const override {
        tm_->project(points, cached);
    }
    void project(OmbPoint& p, const OmbProjCachedNumbers* cached) const override { tm_->project(p, cached); }
    void unproject(OmbPointArray& points, const OmbProjCachedNumbers* cached) const override {
        tm_->unproject(points, cached);
    }
    void unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const override { tm_->unproject(p, cached); }
    void nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const override {
        tm_->nominalMetersXY(cached, mx, my);
    }
    OmbRect getValidArea(const OmbProjCachedNumbers* cached) const override { return tm_->getValidArea(cached); }
    bool equivalent(const OmbProjection& other) const override;

private:
    // Builds the name the constructor gives, e.g. zone 33 in the south gives "Utm33S".
    static OmbString zoneName(int zone, OmbUTMHemisphere hemisphere);
    void set(int zone, OmbUTMHemisphere hemisphere);

    // zone_ and hemisphere_ record what tm_ was built from; change them only through set() so the
    // two stay in step.
    int zone_ = 1;
    OmbUTMHemisphere hemisphere_ = OmbUTMHemisphere::North;
    OmbRef<OmbTransverseMercator> tm_;
};
