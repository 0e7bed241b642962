// OmbLayerInfo: the request of one view update as the layers and their
// operator chains see it: the area, the coordinate system, the scale, the
// pixel geometry and the update attributes that conditions read.
//
// One object per update, cloned when a layer changes it for its subtree;
// the feature budget is shared by the clones. Thread safety: one thread at
// a time, except the feature budget, which any thread may draw on.
#pragma once

#include <oecore/attr/atoms.h>
#include <oecore/attr/attributeset.h>
#include <oecore/attr/attributesetlist.h>
#include <oecore/attr/colortransform.h>
#include <oecore/core/cache.h>
#include <oecore/core/engineobject.h>
#include <oecore/crs/crs.h>
#include <oecore/linalg/rect.h>
#include <oecore/linalg/transform2.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

class OmbDrawable;

class OmbLayerInfo : public OmbEngineObject {
    OMB_DECLARE_ENGINE_CLASS()

public:
    OmbLayerInfo();
    OmbLayerInfo(const OmbLayerInfo& other);
    ~OmbLayerInfo() override;
    OmbLayerInfo* clone() const override { return new OmbLayerInfo(*this); }

    // The keys of the update context's own set.
    static const OmbAtomConstant updateViewScaleKey;
    static const OmbAtomConstant updateDataScaleKey;
    static const OmbAtomConstant updatePixelHeightKey;
    static const OmbAtomConstant updatePixelWidthKey;
    static const OmbAtomConstant updateSelectionVisualizationKey;
    static const OmbAtomConstant update3DKey;
    static const OmbAtomConstant updateCameraBearingKey;
    static const OmbAtomConstant updatePrintingKey;
    // In the update attributes, marks a quick update.
    static const OmbAtomConstant quickUpdateKey;

    OmbRef<OmbCrs> crs;
    OmbRef<OmbCrs> recenteredCrs;
    double viewScale = 0;
    double dataScale = 0;
    // A scale range the update covers; -1 when none.
    double minScale = -1;
    double maxScale = -1;
    OmbTransform2 viewTransform;
    // The query rectangle, the rotated bounds and the view's update
    // rectangle, in Crs units.
    OmbRect area = OmbRect::invalid();
    OmbRect bounds = OmbRect::invalid();
    OmbRect updateRect = OmbRect::invalid();
    // A second area the read operators answer after the first, delivering
    // only features that do not reach the first; invalid when none.
    OmbRect extendedArea = OmbRect::invalid();
    int pixelWidth = 0;
    int pixelHeight = 0;
    double unitsPerPixelX = 1;
    double unitsPerPixelY = 1;
    bool is3D = false;
    bool printing = false;
    double cameraBearing = 0;
    double sunAzimuth = 0;
    double sunElevation = 45;
    bool selectionVisualization = false;
    bool whatsAtUpdate = false;
    // 0, or 2 inside a layer that caches its presentation.
    int cacheLevel = 0;
    // The product of the enclosing layers' opacities.
    double opacity = 1;
    OmbColorTransform colorTransform;
    // What the update draws into; the view holds it for the update.
    OmbDrawable* drawable = nullptr;
    // What decides whether two requests are alike besides area and scale:
    // the point the view is centred on and the view that asks.
    OmbPoint referencePoint;
    std::uint64_t viewId = 0;
    // The global cache generation of the update; what data sets and layers
    // use for it is stamped with it. Null outside a view update.
    OmbRef<OmbCacheGen> cacheGeneration;
    // Operators with their diagnostic flag set answer with a synthetic
    // raster instead of reading their input.
    bool diagnostic = false;

    // The scale a view puts in viewScale and dataScale for its nominal
    // scale: a whole scale (to 1e-11) is taken just above itself, so that
    // at exactly 1:50 000 a layer with MaxScale 50000 is off and one with
    // MinScale 50000 on.
    static double snappedScale(double nominal);

    // The view's update attributes plus the layers' own; never null.
    const OmbRef<OmbAttributeSet>& updateAttributes() const noexcept { return updateAttributes_; }
    void updateAttributes(const OmbRef<OmbAttributeSet>& attributes);
    bool isQuickUpdate() const;
    // The update attributes (when any), then a set with the update* keys;
    // built on first use and kept until markContextDirty.
    const OmbAttributeSetList& getOrCreateUpdateContext() const;
    void markContextDirty() noexcept { contextValid_ = false; }
    bool updateContextValid() const noexcept { return contextValid_; }

    // The most features the read operators of the request deliver in all,
    // shared by the info's clones; none by default.
    void featureBudget(std::int64_t features);
    bool hasFeatureBudget() const noexcept { return budget_ != nullptr; }
    // Takes one feature from the budget; false once it is spent.
    bool takeFromFeatureBudget() const;

    // Whether two requests ask for the same features: equal areas, scales,
    // reference point, view and system, compared exactly.
    bool alike(const OmbLayerInfo& other) const;

private:
    OmbRef<OmbAttributeSet> updateAttributes_;
    mutable OmbAttributeSetList context_;
    mutable bool contextValid_ = false;
    std::shared_ptr<std::atomic<std::int64_t>> budget_;
};
