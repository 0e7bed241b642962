// Memory data sets to and from GeoJSON files through OGR, which stays
// private to the library.
#include <oecore/core/exception.h>
#include <oecore/core/replacingfile.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/data/memorydataset.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>

#include "../crs/quietgdal.h"

#include <cpl_error.h>
#include <cpl_json.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <memory>

namespace {

// GDALClose runs whenever a Dataset leaves scope, including during a throw. On a written file,
// this close is what writes the end of the file.
struct DatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

[[noreturn]] void fail(const char* what, const OmbString& fileName) {
    // The text of GDAL's most recent error is used, so fail must run right after the call that
    // failed. For example, fail("Cannot create a layer in", "a.json") gives: Cannot create a layer
    // in "a.json": followed by GDAL's reason.
    const char* reason = CPLGetLastErrorMsg();
    OMB_THROW(IOException, OmbString(what) + OmbString::literal(" \"") + fileName + OmbString::literal("\": ") +
                               OmbString(reason && *reason ? reason : "GDAL gave no reason"));
}

// --- reading ---------------------------------------------------------------------

OmbPointArray pointsOf(const OGRSimpleCurve& curve, bool dropClosingPoint) {
    OmbPointArray points;
    int n = curve.getNumPoints();
    // GeoJSON rings repeat their first position at the end, and this drops it only when X and Y
    // match (Z is not compared). For example, a closed 5-position square becomes 4 points.
    // setCurve adds the closing point back on writing.
    if (dropClosingPoint && n > 1 && curve.getX(0) == curve.getX(n - 1) && curve.getY(0) == curve.getY(n - 1)) --n;
    points.reserve(static_cast<std::size_t>(n));
    // For a 2D curve, OGR reports Z as 0.
    for (int i = 0; i < n; ++i) points.push_back({curve.getX(i), curve.getY(i), curve.getZ(i)});
    return points;
}

// The geometries a feature may carry; multi kinds and collections give one
// per part.
void geometriesOf(const OGRGeometry* g, std::vector<OmbRef<OmbGeometry>>& out) {
    if (!g) return;
    switch (wkbFlatten(g->getGeometryType())) {
        case wkbPoint: {
            const auto* p = g->toPoint();
            out.emplace_back(new OmbPointGeometry(p->getX(), p->getY(), p->getZ()));
            break;
        }
        case wkbLineString: out.emplace_back(new OmbLineGeometry(pointsOf(*g->toLineString(), false))); break;
        case wkbPolygon: {
            const auto* polygon = g->toPolygon();
            std::vector<OmbPointArray> rings;
            for (const OGRLinearRing* ring : *polygon) rings.push_back(pointsOf(*ring, true));
            // A polygon with no rings produces no geometry.
            if (!rings.empty()) out.emplace_back(new OmbPolygonGeometry(rings));
            break;
        }
        case wkbMultiPoint:
        case wkbMultiLineString:
        case wkbMultiPolygon:
        case wkbGeometryCollection:
            // Nested parts are flattened recursively. For example, a MultiPolygon of three
            // polygons gives three geometries. Any type not listed adds nothing.
            for (const OGRGeometry* part : *g->toGeometryCollection()) geometriesOf(part, out);
            break;
        default: break;
    }
}

// The feature's "id" member as written, or "none".
OmbString idOf(const OGRFeature& feature) {
    CPLJSONDocument native;
    const char* text = feature.GetNativeData();
    // Native JSON is only present because load opens with NATIVE_DATA=YES. Without it, or if it
    // does not parse, the id is reported as "none".
    if (!text || !native.LoadMemory(text)) return OmbString::literal("none");
    const CPLJSONObject id = native.GetRoot().GetObj("id");
    return id.IsValid() ? OmbString(id.ToString()) : OmbString::literal("none");
}

[[noreturn]] void refuseFeature(const OmbString& fileName, int index, const OGRFeature& feature, const char* reason) {
    // Always throws. The message reads, for example: feature 3 (id 17) is refused: a coordinate is
    // not finite.
    OmbStringBuilder text;
    text << "Cannot read the GeoJSON file \"" << fileName << "\": feature " << index << " (id " << idOf(feature)
         << ") is refused: " << reason << ".";
    OMB_THROW(IOException, text.str());
}

// Whether the feature's JSON has a geometry other than null.
bool hasGeometryMember(const OGRFeature& feature) {
    CPLJSONDocument native;
    const char* text = feature.GetNativeData();
    if (!text || !native.LoadMemory(text)) return false;
    const CPLJSONObject geometry = native.GetRoot().GetObj("geometry");
    // An explicit "geometry": null counts the same as no geometry member.
    return geometry.IsValid() && geometry.GetType() != CPLJSONObject::Type::Null;
}

bool allFinite(const OmbPointArray& points) {
    return std::all_of(points.begin(), points.end(), [](const OmbPoint& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
}

bool isFinite(const OmbGeometry& geometry) {
    // A single point is wrapped in a one-element array so that it goes through the same check as
    // lines.
    if (const auto* p = dynamic_cast<const OmbPointGeometry*>(&geometry)) return allFinite(OmbPointArray{p->point()});
    if (const auto* l = dynamic_cast<const OmbLineGeometry*>(&geometry)) return allFinite(l->points());
    if (const auto* polygon = dynamic_cast<const OmbPolygonGeometry*>(&geometry)) {
        for (std::size_t i = 0; i < polygon->ringCount(); ++i)
            if (!allFinite(polygon->points(i))) return false;
    }
    // Types other than point, line and polygon count as finite; geometriesOf produces only those
    // three.
    return true;
}

// The feature's geometries, refusing the file when one cannot be read
// whole: OGR leaves out what it cannot parse (a short position, an unknown
// type) and reads NaN as an empty point, which would quietly lose data.
std::vector<OmbRef<OmbGeometry>> readGeometries(const OGRFeature& feature, const OmbString& fileName, int index) {
    const OGRGeometry* g = feature.GetGeometryRef();
    // A feature with no geometry in its JSON is accepted and yields no geometries. A geometry
    // present in the JSON but missing from OGR means OGR could not parse it.
    if (!g && hasGeometryMember(feature)) refuseFeature(fileName, index, feature, "its geometry cannot be read");
    // The feature is refused as a whole if its geometry is empty.
    if (g && g->IsEmpty()) refuseFeature(fileName, index, feature, "its geometry is empty or not a number");
    std::vector<OmbRef<OmbGeometry>> geometries;
    geometriesOf(g, geometries);
    for (const OmbRef<OmbGeometry>& part : geometries)
        if (!isFinite(*part)) refuseFeature(fileName, index, feature, "a coordinate is not finite");
    return geometries;
}

OmbRef<OmbAttributeSet> attributesOf(const OGRFeature& feature) {
    OmbRef<OmbAttributeSet> set(new OmbAttributeSet);
    for (int i = 0; i < feature.GetFieldCount(); ++i) {
        // Unset and null fields are skipped, so such keys are absent from the set rather than
        // stored as empty.
        if (!feature.IsFieldSetAndNotNull(i)) continue;
        const OGRFieldDefn* field = feature.GetFieldDefnRef(i);
        const OmbAtom key = OmbAtoms::atom(OmbString(field->GetNameRef()));
        switch (field->GetType()) {
            case OFTInteger:
                // OGR stores booleans as integer fields with the Boolean subtype; any non-zero
                // value reads as true.
                if (field->GetSubType() == OFSTBoolean)
                    set->setBool(key, feature.GetFieldAsInteger(i) != 0);
                else
                    set->set(key, static_cast<std::int64_t>(feature.GetFieldAsInteger(i)));
                break;
            case OFTInteger64: set->set(key, static_cast<std::int64_t>(feature.GetFieldAsInteger64(i))); break;
            case OFTReal: set->set(key, feature.GetFieldAsDouble(i)); break;
            // Every other field type, such as dates or lists, is stored as its string form.
            default: set->set(key, OmbString(feature.GetFieldAsString(i))); break;
        }
    }
    return set;
}

// The system the layer's coordinates are in: GeoJSON's long/lat on WGS 84
// unless the file names another.
OmbRef<OmbCrs> crsOf(OGRLayer& layer) {
    const OGRSpatialReference* srs = layer.GetSpatialRef();
    if (!srs) return OmbCrs::wgs84LongLat();
    // A system that names an authority and code, such as EPSG and 3857, is built from those.
    // Otherwise the system is built from its exported WKT, and an empty text is passed on if the
    // export gives none.
    const char* authority = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    if (authority && code) return OmbCrs::fromAuthorityAndCode(OmbString(authority), OmbString(code));
    char* wkt = nullptr;
    srs->exportToWkt(&wkt);
    const OmbString text(wkt ? wkt : "");
    // The WKT buffer belongs to GDAL and is freed with CPLFree once it has been copied.
    CPLFree(wkt);
    return OmbCrs::fromWellKnownText(text);
}

// --- writing ---------------------------------------------------------------------

OGRFieldType fieldTypeOf(OmbAttributeSetType type, OGRFieldSubType& subType) {
    subType = OFSTNone;
    switch (type) {
        case OmbAttributeInt64: return OFTInteger64;
        case OmbAttributeDouble: return OFTReal;
        // Booleans are written as integer fields with the Boolean subtype, which attributesOf
        // reads back as bool, so they round-trip.
        case OmbAttributeBool: subType = OFSTBoolean; return OFTInteger;
        // Atoms, strings and keys that schemaOf found with mixed types are all written as text.
        default: return OFTString;
    }
}

void setCurve(OGRSimpleCurve& curve, const OmbPointArray& points, bool closed) {
    for (const OmbPoint& p : points) curve.addPoint(p.x, p.y, p.z);
    // Closes the curve by repeating the first point if it is not already last. For example, a
    // 4-point polygon ring is written with 5 points, while an open line (closed false) is written
    // as it stands.
    if (closed && !points.empty() && !(points.front() == points.back()))
        curve.addPoint(points.front().x, points.front().y, points.front().z);
}

std::unique_ptr<OGRGeometry> ogrGeometryOf(const OmbGeometry& geometry, const OmbString& fileName) {
    if (const auto* p = dynamic_cast<const OmbPointGeometry*>(&geometry))
        return std::make_unique<OGRPoint>(p->point().x, p->point().y, p->point().z);
    if (const auto* l = dynamic_cast<const OmbLineGeometry*>(&geometry)) {
        auto line = std::make_unique<OGRLineString>();
        setCurve(*line, l->points(), l->closed());
        return line;
    }
    if (const auto* polygon = dynamic_cast<const OmbPolygonGeometry*>(&geometry)) {
        auto out = std::make_unique<OGRPolygon>();
        for (std::size_t i = 0; i < polygon->ringCount(); ++i) {
            auto ring = std::make_unique<OGRLinearRing>();
            setCurve(*ring, polygon->points(i), true);
            // addRingDirectly takes ownership, so the ring is released rather than destroyed here.
            // OGR treats the first ring as the exterior.
            out->addRingDirectly(ring.release());
        }
        return out;
    }
    // One unsupported geometry makes the whole save throw midway through writing. save never
    // commits in that case.
    OMB_THROW(IOException, OmbString::literal("Cannot write a ") + OmbString(OmbGeometry::typeName(geometry.type())) +
                               OmbString::literal(" geometry to the GeoJSON file \"") + fileName +
                               OmbString::literal("\"; only points, lines and polygons have a GeoJSON form."));
}

// A value in a text field (its key had values of several types).
OmbString textOf(const OmbAttributeValue& v) {
    OmbStringBuilder text;
    switch (v.type()) {
        case OmbAttributeInt64: text << static_cast<long long>(v.asInt64()); break;
        // Numbers become their text form only when a key holds mixed types.
        case OmbAttributeDouble: text << OmbFormat::real(v.asDouble()); break;
        case OmbAttributeBool: text << (v.asBool() ? "true" : "false"); break;
        case OmbAttributeAtom: return OmbAtoms::name(v.asAtom());
        case OmbAttributeString: return v.asString();
        // An empty value becomes empty text.
        case OmbAttributeEmpty: break;
    }
    return text.str();
}

void setField(OGRFeature& feature, int index, const OmbAttributeValue& v) {
    switch (v.type()) {
        case OmbAttributeInt64: feature.SetField(index, static_cast<GIntBig>(v.asInt64())); break;
        case OmbAttributeDouble: feature.SetField(index, v.asDouble()); break;
        // Written as 1 or 0 into the integer field that fieldTypeOf marked with the Boolean
        // subtype.
        case OmbAttributeBool: feature.SetField(index, v.asBool() ? 1 : 0); break;
        // Atom, string and empty values go through textOf.
        default: feature.SetField(index, textOf(v).dataUtf8()); break;
    }
}

// The attribute keys of all features (geoType left out), each with the
// type it first came with; a key met with another type becomes text.
std::map<OmbAtom, OmbAttributeSetType> schemaOf(const std::vector<OmbRef<OmbFeature>>& features) {
    std::map<OmbAtom, OmbAttributeSetType> schema;
    for (const OmbRef<OmbFeature>& f : features)
        f->attributes()->forEach([&schema](OmbAtom key, const OmbAttributeValue& v) {
            if (key == static_cast<OmbAtom>(OmbAttributeSet::geoTypeKey)) return;
            const auto [it, added] = schema.emplace(key, v.type());
            // The first type seen for a key is kept unless a later value differs. For example,
            // "height" as Int64 in one feature and Double in another becomes a text field, and
            // every height value is then written as text.
            if (!added && it->second != v.type()) it->second = OmbAttributeString;
        });
    return schema;
}

void writeFeatures(GDALDataset& file, const std::vector<OmbRef<OmbFeature>>& features, const OmbCrs& crs,
                   const OmbString& fileName) {
    OGRSpatialReference srs;
    // Coordinates are taken in x, y order as given, not in the axis order the system itself
    // declares.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // A long/lat data set gets no system on the layer, leaving GeoJSON's default. crsOf reads a
    // missing system back as long/lat WGS 84, so the data round-trips.
    const bool longLat = crs == *OmbCrs::wgs84LongLat();
    if (!longLat && srs.importFromWkt(std::string(crs.toWellKnownText(false)).c_str()) != OGRERR_NONE)
        fail("Cannot describe the coordinate reference system for", fileName);
    OGRLayer* layer = file.CreateLayer("features", longLat ? nullptr : &srs, wkbUnknown, nullptr);
    if (!layer) fail("Cannot create a layer in", fileName);
    const std::map<OmbAtom, OmbAttributeSetType> schema = schemaOf(features);
    std::map<OmbAtom, int> fieldIndex;
    for (const auto& [key, type] : schema) {
        OGRFieldSubType subType;
        OGRFieldDefn field(OmbAtoms::name(key).dataUtf8(), fieldTypeOf(type, subType));
        field.SetSubType(subType);
        if (layer->CreateField(&field) != OGRERR_NONE) fail("Cannot create a field in", fileName);
        // Field indices follow creation order, which is the map's key order. The first key created
        // gets index 0, the next 1, and so on.
        fieldIndex[key] = static_cast<int>(fieldIndex.size());
    }
    for (const OmbRef<OmbFeature>& f : features) {
        // DestroyFeature frees the feature at the end of each iteration, or when a throw leaves
        // it. Writing it to the layer does not take ownership.
        const std::unique_ptr<OGRFeature, void (*)(OGRFeature*)> out(OGRFeature::CreateFeature(layer->GetLayerDefn()),
                                                                     &OGRFeature::DestroyFeature);
        // SetGeometryDirectly takes ownership of the released geometry; ogrGeometryOf throws for
        // types with no GeoJSON form.
        out->SetGeometryDirectly(ogrGeometryOf(*f->geometry(), fileName).release());
        f->attributes()->forEach([&](OmbAtom key, const OmbAttributeValue& v) {
            const auto it = fieldIndex.find(key);
            // schemaOf saw every key of these features, so only the left-out geoType key is
            // missing here.
            if (it == fieldIndex.end()) return;
            // For a mixed-type key, even a value whose own type is numeric is written as text, so
            // the field holds a single type.
            if (schema.at(key) == OmbAttributeString)
                out->SetField(it->second, textOf(v).dataUtf8());
            else
                setField(*out, it->second, v);
        });
        if (layer->CreateFeature(out.get()) != OGRERR_NONE) fail("Cannot write a feature to", fileName);
    }
}

}  // namespace

void OmbMemoryDataSet::load(const OmbString& fileName) {
    GDALAllRegister();
    const OmbQuietGdal quiet;
    const char* const drivers[] = {"GeoJSON", nullptr};
    // The native JSON of each feature tells a missing geometry from one
    // that OGR could not read and left out.
    const char* const options[] = {"NATIVE_DATA=YES", nullptr};
    // Only the GeoJSON driver is tried, and the file is opened read-only as vector data.
    const Dataset file(
        GDALDataset::Open(fileName.dataUtf8(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options, nullptr));
    if (!file) fail("Cannot read the GeoJSON file", fileName);
    // Everything is read and checked before anything is inserted: a damaged
    // file leaves the data set as it was.
    std::vector<OmbRef<OmbFeature>> features;
    // The index counts source features across all layers, not geometry parts, and is used only in
    // refusal messages.
    int index = 0;
    for (OGRLayer* layer : file->GetLayers()) {
        const OmbRef<OmbCrs> fileCrs = crsOf(*layer);
        layer->ResetReading();
        for (const auto& feature : *layer) {
            const std::vector<OmbRef<OmbGeometry>> geometries = readGeometries(*feature, fileName, index);
            for (const OmbRef<OmbGeometry>& g : geometries) {
                // Each part becomes a feature of its own with its own freshly read attribute set,
                // in the file's system until projected.
                OmbRef<OmbFeature> f(new OmbFeature(g, fileCrs, attributesOf(*feature)));
                // Every feature that projectTo returns in the data set's system is checked and
                // kept separately.
                for (const OmbRef<OmbFeature>& inCrs : f->projectTo(crs(), OmbProjectParams())) {
                    if (inCrs->bounds().isInvalid())
                        refuseFeature(fileName, index, *feature, "it has no valid bounds in the data set's system");
                    features.push_back(inCrs);
                }
            }
            ++index;
        }
        // Read errors that do not stop iteration are caught here, after each layer.
        if (CPLGetLastErrorType() >= CE_Failure) fail("Cannot read the GeoJSON file", fileName);
    }
    // The file is read without the lock held; the lock is taken only so that the bounds check and
    // the inserts see the same state.
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    for (const OmbRef<OmbFeature>& f : features)
        if (!f->bounds().overlap(bounds_)) OMB_THROW(MemoryDataSetFeatureOutside, name());
    for (const OmbRef<OmbFeature>& f : features) insert(f);
}

void OmbMemoryDataSet::save(const OmbString& fileName) const {
    std::vector<OmbRef<OmbFeature>> features;
    {
        const std::lock_guard<std::recursive_mutex> lock(lock_);
        // References are copied under the lock, and the file is written after the lock is
        // released.
        for (const auto& [goid, entry] : features_) features.push_back(entry.feature);
    }
    // The static overload does the writing and needs no data set, only the features and their
    // system.
    save(fileName, features, *crs());
}

void OmbMemoryDataSet::save(const OmbString& fileName, const std::vector<OmbRef<OmbFeature>>& features,
                            const OmbCrs& crs) {
    GDALAllRegister();
    const OmbQuietGdal quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GeoJSON");
    // Fails with GDAL's last error if the GeoJSON driver is not registered.
    if (!driver) fail("GDAL has no GeoJSON driver for", fileName);
    // Written to a temporary of its own beside the target and moved over it
    // when complete, so that a failure never leaves half a file and two
    // saves to one target never spoil each other's work.
    OmbReplacingFile replacing(fileName);
    if (!replacing.created())
        OMB_THROW(IOException, OmbString::literal("Cannot create a file beside \"") + fileName +
                                   OmbString::literal("\": ") + getLastErrorAsString(errno));
    {
        // A vector-only data set is created with no raster size or bands. It is closed at the end
        // of this block, before the error check below.
        const Dataset file(driver->Create(replacing.path().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!file) fail("Cannot create the GeoJSON file", fileName);
        writeFeatures(*file, features, crs, fileName);
    }
    // Closing the data set writes the end of the file; a full disk shows here.
    if (CPLGetLastErrorType() >= CE_Failure) fail("Cannot write the GeoJSON file", fileName);
    // The target is replaced only here, after writing and closing have succeeded.
    if (!replacing.commit())
        OMB_THROW(IOException, OmbString::literal("Cannot replace the file \"") + fileName +
                                   OmbString::literal("\": ") + getLastErrorAsString(errno));
}
