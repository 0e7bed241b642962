/*
 * Keeps a view's geographic area: the unrotated rectangle, its rotation, the bounds turned by that
 * rotation and the transform to drawable pixels. Each setter rejects non-finite or negative input
 * and fits the rectangle to an aspect ratio chosen by the area mode. It then calls recompute,
 * which rebuilds the bounds and transform and raises the changed flag. The scale getters divide
 * the area's size in meters by the screen size of the drawable. The scale setters resize the width
 * by the ratio of the wanted scale to the current one.
 */
#include <oecore/core/screen.h>
#include <oecore/crs/crs.h>
#include <oecore/view/view.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double degreesToRadians = 3.14159265358979323846 / 180;

}  // namespace

// Copies all state but binds to a new owner, because scale queries read the owner's coordinate
// system; changed_ is atomic and so is read with load.
OmbView::GeoArea::GeoArea(const GeoArea& other, const OmbView& owner)
    : owner_(&owner),
      rect_(other.rect_),
      rotation_(other.rotation_),
      bounds_(other.bounds_),
      drawableWidth_(other.drawableWidth_),
      drawableHeight_(other.drawableHeight_),
      areaMode_(other.areaMode_),
      transform_(other.transform_),
      changed_(other.changed_.load()) {}

// Returns height over width. In AdjustToDrawable mode the drawable decides, so 800×600 pixels
// gives 0.75; otherwise the requested size decides. The result is 1 when either side is not
// positive.
double OmbView::GeoArea::aspect(double width, double height) const {
    if (areaMode_ == OmbViewAreaMode::AdjustToDrawable)
        return drawableWidth_ > 0 && drawableHeight_ > 0 ? static_cast<double>(drawableHeight_) / drawableWidth_ : 1;
    return width > 0 && height > 0 ? height / width : 1;
}

void OmbView::GeoArea::rect(const OmbPoint& center, double width, double height) {
    // An area that is not finite would poison the transform and the scale.
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(width) || !std::isfinite(height)) return;
    const double a = aspect(width, height);
    rect_.xmin = center.x - width / 2;
    // The width is always kept and the height follows from the aspect: centre (0,0), width 100 and
    // aspect 0.75 give x from -50 to 50 and y from -37.5 to 37.5.
    rect_.ymin = center.y - a * width / 2;
    rect_.xmax = rect_.xmin + width;
    rect_.ymax = rect_.ymin + a * width;
    recompute();
}

void OmbView::GeoArea::rect(const OmbRect& r) {
    // Writing the test as !(x >= 0) also rejects NaN sizes.
    if (!(r.width() >= 0) || !(r.height() >= 0) || !std::isfinite(r.width()) || !std::isfinite(r.height())) return;
    if (areaMode_ == OmbViewAreaMode::Exact) {
        rect_ = r;
        recompute();
        return;
    }
    // The whole rectangle is kept visible. With a drawable of aspect 0.75 in AdjustToDrawable
    // mode, a 200×100 rectangle (ratio 0.5) keeps width 200 and gets height 150. A 100×200
    // rectangle (ratio 2) gets width 200/0.75 ≈ 266.7 and height 200.
    const double drawableAspect = aspect(r.width(), r.height());
    // The whole rectangle stays visible: keep its width when it is flatter
    // than the drawable, else its height.
    if (r.width() > 0 && r.height() / r.width() <= drawableAspect)
        rect(r.center(), r.width(), r.height());
    else
        rect(r.center(), r.height() / drawableAspect, r.height());
}

void OmbView::GeoArea::width(double w) {
    // Exact mode keeps the proportion: 100×50 set to width 200 becomes 200×100, and a zero-width
    // rectangle uses w for both sides. Other modes pass the old height, which rect then replaces
    // through the aspect.
    if (areaMode_ == OmbViewAreaMode::Exact)
        rect(center(), w, rect_.width() > 0 ? rect_.height() * w / rect_.width() : w);
    else
        rect(center(), w, rect_.height());
}

void OmbView::GeoArea::rotation(double degrees) {
    if (!std::isfinite(degrees)) return;
    rotation_ = degrees;
    recompute();
}

void OmbView::GeoArea::drawableDim(int width, int height) {
    if (width == drawableWidth_ && height == drawableHeight_) return;
    drawableWidth_ = width;
    drawableHeight_ = height;
    // The area is refitted around the same centre and width; the early return above avoids a
    // recompute and a changed flag when the size is the same.
    rect(center(), rect_.width(), rect_.height());
}

