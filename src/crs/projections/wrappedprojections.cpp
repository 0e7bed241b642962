/*
 * Wraps a base projection and adjusts its projected plane coordinates. OmbWrappingProjection::init
 * has the base build its own cached numbers and keeps them inside a WrappedCachedNumbers. It then
 * asks the subclass for an affine map: a rotation about the base's projected origin, or a shift
 * that moves a chosen longitude/latitude to (0, 0). project runs the base and then the affine;
 * unproject applies the inverse first and then the base. The world window variant needs a base
 * whose x wraps around. It moves each projected x into the window and back into the base's world
 * before unprojecting. Every call must get cached numbers made by the same object's init, since
 * numbers() casts them unchecked.
 */
#include "projectionmath.h"

#include <oecore/core/exception.h>
#include <oecore/crs/projections/wrappedprojections.h>

#include <cmath>
#include <memory>

using namespace OmbProjectionMath;

OMB_DEFINE_ENGINE_CLASS(OmbWrappingProjection, OmbProjection, "WrappingProjection", 0)
OMB_DEFINE_ENGINE_CLASS(OmbRotatedProjection, OmbWrappingProjection, "RotatedProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbRotatedProjection)
OMB_DEFINE_ENGINE_CLASS(OmbProjectionWithNewOrigin, OmbWrappingProjection, "ProjectionWithNewOrigin", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbProjectionWithNewOrigin)
OMB_DEFINE_ENGINE_CLASS(OmbWorldWindowProjection, OmbWrappingProjection, "WorldWindowProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbWorldWindowProjection)

OMB_DESCRIBE_CLASS(OmbWrappingProjection) {
    // The setter goes through baseProjection(v), which also copies the base's configured length
    // unit.
    d.object<OmbProjection>(
         "BaseProjection", [](const OmbWrappingProjection& p) { return p.baseProjection(); },
         [](OmbWrappingProjection& p, const OmbRef<OmbProjection>& v) { p.baseProjection(v); })
        .required();
}

OMB_DESCRIBE_CLASS(OmbRotatedProjection) {
    d.property<double>(
        "Up", [](const OmbRotatedProjection& p) { return p.up(); }, [](OmbRotatedProjection& p, double v) { p.up(v); });
}

OMB_DESCRIBE_CLASS(OmbProjectionWithNewOrigin) {
    using N = OmbProjectionWithNewOrigin;
    d.property<double>(
        "OriginLongitude", [](const N& p) { return p.newOrigin().x; },
        [](N& p, double v) {
            // Each setter keeps the other coordinate, so OriginLongitude and OriginLatitude can be
            // set in either order.
            p.newOrigin({v, p.newOrigin().y});
        });
    d.property<double>(
        "OriginLatitude", [](const N& p) { return p.newOrigin().y; },
        [](N& p, double v) {
            p.newOrigin({p.newOrigin().x, v});
        });
}

namespace {

// The base projection's numbers and the plane map.
class WrappedCachedNumbers : public OmbProjCachedNumbers {
public:
    // The unit scale comes from the wrapper itself, whose length unit baseProjection() copies from
    // the base.
    WrappedCachedNumbers(const OmbGeodeticDatum& datum, const OmbProjection& projection,
                         std::unique_ptr<OmbProjCachedNumbers> baseNumbers)
        : OmbProjCachedNumbers(datum, projection.metersPerProjUnit()), base(std::move(baseNumbers)) {}

    // Owned here and passed as c.base.get() on every forwarded call to the base projection.
    std::unique_ptr<OmbProjCachedNumbers> base;
    OmbWrappingProjection::Affine affine;
    // A world window projection's window centre, the base's world and its width.
    double windowCentre = 0;
    double baseWest = 0;
    double worldWidth = 0;
};

// The cast is unchecked, so cached must come from init of a wrapping projection.
const WrappedCachedNumbers& numbers(const OmbProjCachedNumbers* cached) {
    return *static_cast<const WrappedCachedNumbers*>(cached);
}

}  // namespace

void OmbWrappingProjection::Affine::apply(OmbPoint& p) const {
    const double x = p.x, y = p.y;
    p.x = m00 * x + m01 * y + tx;
    p.y = m10 * x + m11 * y + ty;
}

// Removes the translation, then solves the 2x2 system by Cramer's rule. For the rotations built
// here the determinant is cos² + sin² = 1.
void OmbWrappingProjection::Affine::applyInverse(OmbPoint& p) const {
    const double x = p.x - tx, y = p.y - ty;
    const double determinant = m00 * m11 - m01 * m10;
    p.x = (m11 * x - m01 * y) / determinant;
    p.y = (m00 * y - m10 * x) / determinant;
}

OmbWrappingProjection::OmbWrappingProjection(const OmbWrappingProjection& other)
    : OmbProjection(other), base_(other.base_) {}

void OmbWrappingProjection::baseProjection(const OmbRef<OmbProjection>& base) {
    base_ = base;
    // A null base leaves the current length unit unchanged.
    if (base_) lengthUnit(base_->configuredLengthUnit());
}

OmbProjCachedNumbers* OmbWrappingProjection::init(const OmbGeodeticDatum& datum) const {
    // If the projection has no name, the error names its runtime class instead.
    if (!base_) OMB_THROW(NullValue, "baseProjection", name().empty() ? OmbString(myRuntimeClassName()) : name());
    auto cached =
        std::make_unique<WrappedCachedNumbers>(datum, *this, std::unique_ptr<OmbProjCachedNumbers>(base_->init(datum)));
    // The affine is built after the base's numbers exist, because subclasses project through the
    // base with them.
    cached->affine = affine(cached->base.get());
    return cached.release();
}

void OmbWrappingProjection::project(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    base_->project(points, c.base.get());
    // Base first, then the plane map. unproject runs these steps in reverse.
    for (OmbPoint& p : points) c.affine.apply(p);
}

void OmbWrappingProjection::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    base_->project(p, c.base.get());
    c.affine.apply(p);
}

void OmbWrappingProjection::unproject(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    for (OmbPoint& p : points) c.affine.applyInverse(p);
    base_->unproject(points, c.base.get());
}

void OmbWrappingProjection::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    c.affine.applyInverse(p);
    base_->unproject(p, c.base.get());
}

