// The update cycle of the view: entry points, the two passes over the
// layers, hit testing, and the drawing system laid out about the area.
#include <oecore/core/abort.h>
#include <oecore/core/exception.h>
#include <oecore/core/globalcache.h>
#include <oecore/view/updateregion.h>
#include <oecore/view/view.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Starts the view's counter on construction and stops it on destruction, so updateInternal is
// timed on every exit, including early returns and thrown aborts.
struct CounterScope {
    explicit CounterScope(OmbPerformanceCounter& counter) : counter(counter) { counter.start(); }
    ~CounterScope() { counter.stop(); }
    OmbPerformanceCounter& counter;
};

// The update lock, tried without waiting.
struct TryLock {
    // owned holds the result of try_lock, and the destructor unlocks only when it is true, so a
    // caller that lost the race never releases a lock held by another update.
    explicit TryLock(std::mutex& mutex) : mutex(mutex), owned(mutex.try_lock()) {}
    ~TryLock() {
        if (owned) mutex.unlock();
    }
    std::mutex& mutex;
    const bool owned;
};

bool isPositive(const OmbRect& r) { return r.width() > 0 && r.height() > 0; }

// The part of a pixel rectangle on the drawable, in whole pixels; empty for
// one that misses it or is not finite.
OmbRect onDrawable(const OmbRect& pixels, const OmbDrawable& drawable) {
    const OmbIntRect r = OmbIntRect::covering(pixels, drawable.width(), drawable.height());
    return r.empty() ? OmbRect(0, 0, 0, 0) : OmbRect(r.x1, r.y1, r.x2 + 1, r.y2 + 1);
}

// A partial update changes the pixels of its rectangle only: features that
// reach beyond it are cut at its edge.
class ClipScope {
public:
    // With no pixel rectangle the drawable is stored as null, so a full update neither clips nor
    // calls noClip; the destructor lifts the clip on every exit, thrown or not.
    ClipScope(OmbDrawable* drawable, const OmbRect* pixels) : drawable_(pixels ? drawable : nullptr) {
        if (drawable_)
            drawable_->clip(static_cast<int>(pixels->xmin), static_cast<int>(pixels->ymin),
                            static_cast<int>(pixels->width()), static_cast<int>(pixels->height()));
    }
    ~ClipScope() {
        if (drawable_) drawable_->noClip();
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    OmbDrawable* drawable_;
};

}  // namespace

// The state handed to every layer in a pass; drawing stays null in a hit test, which is how
// runLayers knows to skip renderRemainingPasses.
struct OmbView::Pass {
    OmbLayer::UpdateInfo info;
    OmbDrawVisitor2* drawing = nullptr;
};

// --- entry points ---------------------------------------------------------------

void OmbView::update(bool force) {
    if (!drawable_) return;
    // An external drawable is not drawn here: the view only raises the event, and externalUpdate
    // is the entry that draws into such a drawable.
    if (drawable_->asExternalDrawable()) {
        externalUpdateNeededEvent.raise(this, {});
        return;
    }
    // Unless forced, a drawable with an invalidate function is only invalidated and nothing is
    // drawn in this call.
    if (drawable_->hasInvalidateFunc() && !force) {
        drawable_->invalidate(0, 0, 0, 0);
        return;
    }
    drawForced(nullptr);
}

void OmbView::update(const OmbRect& asked, bool force) {
    if (!drawable_) return;
    // Partial drawing needs a plain 2D drawable; 3D, swapping and external drawables fall back to
    // a full update. The asked rectangle is cut to the drawable in whole pixels, and an empty
    // result does nothing.
    if (is3d_ || drawable_->swap() || drawable_->asExternalDrawable()) {
        update(force);
        return;
    }
    const OmbRect pixels = onDrawable(asked, *drawable_);
    if (!isPositive(pixels)) return;
    if (drawable_->hasInvalidateFunc() && !force) {
        drawable_->invalidate(static_cast<int>(pixels.xmin), static_cast<int>(pixels.ymin),
                              static_cast<int>(pixels.width()), static_cast<int>(pixels.height()));
        return;
    }
    drawForced(&pixels);
}

void OmbView::update(int x1, int y1, int x2, int y2, bool force) { update(OmbRect(x1, y1, x2, y2), force); }

// Unlike drawForced this waits for the update lock, so the call is never dropped; the bool
// argument is ignored.
void OmbView::externalUpdate(bool) {
    if (!drawable_ || !drawable_->asExternalDrawable()) OMB_THROW(ExternalDrawableRequired, name());
    const std::lock_guard<std::mutex> guard(updateLock_);
    updateInternal(nullptr, nullptr);
}

