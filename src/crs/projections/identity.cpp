/*
 * Provides two projections that take coordinates as they are. OmbLoLa is longitude and latitude in
 * degrees and can only be made as a predefined instance. OmbRectangularProjection is a plane
 * without georeference whose only setting is its length unit; it copies rectangles unchanged and
 * accepts any finite point.
 */
#include "projectiondescriptions.h"

#include <oecore/core/exception.h>
#include <oecore/crs/projections/identity.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbLoLa, OmbProjection, "LongLatProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLoLa)
OMB_DEFINE_ENGINE_CLASS(OmbRectangularProjection, OmbProjection, "NonGeoreferencedProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbRectangularProjection)

OMB_DESCRIBE_CLASS(OmbLoLa) {}

OMB_DESCRIBE_CLASS(OmbRectangularProjection) {
    d.object<OmbLengthUnit>(
        "LengthUnit", [](const OmbRectangularProjection& p) { return p.configuredLengthUnit(); },
        [](OmbRectangularProjection& p, const OmbRef<OmbLengthUnit>& v) { p.lengthUnit(v); });
}

OmbLoLa::OmbLoLa() {
    // The public constructor always throws, so the Predefined tag constructor is the only way to
    // make an instance.
    OMB_THROW(InvalidOperation, "Can not create new LongLatProjection object, use predefined instance");
}

OmbLoLa::OmbLoLa(Predefined) : OmbProjection(true, false) {}

void OmbLoLa::nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    // The factor is π/180, so each axis gets the length of one degree of arc on a circle of radius
    // a.
    mx = my = cached->a * 0.017453292519943295;
}

bool OmbRectangularProjection::project(const OmbRect& in, const OmbProjCachedNumbers*, OmbRect& out) const {
    // Rectangles pass unchanged in both directions, and the call always reports success.
    out = in;
    return true;
}

bool OmbRectangularProjection::unproject(const OmbRect& in, const OmbProjCachedNumbers*, OmbRect& out) const {
    out = in;
    return true;
}

bool OmbRectangularProjection::metersXY(const OmbPoint&, const OmbProjCachedNumbers* cached, double& mx,
                                        double& my) const {
    nominalMetersXY(cached, mx, my);
    return true;
}

void OmbRectangularProjection::nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    mx = my = cached->metersPerUnit;
}

bool OmbRectangularProjection::isValid(const OmbPoint& p, const OmbProjCachedNumbers*) const {
    // Only NaN and infinity are rejected; no longitude or latitude range applies.
    return std::isfinite(p.x) && std::isfinite(p.y);
}
