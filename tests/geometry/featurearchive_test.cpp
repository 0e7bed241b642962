/*
 * Tests the binary feature archive. Features saved with or without attributes read back equal, and
 * truncated or altered archives are refused with a reason. Reading takes its CRS and dataset
 * number from the caller, so the dataset part of every read id is 77, whatever was saved.
 */
#include <oecore/geometry/featurearchive.h>
#include <oecore/geometry/meshgeometry.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>
#include <oecore/geometry/rastergeometry.h>

#include <gtest/gtest.h>

#include <sstream>

#include "../errortext.h"
#include "../runtimescope.h"

namespace {

class FeatureArchive : public RuntimeScope {};

std::string saved(const OmbFeature& feature, OmbFeatureSaveMode mode = OmbFeatureSaveMode::WithAttributes) {
    std::ostringstream out;
    feature.save(out, mode);
    return out.str();
}

OmbRef<OmbFeature> read(const std::string& bytes) {
    std::istringstream in(bytes);
    return OmbFeature::fromStream(in, OmbCrs::wgs84LongLat(), 77);
}

// Takes a raw geometry into an OmbRef. The object id 1234567890123 exceeds 32 bits, so a round
// trip shows that the full id is kept.
OmbRef<OmbFeature> featureOf(OmbGeometry* geometry, bool readOnly = false) {
    return OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(geometry), OmbCrs::wgs84LongLat(), OmbId(5, 1234567890123ULL), readOnly));
}

}  // namespace

TEST_F(FeatureArchive, EveryKindAndValueReadsBackTheSame) {
    const OmbRef<OmbPolygonGeometry> polygon(
        new OmbPolygonGeometry(std::vector<OmbPointArray>{{{0, 0}, {9, 0, 2}, {9, 9}}, {{1, 1}, {2, 1}, {2, 2}}}));
    // The long-edges flag is set so the test can check that it survives the archive.
    polygon->mayHaveLongEdges(true);
    const auto feature = featureOf(polygon.get());
    OmbAttributeSet& a = *feature->attributes();
    a.set(OmbAtoms::atom(OmbString("count")), std::int64_t(-7));
    a.set(OmbAtoms::atom(OmbString("depth")), 12.5);
    a.set(OmbAtoms::atom(OmbString("name")), OmbString("Pier \xc3\xa5"));
    a.setBool(OmbAtoms::atom(OmbString("lit")), true);
    a.set(OmbAtoms::atom(OmbString("kind")), static_cast<unsigned long>(OmbAtoms::atom(OmbString("harbour"))));

    const auto back = read(saved(*feature));
    EXPECT_EQ(back->id(), OmbId(77, 1234567890123ULL));
    // The read feature holds the very CRS object that was passed to the reader.
    EXPECT_EQ(back->crs().get(), OmbCrs::wgs84LongLat().get());
    EXPECT_TRUE(back->asPolygon()->mayHaveLongEdges());
    EXPECT_EQ(back->asPolygon()->points(0), polygon->points(0));
    EXPECT_EQ(back->asPolygon()->points(1), polygon->points(1));
    // Attributes of several value types (integer, real, string, boolean, and an atom stored as
    // unsigned long) must compare equal after reading.
    EXPECT_TRUE(OmbAttributeSet::compare(*back->attributes(), *feature->attributes(), true));
    EXPECT_FALSE(back->isReadOnly());

    for (OmbGeometry* g : std::initializer_list<OmbGeometry*>{
             new OmbPointGeometry(1, 2, 3), new OmbLineGeometry(OmbPointArray{{0, 0}, {1, 1}}, true),
             new OmbMeshGeometry(OmbPointArray{{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2})}) {
        const auto f = featureOf(g, true);
        // Geometry-only archives of the remaining kinds keep their read-only status, carry only
        // the type attribute, and save again to the same bytes.
        const auto again = read(saved(*f, OmbFeatureSaveMode::GeometryOnly));
        EXPECT_EQ(again->geoType(), f->geoType());
        EXPECT_TRUE(again->isReadOnly());
        EXPECT_TRUE(again->noAttributesExceptForGeoType());
        EXPECT_EQ(saved(*again, OmbFeatureSaveMode::GeometryOnly), saved(*f, OmbFeatureSaveMode::GeometryOnly));
    }
    EXPECT_EQ(errorOf([] { saved(*featureOf(new OmbRasterGeometry(OmbRect(0, 0, 1, 1), 2, 2))); }),
              "Failed to write feature archive \"stream\": raster geometries are not archived");
}

// Damaged archives are refused with the reason, without a huge allocation
// (the fuzzer tries arbitrary bytes).
TEST_F(FeatureArchive, DamagedArchivesAreRefused) {
    const auto feature = featureOf(new OmbLineGeometry(OmbPointArray{{0, 0}, {1, 1}, {2, 0}}));
    feature->attributes()->set(OmbAtoms::atom(OmbString("name")), OmbString("x"));
    const std::string bytes = saved(*feature);
    // Every proper prefix, the empty one included, must give the same truncation error, so no cut
    // point is misread as a whole feature.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(errorOf([&] { read(bytes.substr(0, n)); }),
                  "Stream error in a feature archive: it ends in the middle of a feature");
    EXPECT_EQ(errorOf([&] { read("XMBF" + bytes.substr(4)); }),
              "Stream error in a feature archive: it does not start with \"OMBF\"");
    std::string wrongType = bytes;
    // Setting byte 14 to 42 yields the unknown-type error.
    wrongType[14] = 42;
    EXPECT_EQ(errorOf([&] { read(wrongType); }), "Stream error in a feature archive: its geometry type is unknown");
    // A point count of four billion with nothing behind it.
    std::string huge = bytes.substr(0, 16);
    huge += std::string("\xff\xff\xff\xff", 4);
    // The reader reports the missing points as a truncation.
    EXPECT_EQ(errorOf([&] { read(huge); }), "Stream error in a feature archive: it ends in the middle of a feature");
}