void OmbView::refresh() {
    // A bitmap still holds the last frame when its size did not change.
    const bool frameKept = drawable_ && !drawable_->swap() && drawable_->asBitmapDrawable() &&
                           drawable_->width() == cachedWidth_ && drawable_->height() == cachedHeight_ &&
                           cachedWidth_ > 0;
    // Skipped only for a bitmap drawable still at its cached, nonzero size; any other drawable, or
    // a resized bitmap, gets an unforced update.
    if (!frameKept) update(false);
}

void OmbView::drawForced(const OmbRect* pixels) {
    // A request arriving while another update holds the lock is dropped, not queued.
    const TryLock lock(updateLock_);
    if (!lock.owned) return;
    updateInternal(pixels, nullptr);
}

// Runs the same cycle with a collector instead of a drawer; it waits for the lock, and the objects
// come back in the reverse of the order they were collected.
std::vector<OmbRef<OmbPresentationObject>> OmbView::whatsIn(const OmbRect& asked) {
    if (!drawable_ || drawable_->width() <= 0 || drawable_->height() <= 0) return {};
    const OmbRect pixels = onDrawable(asked, *drawable_);
    if (!isPositive(pixels)) return {};
    const std::lock_guard<std::mutex> guard(updateLock_);
    std::vector<OmbRef<OmbPresentationObject>> found;
    updateInternal(&pixels, &found);
    return {found.rbegin(), found.rend()};
}

std::vector<OmbRef<OmbPresentationObject>> OmbView::whatsIn(int x1, int y1, int x2, int y2) {
    return whatsIn(OmbRect(x1, y1, x2, y2));
}

std::vector<OmbRef<OmbPresentationObject>> OmbView::whatsAt(const OmbPoint& pixel, int tolerance) {
    // A square with sides of twice the tolerance: pixel (100, 50) with tolerance 3 asks for (97,
    // 47)-(103, 53).
    return whatsIn(OmbRect(pixel.x - tolerance, pixel.y - tolerance, pixel.x + tolerance, pixel.y + tolerance));
}

std::vector<OmbRef<OmbPresentationObject>> OmbView::whatsAt(int x, int y, int tolerance) {
    return whatsAt(OmbPoint(x, y), tolerance);
}

// --- the cycle --------------------------------------------------------------------

bool OmbView::prepareArea(const OmbRect* pixels) {
    // The drawable is asked for its real size first; the area learns a new size only when it
    // differs from the cached one.
    drawable_->adjustSize();
    const int width = drawable_->width(), height = drawable_->height();
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    if (width != cachedWidth_ || height != cachedHeight_) {
        cachedWidth_ = width;
        cachedHeight_ = height;
        area_.drawableDim(width, height);
    }
    // Pending settings are applied only while updates are enabled, so they wait for the first
    // enabled update. A pending start position is used once, and with ExtentOfData it discards
    // both pending scales; otherwise a pending scale wins over a pending nominal scale.
    if (updateEnabled_) {
        if (startPositionPending_) {
            startPositionPending_ = false;
            initializeViewPosition(startPosition_);
            if (startPosition_ == OmbViewStartPosition::ExtentOfData) pendingScale_ = pendingNominalScale_ = 0;
        }
        if (pendingScale_ > 0) {
            area_.scale(pendingScale_);
            pendingScale_ = 0;
        } else if (pendingNominalScale_ > 0) {
            area_.nominalScale(pendingNominalScale_);
            pendingNominalScale_ = 0;
        }
    }
    // False stops the update: updates disabled, an empty area or drawable, or an empty partial
    // rectangle.
    return updateEnabled_ && isPositive(area_.rect()) && width > 0 && height > 0 && (!pixels || isPositive(*pixels));
}

