/*
 * Filters features by geometry type and by an optional list of ids, and exposes each per-type flag
 * as a boolean property that defaults to true. A query holds its attribute set under an ownership
 * claim: the claim is taken when the set is assigned and released when the set is replaced or the
 * query is destroyed. A copy claims a clone of the other query's set. OmbQueryResultSuperSet
 * chains several results and drains each one in turn before moving to the next.
 */
#include <oecore/core/exception.h>
#include <oecore/data/query.h>
#include <oecore/data/queryresult.h>

#include <algorithm>

OMB_DEFINE_ENGINE_CLASS(OmbQuery, OmbResourceObject, "Query", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbQuery)

namespace {

// Registers a boolean property that reads and writes the given member through a member pointer,
// with a default of true.
void flag(OmbDescriptionBuilder<OmbQuery>& d, const char* name, bool OmbQuery::*member) {
    d.property<bool>(
        name, [member](const OmbQuery& q) { return q.*member; }, [member](OmbQuery& q, bool v) { q.*member = v; },
        true);
}

}  // namespace

OMB_DESCRIBE_CLASS(OmbQuery) {
    flag(d, "ReadPoints", &OmbQuery::readPoints);
    flag(d, "ReadLines", &OmbQuery::readLines);
    flag(d, "ReadPolygons", &OmbQuery::readPolygons);
    flag(d, "ReadRasters", &OmbQuery::readRasters);
    flag(d, "ReadMeshes", &OmbQuery::readMeshes);
    flag(d, "ReadMultiPoints", &OmbQuery::readMultiPoints);
    flag(d, "ReadMultiLines", &OmbQuery::readMultiLines);
    flag(d, "ReadMultiPolygons", &OmbQuery::readMultiPolygons);
    flag(d, "ReadMultiGeometries", &OmbQuery::readMultiGeometries);
}

OmbQuery::OmbQuery(const OmbQuery& other)
    : OmbResourceObject(other),
      readPoints(other.readPoints),
      readLines(other.readLines),
      readPolygons(other.readPolygons),
      readRasters(other.readRasters),
      readMeshes(other.readMeshes),
      readMultiPoints(other.readMultiPoints),
      readMultiLines(other.readMultiLines),
      readMultiPolygons(other.readMultiPolygons),
      readMultiGeometries(other.readMultiGeometries),
      ids(other.ids) {
    // The copy gets a clone, which attributes() then claims, so the copy never needs a second
    // claim on the other query's set.
    if (other.attributes_) attributes(OmbRef<OmbAttributeSet>(other.attributes_->clone()));
}

OmbQuery::~OmbQuery() {
    // Gives back the claim taken in attributes().
    if (attributes_) attributes_->releaseOwnership();
}

bool OmbQuery::readsAnything() const {
    return readPoints || readLines || readPolygons || readRasters || readMeshes || readMultiPoints || readMultiLines ||
           readMultiPolygons || readMultiGeometries;
}

bool OmbQuery::match(const OmbFeature& feature) const {
    switch (feature.geoType()) {
        case OmbGeometry::Point: return readPoints;
        case OmbGeometry::Line: return readLines;
        case OmbGeometry::Polygon: return readPolygons;
        case OmbGeometry::Mesh: return readMeshes;
        case OmbGeometry::Raster: return readRasters;
        case OmbGeometry::MultiPoint:
        case OmbGeometry::MultiLine:
        case OmbGeometry::MultiPolygon:
        case OmbGeometry::MultiGeometry: return false;
    }
    // Reached only for a geometry type outside the listed cases; such features match.
    return true;
}

bool OmbQuery::testId(std::uint64_t goid) const {
    // An empty list means ids are not filtered. Otherwise the search is linear: with ids {4, 9},
    // testId(9) is true and testId(5) is false.
    return ids.empty() || std::find(ids.begin(), ids.end(), goid) != ids.end();
}

void OmbQuery::attributes(const OmbRef<OmbAttributeSet>& attributes) {
    // Reassigning the set already held returns here, so the claim below is never made on a set
    // this query already owns.
    if (attributes == attributes_) return;
    // The new set is claimed before the old one is released, so a failed claim throws and leaves
    // the current set and its claim in place.
    if (attributes && !attributes->takeOwnership(OmbAttributeSet::LayerInfoOwner))
        OMB_THROW(SharingViolation, "AttributeSet");
    if (attributes_) attributes_->releaseOwnership();
    attributes_ = attributes;
}

OmbRef<OmbFeature> OmbQueryResultSuperSet::getNext() {
    for (; current_ < results_.size(); ++current_) {
        if (OmbRef<OmbFeature> f = results_[current_]->getNext()) return f;
        // A drained result is dropped and current_ moves past it, so a later call resumes at the
        // first result that still has features.
        results_[current_] = OmbRef<OmbQueryResult>();
    }
    return OmbRef<OmbFeature>();
}

std::int64_t OmbQueryResultSuperSet::featureCount() const {
    std::int64_t total = 0;
    // Dropped results are skipped. With results of 3 and 5 features, the total is 8 before the
    // first is drained and 5 after.
    for (const OmbRef<OmbQueryResult>& r : results_)
        if (r) total += r->featureCount();
    return total;
}
