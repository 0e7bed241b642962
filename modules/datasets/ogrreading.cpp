/*
 * Opens OGR vector layers and turns their features into this module's features. Omb_openOgr
 * registers the GDAL drivers once per process, opens a read-only dataset, picks a layer and
 * applies an attribute filter. OmbOgrSourcePool keeps up to four such sources for reuse across
 * queries, guarded by a mutex. OmbOgrResult owns one source for one query and sets its spatial
 * filter. Its getNext reads OGR features one by one, converts each through featuresOf into
 * buffered parts, and returns those that pass the bounds and query checks; its destructor hands
 * the source back to the pool when it has one.
 */
#include "ogrreading.h"

#include <oecore/attr/atoms.h>
#include <oecore/core/exception.h>
#include <oecore/geometry/wkb.h>

#include <cpl_error.h>

#include <mutex>

namespace {

struct FeatureDeleter {
    void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using Feature = std::unique_ptr<OGRFeature, FeatureDeleter>;

// Throws with GDAL's last error message appended, or a fixed text when GDAL left none, so callers
// need not read CPLGetLastErrorMsg themselves.
[[noreturn]] void fail(const OmbString& what) {
    const char* reason = CPLGetLastErrorMsg();
    OMB_THROW(IOException, what + OmbString(": ") + OmbString(reason && *reason ? reason : "GDAL gave no reason"));
}

}  // namespace

OmbOgrSource Omb_openOgr(const OmbString& path, const OmbString& layerName, const OmbString& attributeFilter,
                         const OmbString& who) {
    static std::once_flag registered;
    // The once_flag makes concurrent first calls register the drivers exactly once before any
    // open.
    std::call_once(registered, [] { GDALAllRegister(); });
    OmbOgrSource c;
    c.dataset.reset(GDALDataset::Open(path.dataUtf8(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    if (!c.dataset) fail(who + " cannot open \"" + path + "\"");
    // An empty layer name means the first layer, index 0.
    c.layer = layerName.empty() ? c.dataset->GetLayer(0) : c.dataset->GetLayerByName(layerName.dataUtf8());
    if (!c.layer)
        OMB_THROW(IOException, who + ": \"" + path + "\" has no layer" +
                                   (layerName.empty() ? OmbString() : " named \"" + layerName + "\""));
    // An empty filter leaves the layer unfiltered; a filter OGR rejects throws with GDAL's reason.
    if (!attributeFilter.empty() && c.layer->SetAttributeFilter(attributeFilter.dataUtf8()) != OGRERR_NONE)
        fail(who + ": the attribute filter \"" + attributeFilter + "\" is refused");
    return c;
}

OmbRef<OmbCrs> Omb_crsOfReference(const OGRSpatialReference* reference) {
    if (!reference) return {};
    const char* authority = reference->GetAuthorityName(nullptr);
    const char* code = reference->GetAuthorityCode(nullptr);
    // A reference with both an authority and a code, such as EPSG and 4326, becomes the text
    // "EPSG:4326"; only when either is missing does the WKT route run.
    if (authority && code)
        return OmbCrs::fromUrn(OmbString(std::string(authority) + ":" + code), OmbDatumShiftChoice::Lenient);
    // exportToWkt allocates the text; it is copied into an OmbString and released with CPLFree
    // before parsing, and a null result parses as empty text.
    char* wkt = nullptr;
    reference->exportToWkt(&wkt);
    const OmbString text(wkt ? wkt : "");
    CPLFree(wkt);
    return OmbCrs::fromWellKnownText(text, OmbWellKnownTextFlavor::OgrWellKnownText, OmbDatumShiftChoice::Lenient);
}

OmbAttributeSetType Omb_attributeTypeOf(OGRFieldType type) {
    switch (type) {
        // Both OGR integer widths map to 64-bit integers; every other field type falls to the
        // default branch and is read as a string.
        case OFTInteger:
        case OFTInteger64: return OmbAttributeInt64;
        case OFTReal: return OmbAttributeDouble;
        default: return OmbAttributeString;
    }
}

std::vector<OmbAtom> OmbOgrResult::keysOf(const OGRFeatureDefn& fields) {
    std::vector<OmbAtom> keys;
    for (int i = 0; i < fields.GetFieldCount(); ++i)
        keys.push_back(OmbAtoms::atom(OmbString(fields.GetFieldDefn(i)->GetNameRef())));
    return keys;
}

void OmbOgrResult::featuresOf(OGRFeature& source, const OmbRef<OmbCrs>& crs, const OmbId& id,
                              std::vector<OmbRef<OmbFeature>>& out, const std::vector<OmbAtom>* keys) {
    const OGRGeometry* geometry = source.GetGeometryRef();
    if (!geometry) return;
    // The geometry is written as little-endian ISO WKB into a buffer sized by WkbSize, then split
    // by Omb_geometriesFromWkb; a feature with no geometry or no parts adds nothing to out.
    std::vector<std::uint8_t> wkb(std::size_t(geometry->WkbSize()));
    geometry->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
    const std::vector<OmbRef<OmbGeometry>> parts = Omb_geometriesFromWkb(wkb.data(), wkb.size());
    if (parts.empty()) return;
    OmbRef<OmbAttributeSet> attributes(new OmbAttributeSet);
    for (int i = 0; i < source.GetFieldCount(); ++i) {
        // Unset and null fields are left out of the set rather than stored as empty values.
        if (!source.IsFieldSetAndNotNull(i)) continue;
        const OGRFieldDefn* field = source.GetFieldDefnRef(i);
        // The cached key is used only when the field index lies inside keys, so a shorter or
        // absent list falls back to looking up the field's own name.
        const OmbAtom key = keys && std::size_t(i) < keys->size() ? (*keys)[std::size_t(i)]
                                                                  : OmbAtoms::atom(OmbString(field->GetNameRef()));
        switch (Omb_attributeTypeOf(field->GetType())) {
            case OmbAttributeInt64: attributes->set(key, std::int64_t(source.GetFieldAsInteger64(i))); break;
            case OmbAttributeDouble: attributes->set(key, source.GetFieldAsDouble(i)); break;
            default: attributes->set(key, OmbString(source.GetFieldAsString(i))); break;
        }
    }
    // Each part owns a set of its own.
    for (std::size_t i = 0; i < parts.size(); ++i)
        out.emplace_back(new OmbFeature(
            parts[i], crs, OmbRef<OmbAttributeSet>(i + 1 < parts.size() ? attributes->clone() : attributes.get()), id));
}

OmbOgrSource OmbOgrSourcePool::take() {
    {
        // The lock covers only the idle list; open_ runs after it is released, so a slow open does
        // not hold up other threads taking or giving back sources.
        const std::lock_guard<std::mutex> guard(mutex_);
        if (!idle_.empty()) {
            OmbOgrSource source = std::move(idle_.back());
            idle_.pop_back();
            return source;
        }
    }
    return open_();
}

void OmbOgrSourcePool::giveBack(OmbOgrSource source) {
    // One per thread that reads at once is plenty.
    constexpr std::size_t kept = 4;
    // A source without a layer is dropped here, closing its dataset.
    if (!source.layer) return;
    // Clearing the spatial filter and rewinding makes a kept source start like a fresh one; its
    // attribute filter stays as it was opened.
    source.layer->SetSpatialFilter(nullptr);
    source.layer->ResetReading();
    const std::lock_guard<std::mutex> guard(mutex_);
    // Past four kept sources, the extra one goes out of scope here and its dataset is closed.
    if (idle_.size() < kept) idle_.push_back(std::move(source));
}

OmbOgrResult::OmbOgrResult(OmbOgrSource source, OmbRef<OmbRefCnt> keepAlive, OmbRef<OmbCrs> crs, std::uint64_t dsid,
                           std::uint64_t goidBase, const OmbRect& rect, OmbRef<OmbQuery> query,
                           OmbRef<OmbOgrSourcePool> pool)
    : source_(std::move(source)),
      pool_(std::move(pool)),
      keepAlive_(std::move(keepAlive)),
      crs_(std::move(crs)),
      dsid_(dsid),
      goidBase_(goidBase),
      rect_(rect),
      query_(std::move(query)) {
    // An infinite rect sets no spatial filter, so OGR reads every feature.
    if (!(rect_ == OmbRect::infinite()))
        source_.layer->SetSpatialFilterRect(rect.xmin, rect.ymin, rect.xmax, rect.ymax);
    // Rewinds so reading starts from the first feature even when the source came from a pool or
    // was read before.
    source_.layer->ResetReading();
}

OmbOgrResult::~OmbOgrResult() {
    // Without a pool, source_ is destroyed with the result and its dataset closed.
    if (pool_) pool_->giveBack(std::move(source_));
}

OmbRef<OmbFeature> OmbOgrResult::getNext() {
    for (;;) {
        // Parts left from the last OGR feature are served first; each is checked against rect_,
        // because OGR's spatial filter may pass features that miss it, and against query_ when one
        // is set.
        if (next_ < pending_.size()) {
            OmbRef<OmbFeature> feature = pending_[next_++];
            if (feature->bounds().overlap(rect_) && (!query_ || query_->match(*feature))) return feature;
            continue;
        }
        pending_.clear();
        next_ = 0;
        // Feature frees the OGR feature when this iteration ends, after featuresOf has copied what
        // it needs; a null feature means the layer is exhausted and getNext returns null.
        const Feature source(source_.layer->GetNextFeature());
        if (!source) return {};
        // Looking up the names' atoms once per query, not once per feature.
        if (keys_.empty()) keys_ = keysOf(*source->GetDefnRef());
        // The id adds the FID to goidBase_: with goidBase_ 3 << 32 and FID 7 the second part of
        // the id is 12884901895.
        featuresOf(*source, crs_, OmbId(dsid_, goidBase_ + std::uint64_t(source->GetFID())), pending_, &keys_);
    }
}