void OmbView::updateInternal(const OmbRect* pixels, std::vector<OmbRef<OmbPresentationObject>>* found) {
    const CounterScope timing(counter_);
    // A null found means drawing; otherwise the cycle is a hit test that draws nothing, raises no
    // updating, busy or area events and opens no frame.
    const bool drawing = found == nullptr;
    if (drawing) sendPendingAreaChanged();
    if (!prepareArea(pixels)) return;
    Omb_checkAbortAndInterrupt();

    const OmbRef<OmbLayerInfo> info(new OmbLayerInfo);
    info->cacheGeneration = OmbGlobalCache::instance().newGeneration();
    if (drawing) {
        updatingEvent.raise(this, {});
        busyEvent.raise(this, OmbBusyEventArgs());
    }
    OmbRect bounds;
    // Must come before initLayerInfo, which copies the recenteredCrs_ set here.
    const OmbRect area = calculateAreasToUpdate(pixels, bounds);
    initLayerInfo(*info, area, bounds, pixels, !drawing);
    // The visitors take the world-to-pixel transform when they are made.
    std::optional<OmbDrawVisitor2> drawer;
    std::optional<OmbPresObjectCreator2> collector;
    // Only a 2D drawing with a pixel rectangle is clipped, and the clip lasts until this method
    // returns or throws.
    const ClipScope clipping(drawing && !is3d_ ? drawable_.get() : nullptr, pixels);
    Pass pass;
    if (drawing) {
        beginDrawing(*info, pixels);
        pass.drawing = &drawer.emplace(*drawable_);
        pass.info.visitor = pass.drawing;
    } else {
        pass.info.visitor = &collector.emplace(*drawable_, info->viewTransform, pixels, false);
        // Hit tests ask the selectable layers only.
        pass.info.selectionPass = true;
    }
    pass.info.layerInfo = info;
    pass.info.drawable = drawable_;
    pass.info.is3D = is3d_;
    OmbRef<OmbVec<OmbId>> selection;
    {
        // The selection reference is copied under its lock, so a selection changed mid-update
        // takes effect in the next one.
        const std::lock_guard<std::mutex> guard(selectionLock_);
        selection = selection_;
    }
    try {
        runLayers(pass);
        // Only a drawing with a nonempty selection gets a second pass. Layers are told the first
        // pass is complete before the same pass object runs again, now restricted to the selected
        // ids.
        if (drawing && selection && selection->size() > 0) {
            // The selected features again, with their selection
            // visualizers, on top of everything.
            for (const OmbRef<OmbLayer>& layer : *layers_) layer->updateCompleted();
            info->selectionVisualization = true;
            pass.info.ids = selection;
            pass.info.onlyIds = true;
            pass.info.selectionPass = true;
            runLayers(pass);
        }
    } catch (...) {
        // On any failure, aborts included, the layers are completed and an open frame is ended
        // before the exception goes on, so no frame stays open.
        for (const OmbRef<OmbLayer>& layer : *layers_) layer->updateCompleted();
        if (drawing) drawable_->endFrame();
        throw;
    }
    if (collector) *found = collector->presObjects();
    afterUpdate(drawing);
    OmbGlobalCache::instance().collectAsync();
}

void OmbView::beginDrawing(const OmbLayerInfo& info, const OmbRect* pixels) {
    // The rendering flag is false only under the MovingMap hint.
    drawable_->rendering(renderingHint_ != OmbRenderingHint::MovingMap);
    drawable_->beginFrame();
    // A partial 2D update clears just its rectangle; anything else clears the whole drawable. The
    // background event follows the clear and the transform, before any layer runs.
    if (pixels && !is3d_)
        drawable_->clearRect(static_cast<int>(pixels->xmin), static_cast<int>(pixels->ymin),
                             static_cast<int>(pixels->width()), static_cast<int>(pixels->height()));
    else
        drawable_->clear();
    drawable_->transform2(info.viewTransform);
    drawable_->synchronizeState();
    customDrawBackgroundEvent.raise(this, {});
}

void OmbView::runLayers(const Pass& pass) {
    // Every layer is prepared before any layer updates, with an abort check before each call, so a
    // thrown abort ends the pass at that layer.
    pass.info.layerInfo->markContextDirty();
    for (const OmbRef<OmbLayer>& layer : *layers_) {
        Omb_checkAbortAndInterrupt();
        layer->initialPrepare(pass.info);
    }
    for (const OmbRef<OmbLayer>& layer : *layers_) {
        Omb_checkAbortAndInterrupt();
        layer->update(pass.info);
    }
    if (pass.drawing) pass.drawing->renderRemainingPasses();
}