// Scale comes unchanged from the base. The rotation and shift affines defined here keep lengths.
void OmbWrappingProjection::nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    base_->nominalMetersXY(numbers(cached).base.get(), mx, my);
}

OmbRect OmbWrappingProjection::getValidArea(const OmbProjCachedNumbers* cached) const {
    return base_->getValidArea(numbers(cached).base.get());
}

bool OmbWrappingProjection::isValid(const OmbPoint& lola, const OmbProjCachedNumbers* cached) const {
    return base_->isValid(lola, numbers(cached).base.get());
}

OmbPoint OmbWrappingProjection::projectedOrigin(const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    OmbPoint origin = base_->projectedOrigin(c.base.get());
    c.affine.apply(origin);
    return origin;
}

bool OmbWrappingProjection::sameBase(const OmbWrappingProjection& other) const {
    // Bases count as the same only when both are non-null, equal, and wrapped by the same runtime
    // class.
    return myRuntimeClass() == other.myRuntimeClass() && base_ && other.base_ && *base_ == *other.base_;
}

OMB_DESCRIBE_CLASS(OmbWorldWindowProjection) {
    d.property<double>(
        "CentralLongitude", [](const OmbWorldWindowProjection& p) { return p.centralLongitude(); },
        [](OmbWorldWindowProjection& p, double v) { p.centralLongitude(v); });
    d.property<int>(
        "Worlds", [](const OmbWorldWindowProjection& p) { return p.worlds(); },
        [](OmbWorldWindowProjection& p, int v) { p.worlds(v); }, 0);
}

// --- rotated ----------------------------------------------------------------------

OmbRotatedProjection::OmbRotatedProjection(const OmbRef<OmbProjection>& base, double up) : up_(up) {
    // Goes through the setter so the base's length unit is copied.
    baseProjection(base);
}

OmbWrappingProjection::Affine OmbRotatedProjection::affine(const OmbProjCachedNumbers* baseCached) const {
    const OmbPoint origin = baseProjection()->projectedOrigin(baseCached);
    // Rotates by up degrees about the base's projected origin; tx and ty make the origin map to
    // itself. Example: origin (10, 0) and up 90 give c = 0, s = 1, tx = 10, ty = -10, and the
    // origin maps to (0·10 − 0 + 10, 10 + 0 − 10) = (10, 0).
    const double c = std::cos(up_ * radiansPerDegree), s = std::sin(up_ * radiansPerDegree);
    Affine a;
    a.m00 = c, a.m01 = -s, a.m10 = s, a.m11 = c;
    a.tx = origin.x - (c * origin.x - s * origin.y);
    a.ty = origin.y - (s * origin.x + c * origin.y);
    return a;
}

bool OmbRotatedProjection::equivalent(const OmbProjection& other) const {
    const auto* r = dynamic_cast<const OmbRotatedProjection*>(&other);
    // Angles are compared exactly.
    return r && sameBase(*r) && up_ == r->up_;
}

// --- new origin -------------------------------------------------------------------

OmbProjectionWithNewOrigin::OmbProjectionWithNewOrigin(const OmbRef<OmbProjection>& base, const OmbPoint& newOrigin)
    : newOrigin_(newOrigin) {
    baseProjection(base);
    // An unnamed base yields just "Recentered".
    if (base) name(base->name() + OmbString::literal("Recentered"));
}

