// The OGR data set on a GeoPackage and a shapefile that ogr2ogr makes here,
// checked against what ogrinfo lists; and well-known binary read safely.
#include <oecore/oecore.h>

#include <gtest/gtest.h>
#include <ogrdataset.h>
#include <shapefiledataset.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../core/tempdir.h"
#include "../errortext.h"
#include "../runtimescope.h"

namespace {

class OgrData : public RuntimeScope {
protected:
    // Three features, one of them a multi line, are written as GeoJSON. ogr2ogr then turns them
    // into harbour.gpkg and harbour.shp, both with the layer name harbour.
    void SetUp() override {
        RuntimeScope::SetUp();
        std::ofstream(dir / "harbour.geojson") << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Pier","depth":9.5,"berths":3},"geometry":{"type":"LineString","coordinates":[[10.70,59.90],[10.76,59.91]]}},
{"type":"Feature","properties":{"name":"Quay","depth":20.0,"berths":0},"geometry":{"type":"LineString","coordinates":[[10.5,59.5],[10.52,59.52]]}},
{"type":"Feature","properties":{"name":"Mole","depth":7.25,"berths":12},"geometry":{"type":"MultiLineString","coordinates":[[[10,59],[10.1,59]],[[11,60],[11.1,60.1]]]}}
]})";
        for (const char* target : {"GPKG harbour.gpkg", "\"ESRI Shapefile\" harbour.shp"})
            run("ogr2ogr -f " + std::string(target) + " harbour.geojson -nln harbour");
    }
    std::string run(const std::string& command) const {
        // The command runs inside the temporary folder, with stderr merged into the returned text.
        const std::string line = "cd " + dir.path().string() + " && " + command + " 2>&1";
        FILE* pipe = popen(line.c_str(), "r");
        std::string out;
        char buffer[256];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        if (pipe) pclose(pipe);
        return out;
    }
    OmbRef<OmbOgrDataSet> open(const char* file) const {
        // Returns an uninitialized set; the tests either query it directly or call initialize
        // themselves.
        OmbRef<OmbOgrDataSet> set(new OmbOgrDataSet);
        set->name(OmbString("Harbour"));
        set->fileName(OmbString((dir / file).string()));
        return set;
    }

    TempDir dir;
};

// A number in its shortest form (ogrinfo writes a shapefile's reals with
// fifteen decimals); other text as it is.
std::string shortest(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Empty text or text with characters after the number is returned as it is, so names pass
    // through unchanged.
    if (text.empty() || *end) return text;
    char out[32];
    // to_chars without a format gives the shortest text that round-trips. For example,
    // "9.500000000000000" becomes "9.5" and "20.000000000000000" becomes "20".
    return std::string(out, std::to_chars(out, out + sizeof out, value).ptr);
}

// "FID: name=... depth=... berths=..." for every feature, from ogrinfo.
std::map<long, std::string> ogrinfoFeatures(const std::string& listing) {
    std::map<long, std::string> features;
    std::istringstream in(listing);
    // fid stays -1 until the first "OGRFeature(" line, so indented header lines before it are
    // ignored.
    long fid = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("OGRFeature(", 0) == 0) fid = std::stol(line.substr(line.find("):") + 2));
        const std::size_t type = line.find(" ("), equals = line.find(") = ");
        // A line such as "  depth (Real) = 9.5" adds "depth=9.5 " to the current feature.
        if (fid >= 0 && line.rfind("  ", 0) == 0 && type != std::string::npos && equals != std::string::npos)
            features[fid] += line.substr(2, type - 2) + "=" + shortest(line.substr(equals + 4)) + " ";
    }
    return features;
}

std::string attributesText(const OmbFeature& feature) {
    std::string text;
    // Keys are written in a fixed order to match the field order of the ogrinfo lines. A missing
    // key is skipped, as ogrinfo would not list it.
    for (const char* key : {"name", "depth", "berths"}) {
        OmbAttributeValue value, shown;
        if (!feature.attributes()->get(OmbAtoms::atom(OmbString(key)), value)) continue;
        Omb_toString(value, shown);
        text += std::string(key) + "=" + std::string(shown.asString().view()) + " ";
    }
    return text;
}

TEST_F(OgrData, GeoPackagesAndShapefilesReadAsOgrinfoListsThem) {
    for (const char* file : {"harbour.gpkg", "harbour.shp"}) {
        SCOPED_TRACE(file);
        const auto expected = ogrinfoFeatures(run(std::string("ogrinfo -al -q -geom=NO ") + file));
        ASSERT_EQ(expected.size(), 3u);
        const auto set = open(file);
        std::map<long, std::string> read;
        std::size_t parts = 0;
        const OmbRef<OmbQueryResult> all = set->query(nullptr, OmbRect::infinite(), {});
        while (const OmbRef<OmbFeature> f = all->getNext()) {
            // The two parts of the multi line overwrite one map entry, so read holds three entries
            // while parts counts four.
            read[long(f->id().goid)] = attributesText(*f);
            ++parts;
        }
        EXPECT_EQ(read, expected);
        EXPECT_EQ(parts, 4u) << "the multi line is two features";
        EXPECT_TRUE(*set->crs() == *OmbCrs::wgs84LongLat());
        EXPECT_EQ(set->bounds(), OmbRect(10, 59, 11.1, 60.1));

        // A window meets the pier only, and a piece of the mole's envelope
        // alone does not count.
        std::vector<std::string> names;
        // The window reaches only the pier's line, although it lies within the mole's overall
        // envelope.
        const OmbRef<OmbQueryResult> window = set->query(nullptr, OmbRect(10.72, 59.85, 10.8, 59.95), {});
        while (const OmbRef<OmbFeature> f = window->getNext()) names.push_back(attributesText(*f));
        EXPECT_EQ(names, std::vector<std::string>{"name=Pier depth=9.5 berths=3 "});

        OmbRef<OmbFeatureAttributeSchema> schema(new OmbFeatureAttributeSchema);
        set->getAttributeSchema(schema, {});
        EXPECT_EQ(schema->attributes()->size(), 3u);
    }
}