void OmbView::afterUpdate(bool drawing) {
    for (const OmbRef<OmbLayer>& layer : *layers_) layer->updateCompleted();
    if (!drawing) return;
    // The transform is saved around the tool's drawing and restored, so customDrawEvent sees the
    // view transform whatever the tool left.
    const OmbTransform2 transform = drawable_->transform2();
    if (const OmbRef<OmbTool> connected = tool()) connected->onCustomDraw(*this, *drawable_);
    drawable_->transform2(transform);
    drawable_->synchronizeState();
    customDrawEvent.raise(this, {});
    beforeUpdateDone();
    drawable_->endFrame();
    afterUpdateDone();
    updatedEvent.raise(this, {});
    // Busy if any object still reports work, idle otherwise; the progress then starts afresh for
    // the next update.
    if (progress_->hasBusyObjects())
        busyEvent.raise(this, progress_->busyEventArgs());
    else
        idleEvent.raise(this, {});
    progress_->reset();
    checkMemoryFragmentation();
}

// --- the request of an update ------------------------------------------------------

OmbRect OmbView::calculateAreasToUpdate(const OmbRect* pixels, OmbRect& bounds) {
    // A non-cyclic system, an area at least a world wide, or one inside the primary world uses
    // crs_ itself; otherwise the current recentred window is kept while it still holds the area.
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    bounds = area_.bounds();
    double west = 0, worldWidth = 0;
    if (!crs_->cyclicWorld(west, worldWidth) || !(bounds.width() < worldWidth)) {
        recenteredCrs_ = crs_;
    } else if (bounds.xmin >= west && bounds.xmax <= west + worldWidth) {
        recenteredCrs_ = crs_;
    } else {
        double windowWest = 0, windowWidth = 0;
        const bool inWindow = recenteredCrs_ != crs_ && recenteredCrs_->cyclicWorld(windowWest, windowWidth) &&
                              bounds.xmin >= windowWest && bounds.xmax <= windowWest + windowWidth;
        if (!inWindow) {
            // A world laid out about the area's centre: what lies across the
            // border is drawn where the area shows it.
            const OmbPoint c = bounds.center();
            // Counts whole worlds from the west edge: with west -180, width 360 and centre x 200,
            // worlds is 1 and the centre moves to -160 before unprojecting. A null clone keeps the
            // previous system.
            const int worlds = static_cast<int>(std::floor((c.x - west) / worldWidth));
            OmbPoint centre(c.x - worlds * worldWidth, c.y);
            crs_->unproject(centre);
            if (const OmbRef<OmbCrs> window = crs_->worldWindowClone(centre.x, worlds)) recenteredCrs_ = window;
        }
    }
    // A full update covers the whole bounds; a partial one only the part of the area under its
    // pixel rectangle.
    if (!pixels) return bounds;
    return area_.subrect(static_cast<int>(pixels->xmin), static_cast<int>(pixels->ymin),
                         static_cast<int>(pixels->width()), static_cast<int>(pixels->height()));
}

// Reads recenteredCrs_, so it must follow calculateAreasToUpdate for the same update.
void OmbView::initLayerInfo(OmbLayerInfo& info, const OmbRect& area, const OmbRect& bounds, const OmbRect* pixels,
                            bool whatsAt) const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    // Operator chains project into the system the map is drawn in.
    info.crs = recenteredCrs_;
    info.recenteredCrs = recenteredCrs_;
    info.viewScale = info.dataScale = OmbLayerInfo::snappedScale(area_.nominalScale());
    info.viewTransform = area_.viewTransform();
    info.area = area;
    info.bounds = bounds;
    info.updateRect = area_.rect();
    // A partial update reports its own pixel size, but units per pixel always come from the whole
    // area; max(…, 1) stops a zero drawable from dividing by zero, and 1000 units over 500 pixels
    // gives 2.
    info.pixelWidth = pixels ? static_cast<int>(pixels->width()) : area_.drawableWidth();
    info.pixelHeight = pixels ? static_cast<int>(pixels->height()) : area_.drawableHeight();
    info.unitsPerPixelX = area_.rect().width() / std::max(area_.drawableWidth(), 1);
    info.unitsPerPixelY = area_.rect().height() / std::max(area_.drawableHeight(), 1);
    info.is3D = is3d_;
    info.cameraBearing = area_.rotation();
    // Sun angles are set only when there is a sun position, computed for the area's centre after
    // adjusting and unprojecting it.
    if (sunPosition_) {
        OmbPoint lola = area_.center();
        crs_->adjustPoint(lola);
        crs_->unproject(lola);
        sunPosition_->at(lola, info.sunAzimuth, info.sunElevation);
    }
    info.selectionVisualization = false;
    info.whatsAtUpdate = whatsAt;
    info.drawable = drawable_.get();
    info.referencePoint = area_.center();
    info.viewId = iid_;
    info.updateAttributes(OmbRef<OmbAttributeSet>(updateAttributes_->clone()));
}