OmbWrappingProjection::Affine OmbProjectionWithNewOrigin::affine(const OmbProjCachedNumbers* baseCached) const {
    // The new origin is in longitude/latitude, so it is projected with the base's numbers first.
    // If the base maps it to (500, 200), the shift is (-500, -200), putting it at (0, 0).
    OmbPoint origin = newOrigin_;
    baseProjection()->project(origin, baseCached);
    Affine a;
    a.tx = -origin.x, a.ty = -origin.y;
    return a;
}

bool OmbProjectionWithNewOrigin::equivalent(const OmbProjection& other) const {
    const auto* n = dynamic_cast<const OmbProjectionWithNewOrigin*>(&other);
    return n && sameBase(*n) && newOrigin_ == n->newOrigin_;
}

// --- world window -----------------------------------------------------------------

namespace {

[[noreturn]] void notCyclic() {
    OMB_THROW(IllegalArgument, "WorldWindowProjection: the base projection's world does not wrap around");
}

// The copy of x nearest the window's centre.
void intoWindow(const WrappedCachedNumbers& c, OmbPoint& p) {
    // round picks the nearest copy. Example: width 360, centre 180, x = -170 gives round(-0.972) =
    // -1, so x becomes 190. Non-finite x is left alone.
    if (std::isfinite(p.x)) p.x -= std::round((p.x - c.windowCentre) / c.worldWidth) * c.worldWidth;
}

// Back into the base's own world, where its longitudes lie.
void intoBaseWorld(const WrappedCachedNumbers& c, OmbPoint& p) {
    // floor puts x into [baseWest, baseWest + width). Example: baseWest -180, width 360, x = 190
    // gives floor(1.03) = 1, so x becomes -170.
    if (std::isfinite(p.x)) p.x -= std::floor((p.x - c.baseWest) / c.worldWidth) * c.worldWidth;
}

}  // namespace

OmbWorldWindowProjection::OmbWorldWindowProjection(const OmbRef<OmbProjection>& base, double centreLongitude,
                                                   int worlds)
    : OmbWrappingProjection(true), worlds_(worlds) {
    if (!base || !base->cyclicX()) notCyclic();
    baseProjection(base);
    centralLongitude(centreLongitude);
    name((base->name().empty() ? OmbString(base->myRuntimeClassName()) : base->name()) +
         OmbString::literal("Recentered"));
}

OmbProjCachedNumbers* OmbWorldWindowProjection::init(const OmbGeodeticDatum& datum) const {
    // Rechecked because BaseProjection can be replaced after construction. A null base is left to
    // OmbWrappingProjection::init, which throws NullValue.
    if (baseProjection() && !baseProjection()->cyclicX()) notCyclic();
    std::unique_ptr<OmbProjCachedNumbers> cached(OmbWrappingProjection::init(datum));
    auto& c = static_cast<WrappedCachedNumbers&>(*cached);
    // cyclicWorldX fills baseWest and worldWidth. The negated test also rejects a NaN width, since
    // intoWindow and intoBaseWorld divide by it.
    if (!baseProjection()->cyclicWorldX(c.base.get(), c.baseWest, c.worldWidth) || !(c.worldWidth > 0)) notCyclic();
    OmbPoint centre(centralLongitude(), 0);
    baseProjection()->project(centre, c.base.get());
    // The projected central longitude at latitude 0 is shifted by whole worlds. Example: centre x
    // 0, width 360 and worlds_ 1 give 360.
    c.windowCentre = centre.x + worlds_ * c.worldWidth;
    return cached.release();
}

void OmbWorldWindowProjection::project(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    baseProjection()->project(points, c.base.get());
    // The affine from the wrapping base class is not applied here; only the window shift is.
    for (OmbPoint& p : points) intoWindow(c, p);
}

void OmbWorldWindowProjection::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    baseProjection()->project(p, c.base.get());
    intoWindow(c, p);
}

void OmbWorldWindowProjection::unproject(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    // The shift is undone before the base unprojects, because the base only understands longitudes
    // in its own world.
    for (OmbPoint& p : points) intoBaseWorld(c, p);
    baseProjection()->unproject(points, c.base.get());
}

void OmbWorldWindowProjection::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const WrappedCachedNumbers& c = numbers(cached);
    intoBaseWorld(c, p);
    baseProjection()->unproject(p, c.base.get());
}

bool OmbWorldWindowProjection::equivalent(const OmbProjection& other) const {
    const auto* w = dynamic_cast<const OmbWorldWindowProjection*>(&other);
    // Both the central longitude and worlds_ must match exactly.
    return w && sameBase(*w) && worlds_ == w->worlds_ && centralLongitude() == w->centralLongitude();
}
