/*
 * Serves one layer of an OGR vector source as a data set. Each object owns a pool of OGR
 * connections whose factory opens sourcePath with the current layer name and attribute filter.
 * doInitialize borrows one connection to read the system, extent and fields, then returns it.
 * Queries hand a pooled connection to an OmbOgrResult that streams features; an id list instead
 * fetches each feature by FID. The setters throw once the data set is initialised.
 */
#include "ogrdataset.h"

#include "ogrreading.h"

#include <oecore/core/exception.h>

#include <filesystem>

OMB_DEFINE_ENGINE_CLASS(OmbOgrDataSet, OmbFileDataSet, "OgrDataSet", 1)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbOgrDataSet)

OMB_DESCRIBE_CLASS(OmbOgrDataSet) {
    using O = OmbOgrDataSet;
    d.property<OmbString>(
        "LayerName", [](const O& o) { return o.layerName(); }, [](O& o, const OmbString& v) { o.layerName(v); });
    d.property<OmbString>(
        "AttributeFilter", [](const O& o) { return o.attributeFilter(); },
        [](O& o, const OmbString& v) { o.attributeFilter(v); });
    d.object<OmbCrs>(
        "Crs", [](const O& o) { return o.configuredCrs(); }, [](O& o, const OmbRef<OmbCrs>& v) { o.configuredCrs(v); });
}

namespace {

OmbOgrSource connect(const OmbOgrDataSet& set) {
    return Omb_openOgr(set.sourcePath(), set.layerName(), set.attributeFilter(), "OgrDataSet " + set.name());
}

}  // namespace

// The factory captures this, so connections always read this object's own settings.
OmbOgrDataSet::OmbOgrDataSet()
    : OmbFileDataSet(OmbCrs::wgs84LongLat()), sources_(new OmbOgrSourcePool([this] { return connect(*this); })) {}

// The copy gets a new pool whose factory captures the copy, never the other object's pool.
OmbOgrDataSet::OmbOgrDataSet(const OmbOgrDataSet& other)
    : OmbFileDataSet(other),
      layerName_(other.layerName_),
      attributeFilter_(other.attributeFilter_),
      configuredCrs_(other.configuredCrs_),
      bounds_(other.bounds_),
      fields_(other.fields_),
      sources_(new OmbOgrSourcePool([this] { return connect(*this); })) {}

OmbOgrDataSet::~OmbOgrDataSet() = default;

void OmbOgrDataSet::layerName(const OmbString& name) {
    checkNotInitialized("OgrDataSet.LayerName");
    layerName_ = name;
}

void OmbOgrDataSet::attributeFilter(const OmbString& filter) {
    checkNotInitialized("OgrDataSet.AttributeFilter");
    attributeFilter_ = filter;
}

void OmbOgrDataSet::configuredCrs(const OmbRef<OmbCrs>& crs) {
    checkNotInitialized("OgrDataSet.Crs");
    configuredCrs_ = crs;
}

OmbString OmbOgrDataSet::sourcePath() const {
    const std::filesystem::path file(std::string(fileName().view()));
    // Absolute paths and names with a colon, such as drive letters or prefixed connection strings,
    // pass unchanged.
    if (file.is_absolute() || fileName().view().find(':') != std::string_view::npos) return fileName();
    // Other names are joined to the base directory: "/data" and "roads.gpkg" give
    // "/data/roads.gpkg".
    return OmbString((std::filesystem::path(std::string(baseDirectory().view())) / file).string());
}

void OmbOgrDataSet::doInitialize() {
    OmbOgrSource c = sources_->take();
    // A configured system wins; otherwise the layer's own is used, and if it has none the WGS84
    // default stays.
    if (configuredCrs_)
        crs(configuredCrs_);
    else if (const OmbRef<OmbCrs> own = Omb_crsOfLayer(*c.layer))
        crs(own);
    OGREnvelope extent;
    // With force TRUE, OGR may scan the features for the extent; if that fails, bounds_ stays
    // invalid.
    if (c.layer->GetExtent(&extent, TRUE) == OGRERR_NONE)
        bounds_ = OmbRect(extent.MinX, extent.MinY, extent.MaxX, extent.MaxY);
    const OGRFeatureDefn* definition = c.layer->GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
        const OGRFieldDefn* field = definition->GetFieldDefn(i);
        // Fields are appended in the layer's order.
        fields_.emplace_back(OmbString(field->GetNameRef()), Omb_attributeTypeOf(field->GetType()));
    }
    sources_->giveBack(std::move(c));
}

void OmbOgrDataSet::getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema, const OmbRef<OmbQuery>&) {
    // fields_ is filled during initialisation, so it has to run before the schema is built.
    initialize();
    if (!schema) return;
    for (const auto& [name, type] : fields_) schema->add(OmbAtoms::atom(name), type);
}

OmbRef<OmbQueryResult> OmbOgrDataSet::doQuery(const OmbLayerInfo*, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                              const std::vector<OmbId>* ids) {
    // With ids, only features of this data set whose bounds overlap rect are returned; ids from
    // other data sets are skipped.
    if (ids && !ids->empty()) {
        std::vector<OmbRef<OmbFeature>> listed;
        for (const OmbId& id : *ids)
            if (id.dsid == iid())
                if (OmbRef<OmbFeature> feature = doGetFeature(id.goid); feature && feature->bounds().overlap(rect))
                    listed.push_back(feature);
        return OmbRef<OmbQueryResult>(new OmbSimpleResult(std::move(listed)));
    }
    // The result takes the connection together with references to this data set and to the pool.
    return OmbRef<OmbQueryResult>(
        new OmbOgrResult(sources_->take(), OmbRef<OmbRefCnt>(this), crs(), iid(), 0, rect, query, sources_));
}

OmbRef<OmbFeature> OmbOgrDataSet::doGetFeature(std::uint64_t goid) {
    OmbOgrSource c = sources_->take();
    OGRFeature* found = c.layer->GetFeature(GIntBig(goid));
    // The connection goes back to the pool before conversion. The OGRFeature is then destroyed on
    // both the normal path and the throwing path.
    sources_->giveBack(std::move(c));
    if (!found) return {};
    std::vector<OmbRef<OmbFeature>> parts;
    try {
        OmbOgrResult::featuresOf(*found, crs(), OmbId(iid(), goid), parts);
    } catch (...) {
        OGRFeature::DestroyFeature(found);
        throw;
    }
    OGRFeature::DestroyFeature(found);
    // A multi geometry yields several parts with the same id, and only the first is returned.
    return parts.empty() ? OmbRef<OmbFeature>() : parts.front();
}
