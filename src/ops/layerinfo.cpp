/*
 * Carries the parameters of one layer update (coordinate system, scales, areas, pixel size and
 * view flags) and derives from them an attribute context that data sets and operators can read.
 * getOrCreateUpdateContext caches that context in mutable members, and only updateAttributes
 * resets the cache. The feature budget is an atomic counter behind a shared pointer, so copies of
 * an info draw from one count. alike compares the areas, scales, reference point, view id and
 * coordinate system only.
 */
#include <oecore/data/dataset.h>
#include <oecore/ops/layerinfo.h>

#include <cmath>

namespace {

// Data sets read the update's cache generation through this.
[[maybe_unused]] const bool generationHookInstalled = [] {
    // Runs once during static initialisation, installing a function that returns the info's
    // cacheGeneration.
    OmbDataSet::generationOfLayerInfo = [](const OmbLayerInfo& info) { return info.cacheGeneration; };
    return true;
}();

}  // namespace

OMB_DEFINE_ENGINE_CLASS(OmbLayerInfo, OmbEngineObject, "LayerInfo", 0)

const OmbAtomConstant OmbLayerInfo::updateViewScaleKey("updateViewScale");
const OmbAtomConstant OmbLayerInfo::updateDataScaleKey("updateDataScale");
const OmbAtomConstant OmbLayerInfo::updatePixelHeightKey("updatePixelHeight");
const OmbAtomConstant OmbLayerInfo::updatePixelWidthKey("updatePixelWidth");
const OmbAtomConstant OmbLayerInfo::updateSelectionVisualizationKey("updateSelectionVisualization");
const OmbAtomConstant OmbLayerInfo::update3DKey("update3D");
const OmbAtomConstant OmbLayerInfo::updateCameraBearingKey("updateCameraBearing");
const OmbAtomConstant OmbLayerInfo::updatePrintingKey("updatePrinting");
const OmbAtomConstant OmbLayerInfo::quickUpdateKey("quickUpdate");

// The update attribute set is never null: it is created here, cloned on copy, and replaced by an
// empty set when null is passed in.
OmbLayerInfo::OmbLayerInfo() : updateAttributes_(new OmbAttributeSet) {}

// Copies every field, but the attribute set is cloned so edits stay per copy, while budget_ copies
// the shared pointer, so both infos take from the same counter.
OmbLayerInfo::OmbLayerInfo(const OmbLayerInfo& other)
    : OmbEngineObject(other),
      crs(other.crs),
      recenteredCrs(other.recenteredCrs),
      viewScale(other.viewScale),
      dataScale(other.dataScale),
      minScale(other.minScale),
      maxScale(other.maxScale),
      viewTransform(other.viewTransform),
      area(other.area),
      bounds(other.bounds),
      updateRect(other.updateRect),
      extendedArea(other.extendedArea),
      pixelWidth(other.pixelWidth),
      pixelHeight(other.pixelHeight),
      unitsPerPixelX(other.unitsPerPixelX),
      unitsPerPixelY(other.unitsPerPixelY),
      is3D(other.is3D),
      printing(other.printing),
      cameraBearing(other.cameraBearing),
      sunAzimuth(other.sunAzimuth),
      sunElevation(other.sunElevation),
      selectionVisualization(other.selectionVisualization),
      whatsAtUpdate(other.whatsAtUpdate),
      cacheLevel(other.cacheLevel),
      opacity(other.opacity),
      colorTransform(other.colorTransform),
      drawable(other.drawable),
      referencePoint(other.referencePoint),
      viewId(other.viewId),
      cacheGeneration(other.cacheGeneration),
      diagnostic(other.diagnostic),
      updateAttributes_(other.updateAttributes_->clone()),
      budget_(other.budget_) {}

OmbLayerInfo::~OmbLayerInfo() = default;

double OmbLayerInfo::snappedScale(double nominal) {
    const double whole = std::round(nominal);
    // A value within 1e-11 relative of a whole number above 0.5 is nudged just past it. For
    // example, 25000.0000001 becomes 25000 * 1.00000000001 = 25000.00000025, while 0.4 and 25000.3
    // come back unchanged.
    return whole > 0.5 && std::abs(nominal / whole - 1) < 1e-11 ? whole * 1.00000000001 : nominal;
}

void OmbLayerInfo::updateAttributes(const OmbRef<OmbAttributeSet>& attributes) {
    updateAttributes_ = attributes ? attributes : OmbRef<OmbAttributeSet>(new OmbAttributeSet);
    // The cached context refers to the old set, so it is rebuilt on next use.
    contextValid_ = false;
}

bool OmbLayerInfo::isQuickUpdate() const { return updateAttributes_->containsKey(quickUpdateKey); }

// The caller's attributes, when any, come first in the list, and the values derived from this info
// come last.
const OmbAttributeSetList& OmbLayerInfo::getOrCreateUpdateContext() const {
    if (contextValid_) return context_;
    context_ = OmbAttributeSetList();
    // An empty caller set is left out of the list entirely.
    if (updateAttributes_->size() > 0) context_.push(updateAttributes_);
    OmbRef<OmbAttributeSet> own(new OmbAttributeSet);
    own->set(updateViewScaleKey, viewScale);
    own->set(updateDataScaleKey, dataScale);
    own->set(updatePixelHeightKey, double(pixelHeight));
    own->set(updatePixelWidthKey, double(pixelWidth));
    own->setBool(updateSelectionVisualizationKey, selectionVisualization);
    own->setBool(update3DKey, is3D);
    own->set(updateCameraBearingKey, cameraBearing);
    own->setBool(updatePrintingKey, printing);
    context_.push(own);
    contextValid_ = true;
    return context_;
}

void OmbLayerInfo::featureBudget(std::int64_t features) {
    // Replaces any earlier counter, and copies made before this keep the old one.
    budget_ = std::make_shared<std::atomic<std::int64_t>>(features);
}

bool OmbLayerInfo::takeFromFeatureBudget() const {
    // With no budget set, every request succeeds.
    if (!budget_) return true;
    std::int64_t left = budget_->load();
    // Takes only while the count is positive. A failed compare_exchange_weak reloads left and
    // retries, so concurrent callers never push the count below zero, and a budget of 3 grants
    // exactly three takes.
    while (left > 0)
        if (budget_->compare_exchange_weak(left, left - 1)) return true;
    return false;
}

bool OmbLayerInfo::alike(const OmbLayerInfo& other) const {
    const auto sameRect = [](const OmbRect& a, const OmbRect& b) {
        return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
    };
    // Equal when both are the same pointer (including both null) or both are present and compare
    // equal; one null and one set counts as different.
    const bool sameCrs = crs == other.crs || (crs && other.crs && *crs == *other.crs);
    return sameRect(area, other.area) && sameRect(bounds, other.bounds) && sameRect(extendedArea, other.extendedArea) &&
           viewScale == other.viewScale && dataScale == other.dataScale && referencePoint.x == other.referencePoint.x &&
           referencePoint.y == other.referencePoint.y && viewId == other.viewId && sameCrs;
}