TEST_F(OgrData, FiltersLayersAndErrors) {
    const auto deep = open("harbour.gpkg");
    // With depth > 8, Pier (9.5) and Quay (20.0) pass and Mole (7.25) does not. The multi line's
    // two parts therefore add nothing to the count.
    deep->attributeFilter(OmbString("depth > 8"));
    std::size_t count = 0;
    const OmbRef<OmbQueryResult> result = deep->query(nullptr, OmbRect::infinite(), {});
    while (result->getNext()) ++count;
    EXPECT_EQ(count, 2u);

    const auto missing = open("none.gpkg");
    // A missing file and an unknown layer name are both reported when initialize is called.
    EXPECT_NE(errorOf([&] { missing->initialize(); }).find("OgrDataSet Harbour cannot open"), std::string::npos);
    const auto wrongLayer = open("harbour.gpkg");
    wrongLayer->layerName(OmbString("roads"));
    EXPECT_NE(errorOf([&] { wrongLayer->initialize(); }).find("has no layer named \"roads\""), std::string::npos);
    EXPECT_EQ(errorOf([&] { deep->layerName(OmbString("x")); }),
              "The property \"OgrDataSet.LayerName\" can not be changed after the object has been initialized.");
}

TEST_F(OgrData, AFolderOfShapefilesIsOneIndexedDataSet) {
    std::filesystem::create_directories(dir / "tiles" / "north");
    for (int i = 0; i < 3; ++i) {
        // Feature i is a point at (10+i, 50+i) with attribute n = i. The third file goes into the
        // north subfolder.
        const std::string json =
            "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{"
            "\"n\":" +
            std::to_string(i) + "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + std::to_string(10 + i) + "," +
            std::to_string(50 + i) + "]}}]}";
        std::ofstream(dir / ("p" + std::to_string(i) + ".geojson")) << json;
        run("ogr2ogr -f \"ESRI Shapefile\" tiles/" + std::string(i == 2 ? "north/" : "") + "s" + std::to_string(i) +
            ".shp p" + std::to_string(i) + ".geojson");
    }
    const auto open = [&] {
        OmbRef<OmbShapefileDataSet> set(new OmbShapefileDataSet);
        set->name(OmbString("Tiles"));
        set->fileName(OmbString((dir / "tiles" / "*.shp").string()));
        set->fileIndexPath(OmbString((dir / "index").string()));
        set->indexFileNameQualifier(OmbString("shp"));
        set->initialize();
        return set;
    };
    const auto built = open();
    EXPECT_EQ(built->numberOfFiles(), 3u);
    EXPECT_EQ(built->bounds(), OmbRect(10, 50, 12, 52));
    const auto reopened = open();
    EXPECT_TRUE(reopened->indexLoadedFromFile());
    // Only s2 at (12, 52) lies in the window, so exactly one feature is returned.
    const OmbRef<OmbQueryResult> result = reopened->query(nullptr, OmbRect(11.5, 51.5, 12.5, 52.5), {});
    const OmbRef<OmbFeature> north = result->getNext();
    ASSERT_TRUE(north);
    std::int64_t n = -1;
    north->attributes()->get(OmbAtoms::atom(OmbString("n")), n);
    EXPECT_EQ(n, 2);
    // The file number in the upper bits.
    const std::string path(reopened->filePath(std::uint32_t(north->id().goid >> 32)).view());
    // "north/s2.shp" is twelve characters long.
    EXPECT_EQ(path.substr(path.size() - 12), "north/s2.shp");
    EXPECT_FALSE(result->getNext());
}

TEST(Wkb, DamagedBytesAreRefusedWithTheirPlace) {
    // A little-endian line of two points, then cut short.
    std::string line = std::string("\x01\x02\x00\x00\x00\x02\x00\x00\x00", 9) + std::string(32, '\0');
    // The whole input decodes to a single line.
    const auto parts = Omb_geometriesFromWkb(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->type(), OmbGeometry::Line);
    // Every shorter prefix, down to zero bytes, must throw an I/O error rather than return a
    // partial geometry.
    for (std::size_t cut = 0; cut < line.size(); ++cut)
        EXPECT_THROW(Omb_geometriesFromWkb(reinterpret_cast<const std::uint8_t*>(line.data()), cut), OmbXIOException);
    std::string huge = line;
    huge[5] = huge[6] = huge[7] = huge[8] = '\x7f';
    // After bytes 5 to 8 are changed, the error reports byte 9 and a count too large for the
    // remaining bytes.
    EXPECT_EQ(errorOf([&] { Omb_geometriesFromWkb(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size()); }),
              "Not well-known binary at byte 9: a count larger than the bytes can hold");
    std::string nested;
    // Forty copies of the same nine-byte header go past the 32-level nesting limit.
    for (int i = 0; i < 40; ++i) nested += std::string("\x01\x07\x00\x00\x00\x01\x00\x00\x00", 9);
    EXPECT_NE(errorOf([&] {
                  Omb_geometriesFromWkb(reinterpret_cast<const std::uint8_t*>(nested.data()), nested.size());
              }).find("nesting deeper than 32 levels"),
              std::string::npos);
}

}  // namespace