void OmbView::GeoArea::recompute() {
    const OmbPoint c = rect_.center();
    const OmbTransform2 turn = OmbTransform2::rotation(rotation_ * degreesToRadians, c);
    // Without rotation the bounds are the rectangle itself; otherwise they are the rectangle
    // turned about its centre.
    bounds_ = rotation_ == 0 ? rect_ : turn.apply(rect_);
    // A clamp to at least 1 pixel still gives a transform before the drawable has a size.
    transform_ = OmbTransform2::screenTransform(rect_, std::max(drawableWidth_, 1), std::max(drawableHeight_, 1));
    // The rotation about the centre is applied before the mapping to pixels.
    if (rotation_ != 0) transform_ = turn.then(transform_);
    changed_ = true;
}

double OmbView::GeoArea::scale() const {
    if (drawableWidth_ <= 0 || drawableHeight_ <= 0 || !owner_->crs()) return 0;
    // Past the border of a world that wraps around, the ground is the same
    // as at the matching point inside it.
    OmbPoint at = center();
    owner_->crs()->adjustPoint(at);
    double mx = 0, my = 0;
    // Returns 0 when there is no drawable size or coordinate system, or when meters per unit
    // cannot be found at the centre. Each axis gives area units × meters per unit / (pixWidth ×
    // drawable pixels), and the two axes are averaged.
    if (!owner_->crs()->metersXY(at, mx, my)) return 0;
    const OmbScreen& screen = OmbScreen::instance();
    const double sx = rect_.width() * mx / (screen.pixWidth() * drawableWidth_);
    const double sy = rect_.height() * my / (screen.pixHeight() * drawableHeight_);
    return (sx + sy) / 2;
}

double OmbView::GeoArea::nominalScale() const {
    if (drawableWidth_ <= 0 || drawableHeight_ <= 0 || !owner_->crs()) return 0;
    double mx = 0, my = 0;
    // Unlike scale, this uses the coordinate system's nominal meters per unit, independent of the
    // centre, and its return value is not checked.
    owner_->crs()->nominalMetersXY(mx, my);
    const OmbScreen& screen = OmbScreen::instance();
    const double sx = rect_.width() * mx / (screen.pixWidth() * drawableWidth_);
    const double sy = rect_.height() * my / (screen.pixHeight() * drawableHeight_);
    return (sx + sy) / 2;
}

void OmbView::GeoArea::scale(double s) { setScale(s, false); }

void OmbView::GeoArea::nominalScale(double s) { setScale(s, true); }

void OmbView::GeoArea::setScale(double s, bool nominal) {
    if (!(s > 0) || !owner_->crs()) return;
    const OmbLengthUnit& unit = *owner_->crs()->lengthUnit();
    // Limits of 1 mm and 40,000 km, converted to the coordinate system's unit, bound a usable
    // starting area.
    const double small = unit.fromMeter(0.001), large = unit.fromMeter(40000000);
    // A degenerate area would poison the ratio below; start from a sane one,
    // without telling anyone about the intermediate area.
    if (!(rect_.width() > small && rect_.height() > small && rect_.width() < 2 * large && rect_.height() < 2 * large)) {
        // The changed flag is saved and restored, so the temporary 100×100 area alone does not
        // mark the area changed.
        const bool wasChanged = changed_.load();
        rect(center(), 100, 100);
        changed_ = wasChanged;
    }
    const double current = nominal ? nominalScale() : scale();
    // Scale is linear in width, so width × s / current hits s: width 200 at current 10000, asked
    // 5000, becomes 100.
    if (current > 0) width(rect_.width() * s / current);
}

OmbRect OmbView::GeoArea::subrect(int x, int y, int width, int height) const {
    if (rotation_ != 0) {
        // A rotated area maps the pixel rectangle back through the inverse transform and is not
        // clamped.
        const OmbTransform2 toWorld = transform_.inverse();
        return toWorld.apply(OmbRect(x, y, x + width, y + height));
    }
    const double ux = bounds_.width() / std::max(drawableWidth_, 1);
    const double uy = bounds_.height() / std::max(drawableHeight_, 1);
    // Pixel y counts down from the top and world y up from the bottom. With a 600-pixel drawable,
    // y 100 and height 50 start 450 pixels from the bottom. The result is then clamped to the
    // bounds.
    OmbRect r(bounds_.xmin + x * ux, bounds_.ymin + (drawableHeight_ - y - height) * uy, 0, 0);
    r.xmax = r.xmin + width * ux;
    r.ymax = r.ymin + height * uy;
    r.xmin = std::max(r.xmin, bounds_.xmin);
    r.ymin = std::max(r.ymin, bounds_.ymin);
    r.xmax = std::min(r.xmax, bounds_.xmax);
    r.ymax = std::min(r.ymax, bounds_.ymax);
    return r;
}
