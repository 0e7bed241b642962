/*
 * A layer set that places the labels of all its child layers together, so they are placed against
 * one another rather than layer by layer. organizing() widens the update area to the layer bounds,
 * and optionally by half again. organizeFor builds one scene tree from the children's
 * presentations with that info, runs OmbLabelPlacer over its label nodes and keeps the tree in
 * kept_ with the frame it was made for. doUpdate reuses kept_ while that frame fits the current
 * view, otherwise it reorganizes. places_ carries each feature's chosen candidate index into the
 * next placement.
 */
#include <oecore/config/valueparsers.h>
#include <oecore/core/exception.h>
#include <oecore/label/labelorganizinglayer.h>
#include <oecore/sg/visitor2.h>

OMB_DEFINE_ENGINE_CLASS(OmbLabelOrganizingLayer, OmbLayerSet, "LabelOrganizingLayer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLabelOrganizingLayer)

namespace {

// "x,y,x,y,x,y;x,y,...": polygons of at least three points.
std::vector<OmbPointArray> polygonsOf(const OmbString& text) {
    std::vector<OmbPointArray> polygons;
    std::string_view rest = text.view();
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::vector<double> numbers;
        // Each semicolon-separated piece must be an even list of at least six numbers, for example
        // "0,0,10,0,10,10" gives one triangle. An odd count or fewer than six numbers throws.
        if (!parseNumberList(OmbString(rest.substr(0, end)), numbers) || numbers.size() < 6 || numbers.size() % 2)
            OMB_THROW(IllegalArgument, OmbString("Obstacles: \"") + text +
                                           "\" is not polygons of three or more x,y points separated by semicolons");
        OmbPointArray polygon;
        for (std::size_t i = 0; i < numbers.size(); i += 2) polygon.push_back(OmbPoint(numbers[i], numbers[i + 1]));
        polygons.push_back(std::move(polygon));
        // A trailing semicolon leaves an empty rest, which ends the loop without adding a polygon.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return polygons;
}

OmbString polygonsText(const std::vector<OmbPointArray>& polygons) {
    std::string text;
    for (const OmbPointArray& polygon : polygons) {
        std::vector<double> numbers;
        // Each polygon is flattened to x,y,x,y,... so that the text reads back through polygonsOf.
        for (std::size_t i = 0; i < polygon.size(); ++i) numbers.insert(numbers.end(), {polygon[i].x, polygon[i].y});
        if (!text.empty()) text += ';';
        text += std::string(numberListText(numbers));
    }
    return OmbString(text);
}

}  // namespace

OMB_DESCRIBE_CLASS(OmbLabelOrganizingLayer) {
    using L = OmbLabelOrganizingLayer;
    d.property<bool>(
        "Buffered", [](const L& l) { return l.buffered; }, [](L& l, bool on) { l.buffered = on; }, false);
    d.property<int>(
        "MinimumDuplicateDistance", [](const L& l) { return l.minimumDuplicateDistance; },
        [](L& l, int pixels) { l.minimumDuplicateDistance = pixels; }, 0);
    d.property<OmbString>(
        "Obstacles", [](const L& l) { return polygonsText(l.obstacles); },
        [](L& l, const OmbString& text) { l.obstacles = polygonsOf(text); }, OmbString());
    d.property<bool>(
        "Organize", [](const L& l) { return l.organize; }, [](L& l, bool on) { l.organize = on; }, true);
}

namespace {

// The label organizing nodes under node, not looking into labels.
void collectLabels(OmbSGNode2& node, std::vector<OmbSGLabelOrgNode2*>& out) {
    // A label node is collected and its own children are not searched.
    if (auto* label = dynamic_cast<OmbSGLabelOrgNode2*>(&node)) {
        out.push_back(label);
        return;
    }
    if (auto* branch = dynamic_cast<OmbSGBranchNode2*>(&node))
        for (const OmbRef<OmbSGNode2>& child : branch->children()) collectLabels(*child, out);
}

// The drawable's transform set to the view's while labels are measured.
class TransformScope {
public:
    TransformScope(OmbDrawable& drawable, const OmbTransform2& transform)
        : drawable_(drawable), saved_(drawable.transform2()) {
        // The drawable takes the view transform for the scope's lifetime, and the destructor
        // restores the saved one even when placement throws.
        drawable_.transform2(transform);
    }
    ~TransformScope() { drawable_.transform2(saved_); }
    TransformScope(const TransformScope&) = delete;
    TransformScope& operator=(const TransformScope&) = delete;

private:
    OmbDrawable& drawable_;
    OmbTransform2 saved_;
};

}  // namespace

// Only the properties are copied; the kept tree, previous places and counters start fresh, so a
// copy organizes on its first draw.
OmbLabelOrganizingLayer::OmbLabelOrganizingLayer(const OmbLabelOrganizingLayer& other)
    : OmbLayerSet(other),
      buffered(other.buffered),
      minimumDuplicateDistance(other.minimumDuplicateDistance),
      organize(other.organize),
      obstacles(other.obstacles) {}

void OmbLabelOrganizingLayer::doFlushCache(bool deep) {
    // Flushing drops the kept tree so the next update organizes again.
    kept_.reset();
    OmbLayerSet::doFlushCache(deep);
}

OmbLayer::UpdateInfo OmbLabelOrganizingLayer::organizing(const UpdateInfo& info) const {
    UpdateInfo whole = info;
    OmbRef<OmbLayerInfo> layerInfo(info.layerInfo->clone());
    OmbRect& area = layerInfo->area;
    // Valid layer bounds replace the view area, so labels are placed for the whole layer and not
    // only the visible part.
    if (!layerInfo->bounds.isInvalid()) area = layerInfo->bounds;
    // With Buffered on, a 100 x 60 area is extended by 50 and 30, so labels just outside the view
    // are already placed when it pans.
    if (buffered && !area.isInvalid()) area.extend(area.width() / 2, area.height() / 2);
    // The bounds are set to the same area so that the children present everything in it.
    layerInfo->bounds = area;
    whole.layerInfo = layerInfo;
    return whole;
}

OmbLayer::PrepareResult OmbLabelOrganizingLayer::doPrepare(const UpdateInfo& info) {
    // When not organizing, or in 3D, the set prepares and draws as a plain layer set.
    if (!organize || info.is3D) return OmbLayerSet::doPrepare(info);
    const PrepareResult result = OmbLayerSet::doPrepare(organizing(info));
    // A change in any child makes the kept placement stale.
    if (result.changed) kept_.reset();
    return result;
}

void OmbLabelOrganizingLayer::doUpdate(const UpdateInfo& info) {
    // A selection pass on a layer that is not selectable draws nothing.
    if (info.selectionPass && !selectable()) return;
    if (!organize || info.is3D || !info.drawable) {
        OmbLayerSet::doUpdate(info);
        return;
    }
    // An id-only pass draws the children's presentations directly, without placing labels.
    if (info.onlyIds) {
        drawSelectedOnTop(info);
        return;
    }
    // The kept tree is reused only while its frame fits the current one; otherwise the labels are
    // placed again.
    if (!kept_ || !kept_->frame.fits(Frame::of(info, info.layerInfo->area), true)) organizeFor(info);
    {
        // The organizing layer's opacity; its children's own do not reach
        // the labels it draws for them.
        const DrawingState drawing(info);
        if (info.visitor) kept_->root->accept(*info.visitor);
        finishPasses(info);
    }
    // Without buffering or selection the tree is not kept, so every draw organizes again.
    if (!buffered && !selectable()) kept_.reset();
}

void OmbLabelOrganizingLayer::organizeFor(const UpdateInfo& info) {
    const UpdateInfo whole = organizing(info);
    std::vector<OmbRef<OmbSGNode2>> nodes;
    // The children present with the widened info, so the tree covers the whole organizing area.
    for (const OmbRef<OmbLayer>& layer : *layers()) layer->createPresentation2(whole, nodes);
    OmbRef<OmbSGBranchNode2> root(new OmbSGBranchNode2);
    for (const OmbRef<OmbSGNode2>& node : nodes) root->addChild(node);
    placeLabels(whole, *root);
    // The frame is taken from the widened area, which is what later fit checks compare against.
    kept_ = std::make_unique<Organized>(Organized{Frame::of(whole, whole.layerInfo->area), root});
    ++organizations_;
}

void OmbLabelOrganizingLayer::placeLabels(const UpdateInfo& info, OmbSGBranchNode2& root) {
    std::vector<OmbSGLabelOrgNode2*> labels;
    collectLabels(root, labels);
    OmbDrawable& drawable = *info.drawable;
    const OmbTransform2& toPixels = info.layerInfo->viewTransform;
    const TransformScope measuring(drawable, toPixels);
    OmbLabelPlacer placer(drawable, minimumDuplicateDistance);
    for (const OmbPointArray& obstacle : obstacles) {
        OmbPointArray pixels;
        // Obstacles are converted from map units to pixels with the same view transform the labels
        // are measured in.
        for (std::size_t i = 0; i < obstacle.size(); ++i) pixels.push_back(toPixels.apply(obstacle[i]));
        placer.addObstacle(pixels);
    }
    // places_ supplies each feature's previous candidate index and is replaced by this placement's
    // indices.
    placer.place(labels, &places_);
    placed_ = 0;
    // A label counts as placed when any candidate was selected, including a fallback placed
    // overlapping.
    for (const OmbSGLabelOrgNode2* label : labels) placed_ += label->isCandidateSelected() ? 1 : 0;
    dropped_ = labels.size() - placed_;
}

void OmbLabelOrganizingLayer::drawSelectedOnTop(const UpdateInfo& info) {
    std::vector<OmbRef<OmbSGNode2>> nodes;
    for (const OmbRef<OmbLayer>& layer : *layers()) layer->createPresentation2(info, nodes);
    if (info.visitor)
        for (const OmbRef<OmbSGNode2>& node : nodes) node->accept(*info.visitor);
    finishPasses(info);
}
