#include "ogrdataset.h"

#include <oecore/attr/atoms.h>
#include <oecore/core/exception.h>
#include <oecore/geometry/wkb.h>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <mutex>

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

struct DatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;
struct FeatureDeleter {
    void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using Feature = std::unique_ptr<OGRFeature, FeatureDeleter>;

[[noreturn]] void fail(const OmbString& what) {
    const char* reason = CPLGetLastErrorMsg();
    OMB_THROW(IOException, what + OmbString(": ") + OmbString(reason && *reason ? reason : "GDAL gave no reason"));
}

// A connection to the source with its layer, filtered as the data set says.
struct Connection {
    Dataset dataset;
    OGRLayer* layer = nullptr;
};

Connection connect(const OmbOgrDataSet& set) {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    Connection c;
    const OmbString path = set.sourcePath();
    c.dataset.reset(GDALDataset::Open(path.dataUtf8(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    if (!c.dataset) fail("OgrDataSet " + set.name() + " cannot open \"" + path + "\"");
    c.layer = set.layerName().empty() ? c.dataset->GetLayer(0) : c.dataset->GetLayerByName(set.layerName().dataUtf8());
    if (!c.layer)
        OMB_THROW(IOException, "OgrDataSet " + set.name() + ": \"" + path + "\" has no layer" +
                                   (set.layerName().empty() ? OmbString() : " named \"" + set.layerName() + "\""));
    if (!set.attributeFilter().empty() && c.layer->SetAttributeFilter(set.attributeFilter().dataUtf8()) != OGRERR_NONE)
        fail("OgrDataSet " + set.name() + ": the attribute filter \"" + set.attributeFilter() + "\" is refused");
    return c;
}

OmbAttributeSetType typeOf(OGRFieldType type) {
    switch (type) {
        case OFTInteger:
        case OFTInteger64: return OmbAttributeInt64;
        case OFTReal: return OmbAttributeDouble;
        default: return OmbAttributeString;
    }
}

// The features of one OGR feature: a part each, with its fields.
void featuresOf(OGRFeature& source, const OmbOgrDataSet& set, std::vector<OmbRef<OmbFeature>>& out) {
    const OGRGeometry* geometry = source.GetGeometryRef();
    if (!geometry) return;
    std::vector<std::uint8_t> wkb(std::size_t(geometry->WkbSize()));
    geometry->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
    const std::vector<OmbRef<OmbGeometry>> parts = Omb_geometriesFromWkb(wkb.data(), wkb.size());
    if (parts.empty()) return;
    OmbRef<OmbAttributeSet> attributes(new OmbAttributeSet);
    for (int i = 0; i < source.GetFieldCount(); ++i) {
        if (!source.IsFieldSetAndNotNull(i)) continue;
        const OGRFieldDefn* field = source.GetFieldDefnRef(i);
        const OmbAtom key = OmbAtoms::atom(OmbString(field->GetNameRef()));
        switch (typeOf(field->GetType())) {
            case OmbAttributeInt64: attributes->set(key, std::int64_t(source.GetFieldAsInteger64(i))); break;
            case OmbAttributeDouble: attributes->set(key, source.GetFieldAsDouble(i)); break;
            default: attributes->set(key, OmbString(source.GetFieldAsString(i))); break;
        }
    }
    const OmbId id(set.iid(), std::uint64_t(source.GetFID()));
    for (std::size_t i = 0; i < parts.size(); ++i)
        out.emplace_back(
            new OmbFeature(parts[i], set.crs(),
                           OmbRef<OmbAttributeSet>(i + 1 < parts.size() ? attributes->clone() : attributes.get()), id));
}

// The features of an area, read one OGR feature at a time; features whose
// bounds do not meet the area (OGR's filter may let some pass) are left out.
class OgrResult : public OmbQueryResult {
public:
    OgrResult(OmbRef<OmbOgrDataSet> set, const OmbRect& rect, OmbRef<OmbQuery> query)
        : set_(std::move(set)), rect_(rect), query_(std::move(query)), connection_(connect(*set_)) {
        if (!(rect_ == OmbRect::infinite()))
            connection_.layer->SetSpatialFilterRect(rect.xmin, rect.ymin, rect.xmax, rect.ymax);
        connection_.layer->ResetReading();
    }
    OmbRef<OmbFeature> getNext() override {
        for (;;) {
            if (next_ < pending_.size()) {
                OmbRef<OmbFeature> feature = pending_[next_++];
                if (feature->bounds().overlap(rect_) && (!query_ || query_->match(*feature))) return feature;
                continue;
            }
            pending_.clear();
            next_ = 0;
            const Feature source(connection_.layer->GetNextFeature());
            if (!source) return {};
            featuresOf(*source, *set_, pending_);
        }
    }

private:
    OmbRef<OmbOgrDataSet> set_;
    OmbRect rect_;
    OmbRef<OmbQuery> query_;
    Connection connection_;
    std::vector<OmbRef<OmbFeature>> pending_;
    std::size_t next_ = 0;
};

}  // namespace

OmbOgrDataSet::OmbOgrDataSet() : OmbFileDataSet(OmbCrs::wgs84LongLat()) {}

OmbOgrDataSet::OmbOgrDataSet(const OmbOgrDataSet& other)
    : OmbFileDataSet(other),
      layerName_(other.layerName_),
      attributeFilter_(other.attributeFilter_),
      configuredCrs_(other.configuredCrs_) {}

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
    if (file.is_absolute() || fileName().view().find(':') != std::string_view::npos) return fileName();
    return OmbString((std::filesystem::path(std::string(baseDirectory().view())) / file).string());
}

void OmbOgrDataSet::doInitialize() {
    const Connection c = connect(*this);
    if (configuredCrs_) {
        crs(configuredCrs_);
    } else if (const OGRSpatialReference* reference = c.layer->GetSpatialRef()) {
        const char* authority = reference->GetAuthorityName(nullptr);
        const char* code = reference->GetAuthorityCode(nullptr);
        if (authority && code) {
            crs(OmbCrs::fromUrn(OmbString(std::string(authority) + ":" + code), OmbDatumShiftChoice::Lenient));
        } else {
            char* wkt = nullptr;
            reference->exportToWkt(&wkt);
            const OmbString text(wkt ? wkt : "");
            CPLFree(wkt);
            crs(OmbCrs::fromWellKnownText(text, OmbWellKnownTextFlavor::OgrWellKnownText,
                                          OmbDatumShiftChoice::Lenient));
        }
    }
    OGREnvelope extent;
    if (c.layer->GetExtent(&extent, TRUE) == OGRERR_NONE)
        bounds_ = OmbRect(extent.MinX, extent.MinY, extent.MaxX, extent.MaxY);
    const OGRFeatureDefn* definition = c.layer->GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
        const OGRFieldDefn* field = definition->GetFieldDefn(i);
        fields_.emplace_back(OmbString(field->GetNameRef()), typeOf(field->GetType()));
    }
}

void OmbOgrDataSet::getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema, const OmbRef<OmbQuery>&) {
    initialize();
    if (!schema) return;
    for (const auto& [name, type] : fields_) schema->add(OmbAtoms::atom(name), type);
}

OmbRef<OmbQueryResult> OmbOgrDataSet::doQuery(const OmbLayerInfo*, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                              const std::vector<OmbId>* ids) {
    if (ids && !ids->empty()) {
        std::vector<OmbRef<OmbFeature>> listed;
        for (const OmbId& id : *ids)
            if (id.dsid == iid())
                if (OmbRef<OmbFeature> feature = doGetFeature(id.goid); feature && feature->bounds().overlap(rect))
                    listed.push_back(feature);
        return OmbRef<OmbQueryResult>(new OmbSimpleResult(std::move(listed)));
    }
    return OmbRef<OmbQueryResult>(new OgrResult(OmbRef<OmbOgrDataSet>(this), rect, query));
}

OmbRef<OmbFeature> OmbOgrDataSet::doGetFeature(std::uint64_t goid) {
    const Connection c = connect(*this);
    const Feature source(c.layer->GetFeature(GIntBig(goid)));
    if (!source) return {};
    std::vector<OmbRef<OmbFeature>> parts;
    featuresOf(*source, *this, parts);
    return parts.empty() ? OmbRef<OmbFeature>() : parts.front();
}
