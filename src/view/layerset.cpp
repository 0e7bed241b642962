/*
 * Provides a layer made of an ordered collection of child layers, a collection it alone owns. The
 * cache flush, the bounds query and each update stage go to every child in collection order; each
 * child then applies its own activity checks.
 */
#include <oecore/core/exception.h>
#include <oecore/view/layerset.h>

#include <algorithm>

OMB_DEFINE_ENGINE_CLASS(OmbLayerSet, OmbLayer, "LayerSet", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLayerSet)

OMB_DESCRIBE_CLASS(OmbLayerSet) {
    d.collection<OmbLayerSet::Layers>(
        "Layers", "LayerCollection",
        // Layers that live in files of their own are not written with the set.
        [](const OmbLayerSet& s) { return s.dontSaveLayers() ? OmbRef<OmbLayerSet::Layers>() : s.layers(); },
        [](OmbLayerSet& s, const OmbRef<OmbLayerSet::Layers>& layers) { s.layers(layers); });
}

// Starts with an empty collection owned by this set.
OmbLayerSet::OmbLayerSet() { layers(OmbRef<Layers>(new Layers)); }

OmbLayerSet::OmbLayerSet(const std::vector<OmbRef<OmbLayer>>& layers) {
    OmbRef<Layers> all(new Layers);
    for (const OmbRef<OmbLayer>& layer : layers) all->add(layer);
    this->layers(all);
}

OmbLayerSet::OmbLayerSet(const OmbLayerSet& other) : OmbLayer(other) {
    // The copying scope stays active while each non-null child is cloned into a fresh collection.
    const OmbOperatorMap::Copy copying;
    OmbRef<Layers> copies(new Layers);
    for (const OmbRef<OmbLayer>& layer : *other.layers_)
        if (layer) copies->add(OmbRef<OmbLayer>(static_cast<OmbLayer*>(layer->clone())));
    layers(copies);
}

OmbLayerSet::~OmbLayerSet() {
    if (layers_) layers_->releaseOwnership();
}

void OmbLayerSet::layers(const OmbRef<Layers>& layers) {
    OmbRef<Layers> taken = layers ? layers : OmbRef<Layers>(new Layers);
    if (taken == layers_) return;
    // A collection can be owned by one set only; the new one is taken before the old is released,
    // so a failure keeps the old one.
    if (!taken->takeOwnership()) OMB_THROW(SharingViolation, OmbString::literal("Layer"));
    if (layers_) layers_->releaseOwnership();
    layers_ = taken;
}

bool OmbLayerSet::moveLayer(const OmbRef<OmbLayer>& layer, unsigned index) {
    // The index must be an existing position. An absent layer, or one already there, returns false
    // with no event. [A,B,C] moving A to 2 becomes [B,C], then [B,C,A].
    if (index >= layers_->size()) return false;
    std::size_t at = layers_->size();
    for (std::size_t i = 0; i < layers_->size(); ++i)
        if (layers_->get(i) == layer) at = i;
    if (at == layers_->size() || at == index) return false;
    layers_->removeAt(at);
    layers_->insert(index, layer);
    onLayerMoved();
    return true;
}

OmbRect OmbLayerSet::getBoundsOfDataSets(const OmbRef<OmbCrs>& crs) {
    OmbRect all = OmbRect::invalid();
    // The children's bounds are joined, starting from an invalid rectangle.
    for (const OmbRef<OmbLayer>& layer : *layers_) all.bounds(layer->getBoundsOfDataSets(crs));
    return all;
}

void OmbLayerSet::doFlushCache(bool deep) {
    for (const OmbRef<OmbLayer>& layer : *layers_) doFlushLayer(layer, deep);
}

OmbLayer::PrepareResult OmbLayerSet::doPrepare(const UpdateInfo& info) {
    PrepareResult result;
    for (const OmbRef<OmbLayer>& layer : *layers_)
        if (layer->initialPrepare(info).changed) result.changed = true;
    return result;
}

void OmbLayerSet::doUpdate(const UpdateInfo& info) {
    // A set that is not selectable skips the selection pass without visiting its children.
    if (info.selectionPass && !selectable()) return;
    for (const OmbRef<OmbLayer>& layer : *layers_) layer->update(info);
}

void OmbLayerSet::doCreatePresentation2(const UpdateInfo& info, std::vector<OmbRef<OmbSGNode2>>& nodes) {
    for (const OmbRef<OmbLayer>& layer : *layers_) layer->createPresentation2(info, nodes);
}

void OmbLayerSet::doUpdateCompleted() {
    for (const OmbRef<OmbLayer>& layer : *layers_) layer->updateCompleted();
}
